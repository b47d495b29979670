// The commissioning report of a floor: `zx01 --report` over the demo site's hoods (one configured online
// and matching the reference, one differing from it, one offline, one never commissioned), the PDF read
// back as text with pdftotext, the summary's CSV and the exit statuses; and the same report from the
// device window's menu, written while the window goes on.
#include "SessionFixture.h"
#include "platform/lns/simulation/SimulationEngine.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WaitFor.h"
#include "tools/ReportTool.h"
#include "tools/ToolWindows.h"
#include "window/fMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>

namespace {
// The subsystem handed to every report run; the hood paths expected in the PDF are this path plus
// a device name.
const QString kFloor = QStringLiteral("Lab2/Floor3");
const QString kTechnician = QStringLiteral("Ada Brennholz");

// The text of a PDF as poppler's pdftotext reads it (layout kept, so a table row stays one line).
QString pdfText(const QString &pdf, QString *error)
{
    // findExecutable searches the PATH; when the tool is missing the error is set and nothing
    // runs, so the caller's assertion on the error fails with a readable reason instead of
    // comparing empty text.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (program.isEmpty()) {
        *error = QStringLiteral(
            "pdftotext is not installed (scripts/test installs the Debian package poppler-utils)");
        return {};
    }
    // "-layout" keeps columns on one line, and "-" as the output file makes pdftotext write to
    // standard output, which outText() returns.
    const ToolRun run = ToolRun::runProgram(QProcessEnvironment::systemEnvironment(), program,
                                            {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // On a nonzero exit the error is set but any standard output is still returned, so callers
    // must check the error before using the text.
    if (run.exitCode != 0)
        *error = QStringLiteral("pdftotext failed (%1): %2").arg(run.exitCode).arg(run.errText());
    return run.outText();
}

// Extends the session fixture's site with a fourth hood, a user settings file holding the
// technician's name, and a process environment through which zx01 finds that file.
class ReportSessionTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A fourth hood, commissioned and online like Hood7, whose "volume flow max" was set apart.
        ASSERT_TRUE(runTool(QStringLiteral("lns"),
                            {QStringLiteral("db"), QStringLiteral("device"), QStringLiteral("add"),
                             QStringLiteral("Lab2/Floor3/Hood10"), QStringLiteral("--program-id"),
                             QStringLiteral("9000B3500A040440"), QStringLiteral("--template"),
                             QStringLiteral("KELM ZX01"), QStringLiteral("--state"), QStringLiteral("4"),
                             QStringLiteral("--subnet"), QStringLiteral("1"), QStringLiteral("--node"),
                             QStringLiteral("15"), QStringLiteral("--neuron-id"),
                             QStringLiteral("05A1C3000015"), QStringLiteral("--commissioned")}));
        // Hood7's current UCPTsetVmax is read rather than written into the test, so Hood10 can be
        // set exactly 50 above it: if Hood7 holds 300, Hood10 gets 350, and the report must show
        // that one value of 40 as differing by +50.
        const ToolRun vmax = ToolRun::run(
            QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("value"), QStringLiteral("get"),
                                    QStringLiteral("Lab2/Floor3/Hood7"), QStringLiteral("UCPTsetVmax")});
        ASSERT_EQ(vmax.exitCode, 0) << vmax.errText().toStdString();
        // trimmed() drops the line end of the tool's output so the value compares as text and
        // converts with toInt().
        hood7Vmax = vmax.outText().trimmed();
        ASSERT_TRUE(runTool(QStringLiteral("lns"),
                            {QStringLiteral("db"), QStringLiteral("value"), QStringLiteral("set"),
                             QStringLiteral("Lab2/Floor3/Hood10"), QStringLiteral("UCPTsetVmax"),
                             QString::number(hood7Vmax.toInt() + 50)}));
        // The technician's name, in the user's settings as the options window writes it.
        QDir().mkpath(root.file(QStringLiteral("config/zx01")));
        // The file lies under root/config/zx01; because XDG_CONFIG_HOME is set to root/config
        // below, zx01 reads it as its user settings.
        QFile ini(root.file(QStringLiteral("config/zx01/zx01.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[main]\nunit=0\ntechnician=%1\n").arg(kTechnician).toUtf8());
        ini.close();
        // systemEnvironment() returns a copy, so the insert below reaches only the zx01 processes
        // started through report(), not this test process.
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.file(QStringLiteral("config")));
        // The reference file comes from the source tree; its VMAX section is what the runs select,
        // and the VMIN case relies on that file having no such section.
        reference = TempLnsRoot::sourceDir() +
                    QStringLiteral("/tests/fixtures/parameters/Lab2_Floor3_Hood7_1_12.txt");
    }
    // Every run gets "--report" in front of its arguments and the same environment, so each child
    // process sees the settings file written above.
    ToolRun report(const QStringList &args) const
    {
        return ToolRun::runIn(environment, QStringLiteral("zx01"),
                              QStringList{QStringLiteral("--report")} + args, 60000);
    }

    QString hood7Vmax;
    QString reference;
    QProcessEnvironment environment;
};
} // namespace

TEST_F(ReportSessionTest, EveryHoodOfTheFloorHasItsPageAndItsSummaryRow)
{
    const QString pdf = root.file(QStringLiteral("floor3.pdf"));
    const QString csv = root.file(QStringLiteral("floor3.csv"));
    const ToolRun run = report({kFloor, QStringLiteral("--reference"), reference, QStringLiteral("VMAX"),
                                QStringLiteral("--pdf"), pdf, QStringLiteral("--csv"), csv});
    // Exit 1 means the report was written but not every hood matches: Hood10 differs, and Hood8
    // and Hood9 had no values to compare.
    EXPECT_EQ(run.exitCode, 1) << "Hood10 differs, Hood8 and Hood9 were not compared\n"
                               << run.errText().toStdString() << run.outText().toStdString();

    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly)) << "no CSV was written";
    // SkipEmptyParts drops the empty piece after the final newline, so rows holds only written
    // lines.
    QStringList rows = QString::fromUtf8(csvFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(rows.isEmpty());
    // The title line is only checked for the subsystem; every other row, the header included, must
    // match exactly and in this order.
    EXPECT_TRUE(rows.takeFirst().contains(QStringLiteral("Commissioning report of Lab2/Floor3")));
    EXPECT_EQ(rows, QStringList({
                        QStringLiteral("hood,state,alarms,reference"),
                        QStringLiteral("Hood7,Cnfg Online,none,matches"),
                        QStringLiteral("Hood8,Cnfg Offline,unknown,not compared: no values read"),
                        QStringLiteral("Hood9,Unconfigured,unknown,not compared: no values read"),
                        QStringLiteral("Hood10,Cnfg Online,none,differs (1 of 40 values)"),
                    }));

    QString error;
    const QString text = pdfText(pdf, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Tells whether any single line of the PDF text holds every part, in any order; simplified()
    // collapses the layout's runs of spaces, so "Technician :" matches however wide the gap
    // pdftotext left.
    const auto line = [&lines](std::initializer_list<QString> parts) {
        for (const QString &candidate : lines) {
            QString simplified = candidate.simplified();
            bool all = true;
            for (const QString &part : parts)
                all = all && simplified.contains(part);
            if (all)
                return true;
        }
        return false;
    };
    // Each check carries its own name so a failure says which line is missing, followed by the
    // whole text.
    const struct
    {
        const char *what;
        std::initializer_list<QString> parts;
    } expected[] = {
        {"title", {QStringLiteral("Commissioning report")}},
        {"technician", {QStringLiteral("Technician :"), kTechnician}},
        {"network", {QStringLiteral("Network :"), QStringLiteral("Lab2")}},
        {"subsystem", {QStringLiteral("Subsystem :"), QStringLiteral("Floor3")}},
        {"signature", {QStringLiteral("Signed: ____"), QStringLiteral("Date: ____")}},
        {"page of Hood7", {QStringLiteral("object :"), QStringLiteral("Lab2/Floor3/Hood7")}},
        {"page of Hood8", {QStringLiteral("object :"), QStringLiteral("Lab2/Floor3/Hood8")}},
        {"page of Hood9", {QStringLiteral("object :"), QStringLiteral("Lab2/Floor3/Hood9")}},
        {"page of Hood10", {QStringLiteral("object :"), QStringLiteral("Lab2/Floor3/Hood10")}},
        {"identity", {QStringLiteral("Neuron ID :"), QStringLiteral("05A1C3000015")}},
        {"offline said", {QStringLiteral("No values were read from this hood: it is Cnfg Offline")}},
        {"a setting with its unit", {QStringLiteral("volume flow max :"), hood7Vmax, QStringLiteral("l/s")}},
        {"a live value", {QStringLiteral("actual face velocity :"), QStringLiteral("m/s")}},
        {"alarm state", {QStringLiteral("alarm state :"), QStringLiteral("no alarm")}},
        {"the difference",
         {QStringLiteral("UCPTsetVmax"), hood7Vmax, QString::number(hood7Vmax.toInt() + 50),
          QStringLiteral("+50")}},
        {"summary row Hood7",
         {QStringLiteral("Hood7"), QStringLiteral("Cnfg Online"), QStringLiteral("matches")}},
        {"summary row Hood8",
         {QStringLiteral("Hood8"), QStringLiteral("Cnfg Offline"), QStringLiteral("not compared")}},
        {"summary row Hood10", {QStringLiteral("Hood10"), QStringLiteral("differs (1 of 40 values)")}},
    };
    // Each entry is checked on its own, so one missing line does not hide the others.
    for (const auto &e : expected)
        EXPECT_TRUE(line(e.parts)) << e.what << "\n" << text.toStdString();
}

// Exit 0: written, no reference given. Exit 1: written, some hood does not match. Exit 2: an
// error, with its message on standard error and no PDF left behind.
TEST_F(ReportSessionTest, ExitStatusSaysWhetherTheReportWasWrittenAndEveryHoodMatches)
{
    const QString pdf = root.file(QStringLiteral("out.pdf"));
    // The lower-case "vmax" case is expected to select the same section as "VMAX" and give exit 1;
    // the network case checks only the message's common prefix.
    const struct
    {
        const char *what;
        QStringList args;
        int exitCode;
        const char *says; // on standard error, for exit 2
    } cases[] = {
        {"no reference", {kFloor, QStringLiteral("--pdf"), pdf}, 0, ""},
        {"a hood differs",
         {kFloor, QStringLiteral("--reference"), reference, QStringLiteral("vmax"), QStringLiteral("--pdf"),
          pdf},
         1,
         ""},
        {"usage", {kFloor}, 2, "usage: zx01 --report NETWORK/SUBSYSTEM"},
        {"no such subsystem",
         {QStringLiteral("Lab2/Floor99"), QStringLiteral("--pdf"), pdf},
         2,
         "Lab2/Floor99: no such subsystem"},
        {"no such network",
         {QStringLiteral("Lab9/Floor3"), QStringLiteral("--pdf"), pdf},
         2,
         "zx01 --report: error "},
        {"a device path",
         {QStringLiteral("Lab2/Floor3/Hood7"), QStringLiteral("--pdf"), pdf},
         2,
         "does not name a subsystem"},
        {"no such section",
         {kFloor, QStringLiteral("--reference"), reference, QStringLiteral("VMIN"), QStringLiteral("--pdf"),
          pdf},
         2,
         "has no section [---VMIN---]"},
        {"no such file",
         {kFloor, QStringLiteral("--reference"), reference + QStringLiteral(".absent"),
          QStringLiteral("VMAX"), QStringLiteral("--pdf"), pdf},
         2,
         ": no such file"},
        {"no folder for the PDF",
         {kFloor, QStringLiteral("--pdf"), root.file(QStringLiteral("absent/out.pdf"))},
         2,
         "absent/out.pdf was not written"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case writes to the same out.pdf, so it is removed first and the existence check
        // then sees only what this case wrote.
        QFile::remove(pdf);
        const ToolRun run = report(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errText().toStdString();
        // A failed run must say why and write nothing; a successful one must stay silent on
        // standard error and leave the PDF.
        if (c.exitCode == 2) {
            EXPECT_TRUE(run.errText().contains(QString::fromUtf8(c.says))) << run.errText().toStdString();
            EXPECT_FALSE(QFile::exists(pdf)) << "nothing written";
        } else {
            EXPECT_TRUE(run.errText().isEmpty()) << run.errText().toStdString();
            EXPECT_TRUE(QFile::exists(pdf));
        }
    }
}

TEST_F(ReportSessionTest, TheWindowWritesTheReportWhileItGoesOn)
{
    // Points the window's report tool at the built zx01; it is set back to empty at the end of the
    // test.
    ReportTool::setProgram(ToolRun::program(QStringLiteral("zx01")));
    startSession(QStringLiteral("Lab2/Floor3/Hood7"));
    ReportTool *tool = ReportTool::of(window());
    ASSERT_NE(tool, nullptr);
    QSignalSpy finished(tool, &ReportTool::reportFinished);
    const QString pdf = root.file(QStringLiteral("from-window.pdf"));
    // The queued file answer is taken as the path the window's report is saved to.
    prompts.addFile(pdf);
    window().mnuReport()->trigger();
    // The report is made by a process of its own: the window's event loop is not held.
    EXPECT_TRUE(tool->running());
    // Waits up to 60000 ms for exactly one reportFinished; its first argument is the exit code and
    // its second is printed as text when the code is not 0.
    ZX_TRY_VERIFY(finished.size() == 1, 60000);
    EXPECT_EQ(finished.first().at(0).toInt(), 0) << finished.first().at(1).toString().toStdString();
    EXPECT_TRUE(QFile::exists(pdf));
    QString error;
    const QString text = pdfText(pdf, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Hood10 appears although the window shows Hood7, because the whole floor is reported.
    EXPECT_TRUE(text.contains(QStringLiteral("Lab2/Floor3/Hood10")));
    EXPECT_TRUE(promptTitles().contains(QStringLiteral("Commissioning report")));
    ReportTool::setProgram(QString());
}

TEST_F(ReportSessionTest, FromTheWindowWithTheHoodsSnapshotAsReferenceAndTheDiagramsTrend)
{
    useMarker("tamaril");
    ReportTool::setProgram(ToolRun::program(QStringLiteral("zx01")));
    // The scope guard resets the program even when an assertion below ends the test early.
    const auto reset = qScopeGuard([] { ReportTool::setProgram(QString()); });
    // A short simulation interval lets the bounded waits below, for live values and diagram ticks,
    // be met quickly.
    server().simulation().setInterval(10);
    startSession(QStringLiteral("Lab2/Floor3/Hood7"));
    api().setVisible(true);
    ZX_TRY_VERIFY(window().WindowLive, 10000);
    // The field still holding its bare label means no live value has arrived yet.
    ZX_TRY_VERIFY(window().txtNvi(2)->text() != QStringLiteral("nviSimultan_lev:"), 10000);
    // The Yes answers the save question, so the snapshot of Hood7 exists for the report to offer
    // as its reference.
    prompts.addAnswer(PromptAnswer::Yes); // "save the NV's?"
    window().cmdSave(0)->click();

    // The diagram samples the hood shown for a few ticks.
    ToolWindows::of(window())->setIniFile(root.file(QStringLiteral("zx01.ini")));
    window().cmdDiagramm()->click();
    QWidget *diagram = ToolWindows::of(window())->diagram();
    ASSERT_NE(diagram, nullptr);
    diagram->findChild<QPushButton *>(QStringLiteral("cmdStartStop(0)"))->click();
    // Counts trend rows: the CSV's line ends minus one for the header, so a header and three
    // sampled rows, each ending in a newline, give 4 - 1 = 3 ticks; trendCsv is called by name
    // because the diagram is reached only as a QWidget.
    const auto ticks = [diagram] {
        QString csv;
        QMetaObject::invokeMethod(diagram, "trendCsv", Qt::DirectConnection, Q_RETURN_ARG(QString, csv));
        return csv.count(QLatin1Char('\n')) - 1;
    };
    // At least three samples are taken before the report, so the trend picture has data to draw.
    ZX_TRY_VERIFY(ticks() >= 3, 20000);

    ReportTool *tool = ReportTool::of(window());
    ASSERT_NE(tool, nullptr);
    QSignalSpy finished(tool, &ReportTool::reportFinished);
    const QString pdf = root.file(QStringLiteral("with-reference.pdf"));
    // Clearing the prompts leaves requests() with only the report's own two: the question whether
    // to compare with the snapshot and the closing warning.
    prompts.clear();
    prompts.addFile(pdf);
    prompts.addAnswer(PromptAnswer::Yes); // compare every hood with the snapshot
    window().mnuReport()->trigger();
    ZX_TRY_VERIFY(finished.size() == 1, 60000);
    // Hood10 differs from Hood7's snapshot, Hood8 and Hood9 cannot be compared.
    EXPECT_EQ(finished.first().at(0).toInt(), 1) << finished.first().at(1).toString().toStdString();
    ASSERT_EQ(prompts.requests().size(), 2);
    EXPECT_EQ(prompts.requests().at(0).text,
              QStringLiteral("Compare every hood with the snapshot [---VMAX---] of Hood7?"));
    EXPECT_EQ(prompts.requests().at(1).icon, PromptIcon::Warning);
    EXPECT_TRUE(
        prompts.requests().at(1).text.contains(QStringLiteral("not every hood matches the reference")));

    QString error;
    const QString text = pdfText(pdf, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Hood7 against its own snapshot differs in nothing, while Hood10 differs in its one raised
    // value.
    EXPECT_TRUE(text.contains(QStringLiteral("Against the reference: No value differs")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Against the reference: 1 of 40 values differ")));
    // One trend picture: the hood shown's.
    EXPECT_EQ(text.count(QStringLiteral("Trend of the last")), 1) << text.toStdString();
}
