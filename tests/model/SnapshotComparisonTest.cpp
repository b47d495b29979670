// The snapshot comparison over a fixture parameter file: reading a section and the clear errors of a file
// that cannot be compared, what counts as a difference (the display resolution, output variables never),
// the order and form of the rows in the flow unit shown, and the text and CSV forms.
#include "model/SnapshotComparison.h"
#include "model/NvCpTable.h"
#include "model/SnapshotError.h"
#include "tests/support/TempLnsRoot.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString fixture()
{
    return TempLnsRoot::sourceDir() + QStringLiteral("/tests/fixtures/parameters/Lab2_Floor3_Hood7_1_12.txt");
}

QByteArray fixtureBytes()
{
    QFile file(fixture());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes this process has read so far ("rchar" of /proc/self/io); -1 when it cannot be told.
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

int indexOf(const char *name)
{
    return theNvCpTable().indexOfName(QLatin1String(name));
}

class SnapshotComparisonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(fixtureBytes().isEmpty()) << fixture().toStdString();
        saved = SnapshotComparison::read(fixture(), QStringLiteral("---VMAX---"));
    }
    // A file of the test's folder holding the bytes.
    QString fileWith(const char *name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    QTemporaryDir folder;
    Snapshot saved;
};

TEST_F(SnapshotComparisonTest, ReadsTheSectionOfTheFile)
{
    EXPECT_EQ(saved.file, fixture());
    EXPECT_EQ(saved.section, QStringLiteral("---VMAX---"));
    EXPECT_EQ(saved.dateTime, QStringLiteral("Thursday, May 8 2003 - 06:41:33"));
    EXPECT_EQ(saved.deviceName, QStringLiteral("Hood7"));
    ASSERT_EQ(saved.values.size(), NvCpTable::Count);
    EXPECT_EQ(saved.values.at(indexOf("UCPTsetVmax")), QStringLiteral("300"));
    EXPECT_EQ(saved.values.at(indexOf("UCPTvTol")), QStringLiteral("10 0"));
    EXPECT_EQ(saved.values.at(indexOf("UCPTmodeChange")).size(), 127) << "long values are read whole";
    // Section names compare without regard to case, as the profile functions do.
    EXPECT_EQ(SnapshotComparison::read(fixture(), QStringLiteral("---vmax---")).values, saved.values);
}

TEST_F(SnapshotComparisonTest, ASnapshotIsReadFromOneReadingOfTheFile)
{
    // Comment lines make the file large enough that each further reading of it shows.
    QByteArray bytes = fixtureBytes();
    for (int i = 0; i < 4000; ++i)
        bytes += "; a comment line that the reader passes over, as a saved file may hold them\r\n";
    const QString path = fileWith("large.txt", bytes);
    const qint64 before = bytesReadSoFar();
    ASSERT_GE(before, 0);
    const Snapshot read = SnapshotComparison::read(path, QStringLiteral("---VMAX---"));
    const qint64 readBytes = bytesReadSoFar() - before;
    EXPECT_EQ(read.values, saved.values);
    EXPECT_LT(readBytes, 2 * bytes.size()) << readBytes << " bytes read for a file of " << bytes.size();
}

TEST_F(SnapshotComparisonTest, TheSameValuesDifferNowhere)
{
    const SnapshotComparison comparison(saved, saved.values, 1);
    EXPECT_EQ(comparison.differences(), 0);
    EXPECT_EQ(comparison.comparedCount(), 3 + 37);
    EXPECT_EQ(comparison.summary(), QStringLiteral("No value differs (40 compared)"));
    ASSERT_EQ(comparison.rows().size(), NvCpTable::Count);
    for (int row = 0; row < NvCpTable::Count; ++row) {
        const ComparisonRow &r = comparison.rows().at(row);
        EXPECT_FALSE(r.differs) << r.name.toStdString();
        EXPECT_TRUE(r.difference.isEmpty()) << r.name.toStdString();
        EXPECT_EQ(r.compared, row < 40) << "output variables come last: " << r.name.toStdString();
    }
}

TEST_F(SnapshotComparisonTest, AChangedFlowComesFirstInTheUnitShown)
{
    ASSERT_EQ(saved.values.size(), NvCpTable::Count);
    QStringList now = saved.values;
    now[indexOf("UCPTsetVmax")] = QStringLiteral("320");
    now[indexOf("UCPTconfigAlarm")] = QStringLiteral("1,0,0,0,1,0,0,0,0,0,0,0,0,1,0,0");
    const SnapshotComparison comparison(saved, now, 1); // m³/h
    EXPECT_EQ(comparison.differences(), 2);
    EXPECT_EQ(comparison.summary(), QStringLiteral("2 of 40 values differ"));

    // Those that differ first, in table order.
    ASSERT_GT(comparison.rows().size(), 2);
    const ComparisonRow &alarm = comparison.rows().at(0);
    EXPECT_EQ(alarm.name, QStringLiteral("UCPTconfigAlarm"));
    EXPECT_EQ(alarm.caption, QStringLiteral("alarm transmission"));
    EXPECT_EQ(alarm.difference, QStringLiteral("item 2 cleared, item 14 set"));
    const ComparisonRow &vmax = comparison.rows().at(1);
    EXPECT_EQ(vmax.name, QStringLiteral("UCPTsetVmax"));
    EXPECT_EQ(vmax.caption, QStringLiteral("volume flow max :"));
    EXPECT_EQ(vmax.saved, QStringLiteral("1080")) << "300 l/s";
    EXPECT_EQ(vmax.now, QStringLiteral("1152")) << "320 l/s";
    EXPECT_EQ(vmax.difference, QStringLiteral("+72"));
    EXPECT_EQ(vmax.unit, QStringLiteral("m\u00B3/h"));
    EXPECT_TRUE(vmax.differs);
    EXPECT_FALSE(comparison.rows().at(2).differs);

    // The volume flow transmission tolerance is not a flow of the unit; voltages keep their own.
    auto rowOf = [&comparison](const char *name) {
        for (const ComparisonRow &row : comparison.rows()) {
            if (row.name == QLatin1String(name))
                return row;
        }
        return ComparisonRow();
    };
    EXPECT_EQ(rowOf("UCPTvOutTol").unit, QStringLiteral("l/s"));
    EXPECT_EQ(rowOf("UCPTvoltMax").unit, QStringLiteral("V"));
    EXPECT_EQ(rowOf("nvoV_act").saved, QStringLiteral("1084")) << "flows of outputs in the unit too";

    const QString text = comparison.text();
    EXPECT_TRUE(text.contains(QStringLiteral("Snapshot [---VMAX---] of Hood7, saved Thursday, May 8 2003")));
    EXPECT_TRUE(text.contains(QStringLiteral("2 of 40 values differ")));
    EXPECT_TRUE(text.contains(QRegularExpression(
        QStringLiteral("\\n\\* UCPTsetVmax +volume flow max : +1080 +1152 +\\+72 +m\u00B3/h\\n"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\n  UCPTsetVmin "))));
    EXPECT_LT(text.indexOf(QStringLiteral("UCPTsetVmin")), text.indexOf(QStringLiteral("Output variables")));
    EXPECT_LT(text.indexOf(QStringLiteral("Output variables")), text.indexOf(QStringLiteral("nvoV_act")));

    const QStringList csv = comparison.csv().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(csv.size(), 2 + NvCpTable::Count);
    EXPECT_EQ(csv.at(0),
              QStringLiteral("\"Comparison of the device with snapshot [---VMAX---] of Hood7 saved "
                             "Thursday, May 8 2003 - 06:41:33, compared ") +
                  comparison.comparedAt().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('"'));
    EXPECT_EQ(csv.at(1), QStringLiteral("data point,caption,saved,now,difference,unit,compared,differs"));
    EXPECT_EQ(csv.at(2),
              QStringLiteral("UCPTconfigAlarm,alarm transmission,\"1,1,0,0,1,0,0,0,0,0,0,0,0,0,0,0\","
                             "\"1,0,0,0,1,0,0,0,0,0,0,0,0,1,0,0\",\"item 2 cleared, item 14 set\",,yes,yes"));
    EXPECT_EQ(csv.at(3), QStringLiteral("UCPTsetVmax,volume flow max :,1080,1152,+72,m\u00B3/h,yes,yes"));
}

TEST_F(SnapshotComparisonTest, OutputVariablesAreListedButNeverCount)
{
    ASSERT_EQ(saved.values.size(), NvCpTable::Count);
    QStringList now = saved.values;
    now[indexOf("nvoV_act")] = QStringLiteral("412");
    now[indexOf("nvoState")] = QStringLiteral("1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    const SnapshotComparison comparison(saved, now, 0);
    EXPECT_EQ(comparison.differences(), 0);
    for (const ComparisonRow &row : comparison.rows()) {
        if (row.name == QLatin1String("nvoV_act")) {
            EXPECT_FALSE(row.compared);
            EXPECT_FALSE(row.differs);
            EXPECT_EQ(row.difference, QStringLiteral("+111")) << "shown for information";
        }
    }
    EXPECT_FALSE(comparison.text().contains(QStringLiteral("\n* ")));
}

TEST_F(SnapshotComparisonTest, AValueThatHadNotArrivedIsShownButNotCompared)
{
    // Saved before "nviMode" arrived, its field still had its initial text; "nviMode_prio" has none now.
    ASSERT_EQ(saved.values.size(), NvCpTable::Count);
    saved.values[indexOf("nviMode")] = QStringLiteral("nviMode:");
    QStringList now = saved.values;
    now[indexOf("nviMode")] = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1");
    now[indexOf("nviMode_prio")] = QStringLiteral("nviMode_prio:");
    const SnapshotComparison comparison(saved, now, 0);
    EXPECT_EQ(comparison.differences(), 0);
    EXPECT_EQ(comparison.withoutValue(), 2);
    EXPECT_EQ(comparison.comparedCount(), 38);
    EXPECT_EQ(comparison.summary(),
              QStringLiteral("No value differs (38 compared); 2 without a value to compare"));
    for (const ComparisonRow &row : comparison.rows()) {
        if (row.name == QLatin1String("nviMode")) {
            EXPECT_TRUE(row.saved.isEmpty());
            EXPECT_EQ(row.difference, QStringLiteral("no value saved"));
            EXPECT_FALSE(row.differs);
        }
        if (row.name == QLatin1String("nviMode_prio")) {
            EXPECT_TRUE(row.now.isEmpty());
            EXPECT_EQ(row.difference, QStringLiteral("no value now"));
        }
    }
}

TEST_F(SnapshotComparisonTest, AFileThatIsNotUtf8IsReadAsWindows1252AndTheTextSaysSo)
{
    // The date as a German Windows writes it: "März" in code page 1252, a euro sign only that code page has.
    const struct
    {
        QByteArray dateTime; // the bytes of the value in the file
        Snapshot::Encoding encoding;
        QString read;
    } cases[] = {
        {"Donnerstag, M\xc3\xa4r 8 2003 - 06:41:33", Snapshot::Encoding::Utf8,
         QStringLiteral("Donnerstag, M\u00e4r 8 2003 - 06:41:33")},
        {"Donnerstag, M\xe4r 8 2003 - 06:41:33", Snapshot::Encoding::Windows1252,
         QStringLiteral("Donnerstag, M\u00e4r 8 2003 - 06:41:33")},
        {"\x80 \x93Mai\x94 8 2003", Snapshot::Encoding::Windows1252,
         QStringLiteral("\u20ac \u201cMai\u201d 8 2003")},
        {"Thursday, May 8 2003 - 06:41:33", Snapshot::Encoding::Utf8,
         QStringLiteral("Thursday, May 8 2003 - 06:41:33")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.read.toStdString());
        QByteArray bytes = fixtureBytes();
        bytes.replace("DateTime=Thursday, May 8 2003 - 06:41:33", "DateTime=" + c.dateTime);
        const QString path = fileWith("dated.txt", bytes);
        const Snapshot read = SnapshotComparison::read(path, QStringLiteral("---VMAX---"));
        EXPECT_EQ(read.encoding, c.encoding);
        EXPECT_EQ(read.dateTime, c.read);
        EXPECT_EQ(read.values, saved.values) << "every value read as from the file in UTF-8";
        const QString fileLine =
            SnapshotComparison(read, read.values, 0).text().split(QLatin1Char('\n')).at(1);
        EXPECT_EQ(fileLine, c.encoding == Snapshot::Encoding::Utf8
                                ? QStringLiteral("File: ") + path
                                : QStringLiteral("File: ") + path +
                                      QStringLiteral(" (not UTF-8: read as Windows-1252 text)"));
    }
}

TEST_F(SnapshotComparisonTest, AWrongFileOrADeviceNotOnlineSpeaksAgainstTheComparison)
{
    // The fixture's file names Hood7.
    const struct
    {
        ComparedDevice device;
        const char *fileDevice; // "Name" of the file's "DEVICE"
        const char *against;    // what mismatch() says; empty: nothing speaks against it
    } cases[] = {
        {{"Lab2/Floor3/Hood7", "Hood7", "Cnfg Online", true}, "Hood7", ""},
        {{"Lab2/Floor3/Hood7", "hood7", "Cnfg Online", true}, "Hood7", ""}, // names without regard to case
        {{"Lab2/Floor3/Hood7", "Hood7", "Cnfg Online", true}, "", ""},      // a file naming no device
        {{"Lab2/Floor3/Hood8", "Hood8", "Cnfg Online", true},
         "Hood7",
         "the snapshot was saved from Hood7, not from Lab2/Floor3/Hood8"},
        {{"Lab2/Floor3/Hood8", "Hood8", "Cnfg Offline", false},
         "Hood8",
         "Lab2/Floor3/Hood8 is Cnfg Offline, not configured online: its values are not what the device "
         "holds"},
        {{"Lab2/Floor3/Hood9", "Hood9", "Unconfigured", false},
         "Hood7",
         "the snapshot was saved from Hood7, not from Lab2/Floor3/Hood9; Lab2/Floor3/Hood9 is Unconfigured, "
         "not configured online: its values are not what the device holds"},
        {{"Lab2/Floor3/Hood7", "Hood7", "", false},
         "Hood7",
         "Lab2/Floor3/Hood7 is in an unknown state, not configured online: its values are not what the "
         "device "
         "holds"},
    };
    for (const auto &c : cases) {
        Snapshot snapshot = saved;
        snapshot.deviceName = QString::fromUtf8(c.fileDevice);
        EXPECT_EQ(SnapshotComparison::mismatch(snapshot, c.device), QString::fromUtf8(c.against))
            << c.device.objectName.toStdString() << " " << c.device.state.toStdString();
    }

    // The text form names the device compared with, its state, and what spoke against comparing.
    const SnapshotComparison online(
        saved, saved.values, 0,
        {QStringLiteral("Lab2/Floor3/Hood7"), QStringLiteral("Hood7"), QStringLiteral("Cnfg Online"), true});
    EXPECT_TRUE(online.text().contains(QStringLiteral("\nCompared with: Lab2/Floor3/Hood7 (Cnfg Online)\n")))
        << online.text().toStdString();
    EXPECT_FALSE(online.text().contains(QStringLiteral("Compared although")));
    EXPECT_TRUE(online.title().startsWith(
        QStringLiteral("Comparison of Lab2/Floor3/Hood7 (Cnfg Online) with snapshot [---VMAX---] of Hood7 "
                       "saved Thursday, May 8 2003 - 06:41:33, compared ")))
        << online.title().toStdString();
    const SnapshotComparison offline(saved, saved.values, 0,
                                     {QStringLiteral("Lab2/Floor3/Hood8"), QStringLiteral("Hood8"),
                                      QStringLiteral("Cnfg Offline"), false});
    EXPECT_TRUE(offline.text().contains(QStringLiteral(
        "\nCompared with: Lab2/Floor3/Hood8 (Cnfg Offline)\nCompared although the snapshot was "
        "saved from Hood7, not from Lab2/Floor3/Hood8; ")))
        << offline.text().toStdString();
}

TEST(SnapshotDifference, DifferencesBeyondTheDisplayResolution)
{
    struct Case
    {
        const char *saved;
        const char *now;
        bool differs;
        const char *difference;
    };
    const Case cases[] = {
        {"5.23", "5.23", false, ""},
        {"5.23", "5.230", false, ""}, // one more decimal: the coarser resolution counts
        {"5.231", "5.23", false, ""},
        {"5.23", "5.24", true, "+0.01"},
        {"0.500", "0.498", true, "-0.002"},
        {"300", "300.4", false, ""},
        {"300", "299", true, "-1"},
        {"-0.05", "0.00", true, "+0.05"},
        {" 300", "300 ", false, ""},    // blanks around a value are no difference
        {"10 0", "12 0", true, "+2 0"}, // two parts, each compared
        {"10 0", "10", true, "changed"},
        {"0,1,0", "1,1,0", true, "item 1 set"},
        {"1,0,1,0", "1,1,0,0", true, "item 2 set, item 3 cleared"},
        {"0,1", "0,1,0", true, "changed"},
        {"nviMode:", "0,0,0", true, "changed"}, // a value that never arrived before the save
        {"1.07", "1.7", true, "+0.6"},
        {"1e3", "1000", true, "changed"}, // the device writes no exponents
        {"", "", false, ""},
    };
    for (const Case &c : cases) {
        const QString saved = QString::fromUtf8(c.saved);
        const QString now = QString::fromUtf8(c.now);
        EXPECT_EQ(SnapshotComparison::differ(saved, now), c.differs) << c.saved << " / " << c.now;
        EXPECT_EQ(SnapshotComparison::difference(saved, now), QString::fromUtf8(c.difference))
            << c.saved << " / " << c.now;
    }
}

TEST(SnapshotSection, SectionsAreNamedAsInTheFileOrShort)
{
    const struct
    {
        const char *argument;
        const char *section;
    } cases[] = {
        {"VMAX", "---VMAX---"},
        {"vmin", "---VMIN---"},
        {"---REDUCED---", "---REDUCED---"},
        {"Emergency", "---EMERGENCY---"},
        {"parameters", "parameters"},
        {"customer", "parameters"},
        {"DEVICE", ""},
        {"VMAXX", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SnapshotComparison::sectionFromArgument(QString::fromUtf8(c.argument)),
                  QString::fromUtf8(c.section))
            << c.argument;
}

TEST_F(SnapshotComparisonTest, AFileThatCannotBeComparedSaysWhy)
{
    QByteArray truncated = fixtureBytes();
    truncated.truncate(truncated.indexOf("UCPTsetVmax="));
    // One line short: only UCPTsetVmin is missing.
    QByteArray lackingOne = fixtureBytes();
    const qsizetype vminLine = lackingOne.indexOf("UCPTsetVmin=");
    lackingOne.remove(vminLine, lackingOne.indexOf('\n', vminLine) + 1 - vminLine);
    QByteArray withNul = fixtureBytes();
    withNul.insert(40, '\0');
    // 0xFF reads as Windows-1252, 0x81 is a byte that code page leaves undefined.
    QByteArray notText = fixtureBytes();
    notText.insert(40, "\xff\x81");
    const QByteArray huge(2 * 1024 * 1024, 'x');

    struct Case
    {
        QString file;
        QString section;
        QString expected; // the description holds this after the file's path
    };
    const Case cases[] = {
        {folder.filePath(QStringLiteral("absent.txt")), QStringLiteral("---VMAX---"),
         QStringLiteral(": no such file")},
        {folder.path(), QStringLiteral("---VMAX---"), QStringLiteral(": not a file")},
        {fixture(), QStringLiteral("---VMIN---"),
         QStringLiteral(" has no section [---VMIN---] (it holds [---VMAX---])")},
        {fileWith("device-only.txt", QByteArrayLiteral("[DEVICE]\nName=Hood7\n")),
         QStringLiteral("---VMAX---"), QStringLiteral(" has no section [---VMAX---] (it holds no snapshot)")},
        {fileWith("truncated.txt", truncated), QStringLiteral("---VMAX---"),
         QStringLiteral(" is damaged: section [---VMAX---] lacks the values of 7 of the 53 data points "
                        "(UCPTsetVmax, UCPTsetVmin, UCPTsetVreduced, UCPTsetVemerg, UCPTvEmergResTm, …)")},
        {fileWith("lacking-one.txt", lackingOne), QStringLiteral("---VMAX---"),
         QStringLiteral(" is damaged: section [---VMAX---] lacks the values of 1 of the 53 data points "
                        "(UCPTsetVmin)")},
        {fileWith("nul.txt", withNul), QStringLiteral("---VMAX---"),
         QStringLiteral(" is damaged: it is not a text file (a NUL byte at offset 40)")},
        {fileWith("neither.txt", notText), QStringLiteral("---VMAX---"),
         QStringLiteral(" is damaged: it is neither UTF-8 nor Windows-1252 text (byte 0x81 at offset 41)")},
        {fileWith("huge.txt", huge), QStringLiteral("---VMAX---"),
         QStringLiteral(" is damaged: 2097152 bytes is far more than a parameter file holds")},
    };
    for (const Case &c : cases) {
        try {
            SnapshotComparison::read(c.file, c.section);
            ADD_FAILURE() << "no error for " << c.expected.toStdString();
        } catch (const SnapshotError &error) {
            EXPECT_EQ(error.description(), c.file + c.expected);
        }
    }
}
} // namespace
