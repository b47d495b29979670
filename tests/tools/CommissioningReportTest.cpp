// A commissioning report's content without widgets: a hood's settings by page in the flow unit shown,
// its live states as the device window decodes them, the comparison with the reference, the summary's CSV
// and the trend handed over from the diagram.
#include "tools/CommissioningReport.h"
#include "model/FlowUnit.h"
#include "model/NvCpTable.h"
#include "tests/support/TempLnsRoot.h"
#include "tools/ReportPdf.h"

#include <gtest/gtest.h>

namespace {
// The values of Hood7's saved snapshot, as the device would give them now.
Snapshot fixture()
{
    // Reads the snapshot labelled ---VMAX--- from the fixture file in the source tree, so these
    // tests need the sources to hand.
    return SnapshotComparison::read(
        TempLnsRoot::sourceDir() + QStringLiteral("/tests/fixtures/parameters/Lab2_Floor3_Hood7_1_12.txt"),
        QStringLiteral("---VMAX---"));
}

// A configured online device under Lab2/Floor3 with a fixed program id, neuron id, subnet 1 and
// node 12; callers change state and configuredOnline for an offline case.
CommissioningReport::Identity online(const QString &name)
{
    CommissioningReport::Identity identity;
    identity.objectName = QStringLiteral("Lab2/Floor3/") + name;
    identity.name = name;
    identity.programId = QStringLiteral("9000B3500A040440");
    identity.neuronId = QStringLiteral("05A1C3000012");
    identity.subnet = 1;
    identity.node = 12;
    identity.state = QStringLiteral("Cnfg Online");
    identity.configuredOnline = true;
    return identity;
}

// The index of a value in the snapshot's list, used to overwrite one value of the fixture.
int indexOf(const char *name)
{
    return NvCpTable().indexOfName(QString::fromLatin1(name));
}

// The first line whose caption matches exactly, or nullopt.
std::optional<ReportLine> lineOf(const QList<ReportLine> &lines, const QString &caption)
{
    for (const ReportLine &line : lines) {
        if (line.caption == caption)
            return line;
    }
    return std::nullopt;
}

// Looks only in the section titled with the page, so a caption on another page is not found.
std::optional<ReportLine> settingOf(const ReportHood &hood, const QString &page, const QString &caption)
{
    for (const ReportSection &section : hood.settings) {
        if (section.title == page)
            return lineOf(section.lines, caption);
    }
    return std::nullopt;
}
} // namespace

TEST(CommissioningReport, SettingsByPageInTheFlowUnitShown)
{
    const Snapshot saved = fixture();
    // Values shown in cubic metres per hour and no reference, which is why the match below is
    // NoReference.
    const ReportHood hood = CommissioningReport::hoodWithValues(online(QStringLiteral("Hood7")), saved.values,
                                                                CubicMetresPerHour, std::nullopt);
    // Each case names a page, a caption, and the expected value and unit; the digital input has an
    // empty unit because its value is a text.
    const struct
    {
        const char *page;
        const char *caption;
        ReportLine expected;
    } cases[] = {
        {"Setpoints",
         "volume flow max :",
         {QStringLiteral("volume flow max :"), QStringLiteral("1080"), QStringLiteral("m³/h")}},
        {"Setpoints",
         "face velocity :",
         {QStringLiteral("face velocity :"), QStringLiteral("0.500"), QStringLiteral("m/s")}},
        {"Observe",
         "control volume flow tolerance :",
         {QStringLiteral("control volume flow tolerance :"), QStringLiteral("10"), QStringLiteral("%")}},
        {"Alarm",
         "alarm delay :",
         {QStringLiteral("alarm delay :"), QStringLiteral("10"), QStringLiteral("s")}},
        {"DI / DO",
         "digital input 1 :",
         {QStringLiteral("digital input 1 :"), QStringLiteral("sash window contact"), {}}},
        {"Control",
         "limit open :",
         {QStringLiteral("limit open :"), QStringLiteral("245"), QStringLiteral("m³/h")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        const std::optional<ReportLine> line =
            settingOf(hood, QString::fromUtf8(c.page), QString::fromUtf8(c.caption));
        ASSERT_TRUE(line.has_value());
        // Compared as std::string so that a failure prints both texts.
        EXPECT_EQ(line->value.toStdString(), c.expected.value.toStdString());
        EXPECT_EQ(line->unit.toStdString(), c.expected.unit.toStdString());
    }
    // Outputs and inputs are no settings: the measured flow is a live value only.
    EXPECT_FALSE(settingOf(hood, QStringLiteral("Actual alues"), QStringLiteral("actual volume flow :")));
    EXPECT_TRUE(lineOf(hood.live, QStringLiteral("actual volume flow :")));
    // The identity lines include the version; the fixture's reads 1.07.
    EXPECT_EQ(lineOf(hood.identity, QStringLiteral("version :"))->value, QStringLiteral("1.07"));
    EXPECT_EQ(hood.match, ReportHood::Match::NoReference);
}

TEST(CommissioningReport, LiveStatesSashAndAlarmAsTheWindowDecodesThem)
{
    // Each case overwrites state, alarm and velocity in the fixture and checks how the live lines
    // and alarm text decode them, in litres per second.
    const struct
    {
        const char *what;
        const char *state;
        const char *alarm;
        const char *velocity; // nvoVeloc_act
        const char *sash;     // "digital input 1 (sash window contact) :"
        const char *alarmState;
        const char *alarms;
    } cases[] = {
        {"quiet", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", "0.0 0", "0.498", "not active", "no alarm", "none"},
        {"sash up, flow alarm", "1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", "100.0 1", "0.301", "active", "ALARM",
         "volume flow alarm"},
        {"sensor fault", "0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0", "0.0 0", "(not read: no answer)", "not active",
         "no alarm", "velocity sensor fault"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList values = fixture().values;
        // nvoState is a comma list of sixteen flags; in these cases a set first flag reads as an
        // active sash contact, and a set eleventh flag as a velocity sensor fault.
        values[indexOf("nvoState")] = QString::fromLatin1(c.state);
        // nvoAlarm_V holds a number and a flag; with flag 1 the alarm state reads ALARM and a
        // volume flow alarm is listed.
        values[indexOf("nvoAlarm_V")] = QString::fromLatin1(c.alarm);
        // The velocity text is shown as it stands, even a note that it was not read.
        values[indexOf("nvoVeloc_act")] = QString::fromLatin1(c.velocity);
        const ReportHood hood = CommissioningReport::hoodWithValues(online(QStringLiteral("Hood7")), values,
                                                                    LitresPerSecond, std::nullopt);
        EXPECT_EQ(lineOf(hood.live, QStringLiteral("digital input 1 (sash window contact) :"))->value,
                  QString::fromLatin1(c.sash));
        EXPECT_EQ(lineOf(hood.live, QStringLiteral("alarm state :"))->value,
                  QString::fromLatin1(c.alarmState));
        EXPECT_EQ(lineOf(hood.live, QStringLiteral("actual face velocity :"))->value,
                  QString::fromLatin1(c.velocity));
        EXPECT_EQ(hood.alarmText(), QString::fromLatin1(c.alarms));
    }
}

TEST(CommissioningReport, SummaryAgainstTheReference)
{
    const Snapshot saved = fixture();
    CommissioningReport report;
    report.network = QStringLiteral("Lab2");
    report.subsystem = QStringLiteral("Floor3");
    report.madeAt = QDateTime(QDate(2026, 12, 17), QTime(10, 0));
    report.reference = saved;
    QStringList changed = saved.values;
    // One of the 40 compared values changed, which the CSV reports as differs (1 of 40 values).
    changed[indexOf("UCPTsetVmax")] = QStringLiteral("372");
    CommissioningReport::Identity offline = online(QStringLiteral("Hood8"));
    offline.state = QStringLiteral("Cnfg Offline");
    offline.configuredOnline = false;
    // Hood7 has the reference's own values and matches, Hood8 is offline and was not compared, and
    // the third hood has the changed value; the comma in its name checks the CSV quoting.
    report.hoods = {
        CommissioningReport::hoodWithValues(online(QStringLiteral("Hood7")), saved.values, 0,
                                            report.reference),
        CommissioningReport::hoodWithoutValues(offline, QStringLiteral("it is Cnfg Offline"),
                                               report.reference),
        CommissioningReport::hoodWithValues(online(QStringLiteral("Hood, 10")), changed, 0, report.reference),
    };
    // One hood that differs or was not compared is enough to make allMatch false.
    EXPECT_FALSE(report.allMatch());
    const QStringList lines = report.csv().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A title line, a header line and one line per hood.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(
        lines.at(0).startsWith(QStringLiteral("\"Commissioning report of Lab2/Floor3, 2026-12-17T10:00:00, "
                                              "reference: Snapshot [---VMAX---] of Hood7")));
    EXPECT_EQ(lines.at(1), QStringLiteral("hood,state,alarms,reference"));
    EXPECT_EQ(lines.at(2), QStringLiteral("Hood7,Cnfg Online,none,matches"));
    EXPECT_EQ(lines.at(3), QStringLiteral("Hood8,Cnfg Offline,unknown,not compared: no values read"));
    // A name with a comma is put in double quotes, as CSV needs.
    EXPECT_EQ(lines.at(4), QStringLiteral("\"Hood, 10\",Cnfg Online,none,differs (1 of 40 values)"));

    // Only the offline hood left: still not every hood was compared.
    report.hoods.removeLast();
    EXPECT_FALSE(report.allMatch());
    report.hoods.removeLast();
    // With only Hood7 left, every hood was compared and matched.
    EXPECT_TRUE(report.allMatch());
    // The reference is dropped and the offline hood added back, to check the case with nothing to
    // compare against.
    report.reference.reset();
    report.hoods.append(
        CommissioningReport::hoodWithoutValues(offline, QStringLiteral("offline"), std::nullopt));
    EXPECT_TRUE(report.allMatch()) << "without a reference nothing is to match";

    // Only the PDF header is checked: rendering ran and produced a PDF.
    const QByteArray pdf = ReportPdf::render(report);
    EXPECT_TRUE(pdf.startsWith("%PDF-")) << pdf.left(16).toStdString();
}

TEST(CommissioningReport, TheDiagramsTrendReadsBackAndIsCutToTheLastMinutes)
{
    const QDateTime start(QDate(2026, 12, 17), QTime(9, 0));
    QList<TrendTick> ticks;
    // 41 ticks, 30 s apart, from 09:00 to 09:20, the first value rising by one each tick.
    for (int i = 0; i <= 40; ++i)
        ticks.append({start.addSecs(30 * i), {300.0 + i, 0.5, std::nullopt, 300.0}});
    // A round trip through the CSV, with a title that holds a comma and quotes, must give the same
    // ticks back.
    const QList<TrendTick> read =
        TrendLog::fromCsv(TrendLog::csv(ticks, 1, QStringLiteral("Trend of Lab2, \"x\"")));
    ASSERT_EQ(read.size(), ticks.size());
    EXPECT_EQ(read.first(), ticks.first());
    EXPECT_EQ(read.last(), ticks.last());
    // Counting back 10 minutes from the last tick at 09:20 keeps 09:10 and everything after it:
    // 600 s / 30 s + 1 = 21 ticks.
    const QList<TrendTick> last = CommissioningReport::lastMinutes(read, 10);
    ASSERT_EQ(last.size(), 21); // 09:10:00 to 09:20:00 every 30 s
    EXPECT_EQ(last.first().time, start.addSecs(600));
    // An empty trend gives an empty cut, with the default number of minutes.
    EXPECT_TRUE(CommissioningReport::lastMinutes({}).isEmpty());
}
