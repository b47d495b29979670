// The parameter file on disk: key order, the date format, sections written, appended and replaced in
// place, nothing written without the folder, a file that cannot be written, and saves killed half-way.
#include "tools/ParameterFile.h"

#include "platform/profile/ProfileFile.h"
#include "tests/support/TempLnsRoot.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Splitting on '\n' alone keeps a '\r' at the end of CRLF lines. SkipEmptyParts drops blank
    // lines and the trailing newline. A file that cannot be opened gives an empty list, so the
    // size checks fail rather than index past the end.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Every device key gets "<key> value", for example "Domain=Domain value". The exception is "Name",
// which gets the given name, so a save shows which lines were rewritten.
ParameterFile::KeyValues deviceOf(const QString &name)
{
    ParameterFile::KeyValues values;
    for (const QString &key : ParameterFile::deviceKeys())
        values.append({key, key == QStringLiteral("Name") ? name : key + QStringLiteral(" value")});
    return values;
}

// Key 0 (DateTime) gets the time and key 1 (nviMode) gets the mode. Every other key gets "<key>:",
// so the last line of a save reads "UCPTversion=UCPTversion:".
ParameterFile::KeyValues snapshotOf(const QString &time, const QString &mode)
{
    ParameterFile::KeyValues values;
    const QStringList keys = ParameterFile::snapshotKeys();
    values.append({keys.value(0), time});
    for (int index = 1; index < keys.size(); ++index)
        values.append({keys.at(index), index == 1 ? mode : keys.at(index) + QLatin1Char(':')});
    return values;
}
} // namespace

TEST(ParameterFile, KeysFollowTheTableOrder)
{
    EXPECT_EQ(ParameterFile::deviceKeys(),
              QStringList({"Domain", "programId", "NeuronId", "SubnetId", "NodeId", "Name", "deviceTemplate",
                           "AppImagePath", "Channel", "description", "SelfDocumentation"}));
    const QStringList keys = ParameterFile::snapshotKeys();
    ASSERT_EQ(keys.size(), 54);
    EXPECT_EQ(keys.at(0), QStringLiteral("DateTime"));
    EXPECT_EQ(keys.at(1), QStringLiteral("nviMode"));
    EXPECT_EQ(keys.at(6), QStringLiteral("nvoState"));
    EXPECT_EQ(keys.at(47), QStringLiteral("UCPTsetVmax"));
    EXPECT_EQ(keys.at(53), QStringLiteral("UCPTversion"));

    // Buttons 0 to 3 give the four snapshot sections when customer is false. With customer true
    // the section is "parameters" for both button 3 and button 0. The streamed button number names
    // the failing row.
    const struct
    {
        int button;
        bool customer;
        const char *section;
    } sections[] = {{0, false, "---VMAX---"},      {1, false, "---VMIN---"}, {2, false, "---REDUCED---"},
                    {3, false, "---EMERGENCY---"}, {3, true, "parameters"},  {0, true, "parameters"}};
    for (const auto &s : sections)
        EXPECT_EQ(ParameterFile::sectionName(s.button, s.customer), QLatin1String(s.section)) << s.button;
}

TEST(ParameterFile, DateTimeInTheUsersLanguage)
{
    // 8 May 2003 is a Thursday. The expected text is weekday, month name, day, year, " - " and a
    // 24-hour time with seconds. The month's short form comes from the locale, as "Dez." shows for
    // German.
    const QDateTime time(QDate(2003, 5, 8), QTime(6, 41, 33));
    EXPECT_EQ(ParameterFile::dateTimeText(time, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("Thursday, May 8 2003 - 06:41:33"));
    EXPECT_EQ(ParameterFile::dateTimeText(QDateTime(QDate(2024, 12, 24), QTime(18, 5, 0)),
                                          QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("Dienstag, Dez. 24 2024 - 18:05:00"));
}

TEST(ParameterFile, SectionsAreCreatedAppendedAndReplacedInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lab2_Floor3_Hood7_1_12.txt"));

    // First save: "DEVICE" first, then the snapshot section, keys in order.
    ASSERT_TRUE(
        ParameterFile::save(path, deviceOf("Hood7"), "---VMAX---", snapshotOf("first", "1,0")).saved());
    QStringList lines = fileLines(path);
    // This is one [DEVICE] header, 11 device keys, one section header and 54 snapshot keys, so 67
    // lines.
    ASSERT_EQ(lines.size(), 1 + 11 + 1 + 54);
    EXPECT_EQ(lines.at(0), QStringLiteral("[DEVICE]"));
    EXPECT_EQ(lines.at(1), QStringLiteral("Domain=Domain value"));
    EXPECT_EQ(lines.at(6), QStringLiteral("Name=Hood7"));
    EXPECT_EQ(lines.at(12), QStringLiteral("[---VMAX---]"));
    EXPECT_EQ(lines.at(13), QStringLiteral("DateTime=first"));
    EXPECT_EQ(lines.at(14), QStringLiteral("nviMode=1,0"));
    EXPECT_EQ(lines.last(), QStringLiteral("UCPTversion=UCPTversion:"));
    EXPECT_TRUE(ParameterFile::holdsSnapshot(path, "---VMAX---"));
    EXPECT_FALSE(ParameterFile::holdsSnapshot(path, "---VMIN---"));

    // Another button: its section goes to the end.
    ASSERT_TRUE(
        ParameterFile::save(path, deviceOf("Hood7"), "---VMIN---", snapshotOf("second", "0,1")).saved());
    lines = fileLines(path);
    // With two sections the file has 1 + 11 + 55 + 55 = 122 lines. [---VMAX---] sits at index 12
    // and its 54 keys at 13 to 66, so [---VMIN---] starts at 12 + 55 = 67.
    ASSERT_EQ(lines.size(), 1 + 11 + 2 * (1 + 54));
    EXPECT_EQ(lines.at(12), QStringLiteral("[---VMAX---]"));
    EXPECT_EQ(lines.at(67), QStringLiteral("[---VMIN---]"));
    EXPECT_EQ(lines.at(68), QStringLiteral("DateTime=second"));

    // The same button again: values and DateTime replaced where they stand; the device section too.
    ASSERT_TRUE(ParameterFile::save(path, deviceOf("Hood 7"), "---VMAX---", snapshotOf("third", "")).saved());
    const QStringList again = fileLines(path);
    // The same count proves that re-saving VMAX replaced its lines instead of appending a third
    // section.
    ASSERT_EQ(again.size(), lines.size());
    EXPECT_EQ(again.at(6), QStringLiteral("Name=Hood 7"));
    EXPECT_EQ(again.at(13), QStringLiteral("DateTime=third"));
    EXPECT_EQ(again.at(14), QStringLiteral("nviMode="));
    // Indices 15 to 66 are the 52 VMAX keys after DateTime and nviMode. They were saved with the
    // same values, so they must be unchanged in place, and VMIN from 67 on must be untouched.
    EXPECT_EQ(again.mid(15, 52), lines.mid(15, 52));
    EXPECT_EQ(again.mid(67), lines.mid(67));
    EXPECT_FALSE(ParameterFile::holdsSnapshot(path, "---VMAX---")) << "an empty nviMode is no snapshot";
    // Only the target file may remain. A leftover working or backup copy beside it would show up
    // in this listing.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList({QStringLiteral("Lab2_Floor3_Hood7_1_12.txt")}))
        << "nothing else is left beside the file";
}

TEST(ParameterFile, OtherLinesOfAFileAreKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file holds a comment line, CRLF line ends and a key the program does not know ("Room").
    // The save must keep all of them.
    file.write("; commissioned by A. Tech\r\n[DEVICE]\r\nName=old\r\nRoom=2.14\r\n");
    file.close();
    ASSERT_TRUE(ParameterFile::save(path, deviceOf("Hood7"), "---VMAX---", snapshotOf("now", "1")).saved());
    const QStringList lines = fileLines(path);
    ASSERT_GT(lines.size(), 3);
    EXPECT_EQ(lines.at(0), QStringLiteral("; commissioned by A. Tech\r"));
    // The rewritten Name line keeps the file's '\r' ending, as the untouched lines do.
    EXPECT_EQ(lines.at(2), QStringLiteral("Name=Hood7\r"));
    EXPECT_EQ(lines.at(3), QStringLiteral("Room=2.14\r"));
    EXPECT_EQ(ProfileFile::readString(path, "---VMAX---", "DateTime", QString()), QStringLiteral("now"));
}

TEST(ParameterFile, WithoutTheFolderNothingIsWrittenAndAFileThatCannotBeWrittenSaysWhy)
{
    QTemporaryDir dir;
    // The "Lab2" subfolder does not exist. The save must report NoFolder and must not create the
    // folder.
    const QString path = dir.filePath(QStringLiteral("Lab2/Lab2_Floor3_Hood7_1_12.txt"));
    EXPECT_EQ(ParameterFile::save(path, deviceOf("Hood7"), "---VMAX---", snapshotOf("now", "1")).outcome,
              ParameterFile::NoFolder);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Lab2"))));
    EXPECT_FALSE(ParameterFile::holdsSnapshot(path, "---VMAX---"));
    // An empty path also counts as having no folder.
    EXPECT_EQ(ParameterFile::save(QString(), deviceOf("Hood7"), "---VMAX---", snapshotOf("now", "1")).outcome,
              ParameterFile::NoFolder);

    // A device name that makes the file name longer than the file system takes.
    const QString tooLong = dir.filePath(QStringLiteral("Lab2_Floor3_") + QString(250, QLatin1Char('H')) +
                                         QStringLiteral("_1_12.txt"));
    const ParameterFile::SaveResult result =
        ParameterFile::save(tooLong, deviceOf("Hood7"), "---VMAX---", snapshotOf("now", "1"));
    EXPECT_EQ(result.outcome, ParameterFile::Failed);
    EXPECT_FALSE(result.reason.isEmpty());
    // Hidden is included so that a dot-named working copy left by the failed save would be found.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(ParameterFile, ARefusedValueIsPassedOverAndTheRestSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lab2_Floor3_Hood7_1_12.txt"));
    ParameterFile::KeyValues snapshot = snapshotOf("now", "1");
    ASSERT_GT(snapshot.size(), 2);
    snapshot[2].second = QStringLiteral("two\nlines"); // a raw text that would break the file's lines
    const ParameterFile::SaveResult result =
        ParameterFile::save(path, deviceOf("Hood7"), "---VMAX---", snapshot);
    EXPECT_TRUE(result.saved());
    // allKeys is false because one pair was skipped. The file then has 53 snapshot lines instead
    // of 54.
    EXPECT_FALSE(result.allKeys);
    EXPECT_EQ(fileLines(path).size(), 1 + 11 + 1 + 53);
}

// parameter_save_loop saves into one file over and over, each save with its own generation in every
// value, and prints the generation after each save. Killed at any moment, the file holds one whole save,
// and nothing of the killed save is left: no working copy in the temporary folder, and no copy beside
// the file once the next save has run.
TEST(ParameterFile, SavesKilledHalfWayLeaveTheEarlierFileWholeAndNothingBehind)
{
    QTemporaryDir dir;
    QTemporaryDir temporary;
    const QString path = dir.filePath(QStringLiteral("Lab2_Floor3_Hood7_1_12.txt"));
    // round % 3 cycles the kill through one, two and three completed saves over the 20 rounds.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        QProcess loop;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child gets a temporary folder of its own. That way, the emptiness check after the
        // kill sees only what the loop left there.
        environment.insert(QStringLiteral("TMPDIR"), temporary.path());
        loop.setProcessEnvironment(environment);
        loop.start(TempLnsRoot::binDir() + QStringLiteral("/parameter_save_loop"), {path});
        ASSERT_TRUE(loop.waitForStarted());
        QByteArray printed;
        // Killed after one to three saves: most of the loop's time goes into saves, so the kill lands in one.
        while (printed.count('\n') < 1 + round % 3 && loop.waitForReadyRead(10000))
            printed += loop.readAllStandardOutput();
        // At least one save must have finished, or there would be no file to check.
        ASSERT_GE(printed.count('\n'), 1) << "the loop saves";
        loop.kill();
        loop.waitForFinished();
        // This collects output printed between the last read and the kill.
        printed += loop.readAllStandardOutput();
        const QList<QByteArray> done = printed.trimmed().split('\n');
        const int last = done.last().toInt();

        const QStringList lines = fileLines(path);
        ASSERT_EQ(lines.size(), 1 + 11 + 1 + 54) << "whole";
        const QString generation = ProfileFile::readString(path, "---VMAX---", "DateTime", QString());
        // The loop writes every value as "g<n>", so mid(1) drops the "g" and leaves n.
        const int found = generation.mid(1).toInt();
        // Found may be last + 1 when the kill lands after a save finished but before its number
        // was printed.
        EXPECT_TRUE(found == last || found == last + 1) << found << " after " << last;
        // Every key line in both sections must carry the same generation. A file mixing two saves
        // would fail here. Section headers have no value and are skipped.
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1Char('[')))
                continue;
            EXPECT_TRUE(line.endsWith(QLatin1Char('=') + generation)) << line.toStdString();
        }
        EXPECT_TRUE(QDir(temporary.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            << "no working copy";
    }
    ASSERT_TRUE(ParameterFile::save(path, deviceOf("Hood7"), "---VMAX---", snapshotOf("after", "1")).saved());
    // A normal save after the killed ones must leave the file alone in its folder, with no copy
    // from a killed save beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("Lab2_Floor3_Hood7_1_12.txt")}));
}
