/*
 * Checks ProfileFile's reading and writing of section, key and value text against a real file in a
 * temporary folder. Reads must match names without regard to case and surrounding blanks, strip
 * matching quotes, take the first match, cut the result to the buffer size and give the default
 * when nothing is found. Writes must replace a key in place and add new keys and sections at set
 * points. They must also keep every other byte and the file's line endings, refuse input that
 * would change the structure, and leave the old file untouched when they fail. The fixture gives
 * each test its own folder and file, with helpers that put raw bytes, read them back and read one
 * key with the default "DEF".
 */
#include "platform/profile/ProfileFile.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

class ProfileFileTest : public ::testing::Test
{
protected:
    // Must stay declared before file: members are built in declaration order, and file's
    // initializer calls dir.filePath.
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("zx01.ini"));

    void put(const QByteArray &content)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    // Gives "<missing>" when there is no file, the same marker WriteCase uses for a file that does
    // not exist.
    QByteArray content() const
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }
    // With the default buffer size of 255 a result holds at most 254 characters.
    QString read(const char *section, const char *key, int bufferSize = 255) const
    {
        return ProfileFile::readString(file, QLatin1String(section), QLatin1String(key),
                                       QStringLiteral("DEF"), bufferSize);
    }
};

// A file with the usual shape and the kinds of lines a hand-edited file collects.
const QByteArray Sample = "; settings of the plug-in\n"
                          "[main]\n"
                          "unit=1\n"
                          "  Spaced Key  =  spaced value  \n"
                          "quoted=\"  in quotes  \"\n"
                          "single='x'\n"
                          "half=\"open\n"
                          "mixed=\"mixed'\n"
                          "garbage line without equals\n"
                          "[broken section\n"
                          "after=still main\n"
                          "=no key\n"
                          "\n"
                          "[Diagramm]\n"
                          "Interval=500\n"
                          "empty=\n"
                          ";comment=not a key\n"
                          "[main]\n"
                          "unit=second main ignored\n"
                          "late=from second main\n";

struct ReadCase
{
    const char *section;
    const char *key;
    QString expected;
};

TEST_F(ProfileFileTest, ReadRules)
{
    put(Sample);
    // "[broken section" lacks its closing bracket and is no header, so "after" still belongs to
    // main. "=no key" and the line without '=' add no key, and a line starting with ';' is a
    // comment. For unit the first [main] wins, while late is found in the second.
    const std::vector<ReadCase> cases = {
        {"main", "unit", QStringLiteral("1")},
        {"MAIN", "UNIT", QStringLiteral("1")},                  // names without regard to case
        {"main", "spaced key", QStringLiteral("spaced value")}, // key and value trimmed
        {" main ", " unit ", QStringLiteral("1")},              // so are the names asked for
        {"main", "quoted", QStringLiteral("  in quotes  ")},    // quotes removed, inside kept
        {"main", "single", QStringLiteral("x")},                //
        {"main", "half", QStringLiteral("\"open")},             // one quote is text
        {"main", "mixed", QStringLiteral("\"mixed'")},          // so are two that do not match
        {"main", "after", QStringLiteral("still main")},        // readable after malformed lines
        {"main", "garbage line without equals", QStringLiteral("DEF")},
        {"main", "late", QStringLiteral("from second main")}, // a repeated section is searched too
        {"diagramm", "interval", QStringLiteral("500")},
        {"diagramm", "empty", QString()}, // present but empty: not the default
        {"diagramm", ";comment", QStringLiteral("DEF")},
        {"diagramm", "unit", QStringLiteral("DEF")}, // missing key
        {"other", "unit", QStringLiteral("DEF")},    // missing section
        {"broken section", "after", QStringLiteral("DEF")},
        {"main", "", QStringLiteral("DEF")},
    };
    for (const ReadCase &c : cases) {
        // The trace names section/key, so a failing case can be told apart inside the loop.
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(read(c.section, c.key), c.expected);
    }
}

TEST_F(ProfileFileTest, MissingFileGivesTheDefault)
{
    EXPECT_EQ(read("main", "unit"), QStringLiteral("DEF"));
    // A path in a folder that does not exist reads like a missing file and gives the default, here
    // "0".
    EXPECT_EQ(ProfileFile::readString(dir.filePath(QStringLiteral("no/such/file.ini")),
                                      QStringLiteral("main"), QStringLiteral("unit"), QStringLiteral("0")),
              QStringLiteral("0"));
}

TEST_F(ProfileFileTest, ReadsFitTheBuffer)
{
    const QByteArray long300(300, 'a');
    put("[main]\nlong=" + long300 + "\nshort=abc\n");
    EXPECT_EQ(read("main", "long").size(), 254); // buffer of 255 with its terminating zero
    EXPECT_EQ(read("main", "long", 301), QString::fromLatin1(long300));
    // Worked cut: a buffer of 3 holds two characters and the terminating zero, so "abc" reads
    // "ab"; a buffer of 1 or 0 leaves nothing.
    EXPECT_EQ(read("main", "short", 3), QStringLiteral("ab"));
    EXPECT_EQ(read("main", "short", 1), QString());
    EXPECT_EQ(read("main", "short", 0), QString());
    EXPECT_EQ(read("main", "missing", 2), QStringLiteral("D")); // the default is cut the same way
}

TEST_F(ProfileFileTest, BinaryJunkNeverBreaksTheReader)
{
    QByteArray junk;
    // 7919 is odd, so every 256 consecutive values of i give each byte value once: the junk holds
    // zero bytes, CR, LF, '[' and '=' around the real section.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 7919) % 256));
    // The real section sits between two junk blocks, with CRLF endings, and must still be found.
    put(junk + "\r\n[main]\r\nunit=2\r\n" + junk);
    EXPECT_EQ(read("main", "unit"), QStringLiteral("2"));
}

struct WriteCase
{
    const char *what;
    QByteArray before; // "<missing>" for no file
    const char *section;
    const char *key;
    const char *value;
    QByteArray after;
};

TEST_F(ProfileFileTest, WriteRules)
{
    // Worked insertion: in "[main]\na=1\n; trailing comment\n\n[other]..." the new c=3 goes right
    // after a=1, before the comment and the blank line. A replaced key keeps the file's spelling
    // "Unit" but loses the blanks around '='. Added lines take CR LF when the file uses it.
    const std::vector<WriteCase> cases = {
        {"new file", "<missing>", "main", "unit", "1", "[main]\nunit=1\n"},
        {"replace in place, other lines kept byte for byte",
         "; c\n[main]\n  x = 1 ;odd\nUnit = 0\ny=2\n[other]\nunit=9\n", "MAIN", "unit", "2",
         "; c\n[main]\n  x = 1 ;odd\nUnit=2\ny=2\n[other]\nunit=9\n"},
        {"new key after the last key line of its section",
         "[main]\na=1\n; trailing comment\n\n[other]\nb=2\n", "main", "c", "3",
         "[main]\na=1\nc=3\n; trailing comment\n\n[other]\nb=2\n"},
        {"new key in a section without keys", "[main]\n[other]\nb=2\n", "main", "c", "3",
         "[main]\nc=3\n[other]\nb=2\n"},
        {"new section at the end", "[main]\na=1\n", "diagramm", "Interval", "500",
         "[main]\na=1\n[diagramm]\nInterval=500\n"},
        {"last line without ending", "[main]\na=1", "main", "b", "2", "[main]\na=1\nb=2\n"},
        {"new section after a last line without ending", "[main]\na=1", "x", "b", "2",
         "[main]\na=1\n[x]\nb=2\n"},
        {"CRLF file keeps CRLF", "[main]\r\na=1\r\n", "main", "a", "5", "[main]\r\na=5\r\n"},
        {"CRLF for added lines", "[main]\r\na=1\r\n", "new", "k", "v", "[main]\r\na=1\r\n[new]\r\nk=v\r\n"},
        {"CRLF file whose last line has no ending stays CRLF", "[main]\r\na=1", "main", "b", "2",
         "[main]\r\na=1\r\nb=2\r\n"},
        {"a key in the second section of one name is replaced there",
         "[main]\na=1\n[other]\nb=2\n[main]\nk=1\n", "main", "k", "2",
         "[main]\na=1\n[other]\nb=2\n[main]\nk=2\n"},
        {"a new key goes into the first of two sections of one name",
         "[main]\na=1\n[other]\nb=2\n[Main]\nk=1\n", "MAIN", "c", "3",
         "[main]\na=1\nc=3\n[other]\nb=2\n[Main]\nk=1\n"},
        {"a key in both sections of one name is replaced in the first", "[main]\nk=1\n[main]\nk=2\n", "main",
         "k", "3", "[main]\nk=3\n[main]\nk=2\n"},
        {"empty file", "", "main", "unit", "0", "[main]\nunit=0\n"},
        {"repeated key: the first is replaced", "[main]\nk=1\nk=2\n", "main", "k", "3", "[main]\nk=3\nk=2\n"},
        {"empty value", "[main]\nk=1\n", "main", "k", "", "[main]\nk=\n"},
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from its own file, so nothing from the previous case can leak in.
        QFile::remove(file);
        // The "<missing>" marker means the case starts with no file at all.
        if (c.before != "<missing>")
            put(c.before);
        EXPECT_TRUE(ProfileFile::writeString(file, QLatin1String(c.section), QLatin1String(c.key),
                                             QLatin1String(c.value)));
        EXPECT_EQ(content(), c.after);
        // Every write must read back as the value written, the empty value included.
        EXPECT_EQ(read(c.section, c.key), QLatin1String(c.value));
    }
}

TEST_F(ProfileFileTest, LoneCarriageReturnEndsALine)
{
    // A CRLF file cut by one byte, an old file with CR endings, a file of one CR: what is written
    // reads back, and the key before it keeps its value.
    struct Case
    {
        const char *what;
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"CRLF cut by one byte", "[main]\r\nunit=1\r", "[main]\r\nunit=1\r[Other]\r\nk=v\r\n"},
        {"CR endings", "[main]\runit=1\r", "[main]\runit=1\r[Other]\rk=v\r"},
        {"one CR", "\r", "\r[Other]\rk=v\r"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        put(c.before);
        // Only cases with a unit key are checked before the write; "one CR" has none and reads the
        // default.
        if (c.before.contains("unit")) {
            EXPECT_EQ(read("main", "unit"), QStringLiteral("1"));
        }
        EXPECT_TRUE(ProfileFile::writeString(file, QStringLiteral("Other"), QStringLiteral("k"),
                                             QStringLiteral("v")));
        EXPECT_EQ(content(), c.after);
        EXPECT_EQ(read("Other", "k"), QStringLiteral("v"));
        EXPECT_EQ(read("main", "unit"),
                  c.before.contains("unit") ? QStringLiteral("1") : QStringLiteral("DEF"));
    }
}

TEST_F(ProfileFileTest, WriteThatDoesNotFitOnTheDiskLeavesTheOldFile)
{
    put("[main]\nunit=0\n");
    {
        // A file size limit fails the write the way a full disk does, once the data reaches the disk.
        const FileSizeLimit limit(64);
        EXPECT_FALSE(ProfileFile::writeString(file, QStringLiteral("main"), QStringLiteral("long"),
                                              QString(200, QLatin1Char('x'))));
    }
    EXPECT_EQ(content(), QByteArray("[main]\nunit=0\n"));
    // Only the original file remains, so the failed write left no temporary copy beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("zx01.ini")});
}

TEST_F(ProfileFileTest, WriteKeepsMalformedLines)
{
    // A line without '=', an unclosed header, bytes that are not valid UTF-8 and a key-less line
    // must all come through the rewrite unchanged.
    const QByteArray before = "junk\n[broken\n\xff\xfe raw\n[main]\nunit=0\n=x\n";
    put(before);
    ASSERT_TRUE(
        ProfileFile::writeString(file, QStringLiteral("main"), QStringLiteral("unit"), QStringLiteral("2")));
    EXPECT_EQ(content(), QByteArray("junk\n[broken\n\xff\xfe raw\n[main]\nunit=2\n=x\n"));
}

TEST_F(ProfileFileTest, MissingFolderIsNotCreated)
{
    const QString inMissing = dir.filePath(QStringLiteral("missing/zx01.ini"));
    EXPECT_FALSE(ProfileFile::writeString(inMissing, QStringLiteral("main"), QStringLiteral("unit"),
                                          QStringLiteral("1")));
    // The write fails instead of making the folder.
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("missing"))).exists());
}

TEST_F(ProfileFileTest, StructureChangingInputIsRefused)
{
    put("[main]\nunit=0\n");
    // Each input would change the file's structure if written: a value whose line break starts a
    // new section, a section name ending in CR LF, a key holding '=', a key that looks like a
    // header or a comment, an empty key or an empty section.
    const struct
    {
        QString section, key, value;
    } cases[] = {
        {QStringLiteral("main"), QStringLiteral("unit"), QStringLiteral("1\n[evil]\nx=1")},
        {QStringLiteral("main\r\n"), QStringLiteral("unit"), QStringLiteral("1")},
        {QStringLiteral("main"), QStringLiteral("a=b"), QStringLiteral("1")},
        {QStringLiteral("main"), QStringLiteral("[x]"), QStringLiteral("1")},
        {QStringLiteral("main"), QStringLiteral(";c"), QStringLiteral("1")},
        {QStringLiteral("main"), QString(), QStringLiteral("1")},
        {QString(), QStringLiteral("unit"), QStringLiteral("1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.section.toStdString() + "/" + c.key.toStdString());
        EXPECT_FALSE(ProfileFile::writeString(file, c.section, c.key, c.value));
        // After each refusal the file must still hold exactly the bytes put at the start.
        EXPECT_EQ(content(), QByteArray("[main]\nunit=0\n"));
    }
}

TEST_F(ProfileFileTest, RewriteReplacesTheFileAtomically)
{
    put("[main]\nunit=0\n");
    QFile reader(file);
    // Opened before the write and read only after it, so the read shows what a reader that was
    // already open sees.
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    struct stat before
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &before), 0);

    ASSERT_TRUE(
        ProfileFile::writeString(file, QStringLiteral("main"), QStringLiteral("unit"), QStringLiteral("1")));

    // The new content is a new file renamed over the old one: a reader that had the old one open still
    // sees it whole, and no sibling file is left behind.
    struct stat after
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(reader.readAll(), QByteArray("[main]\nunit=0\n"));
    EXPECT_EQ(content(), QByteArray("[main]\nunit=1\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("zx01.ini")});
}

TEST_F(ProfileFileTest, FolderInThePlaceOfTheFile)
{
    // Nothing can be written or read there; both fail quietly.
    const QString blocked = dir.filePath(QStringLiteral("blocked.ini"));
    // mkpath makes a folder at the very path the file would take.
    ASSERT_TRUE(QDir().mkpath(blocked));
    EXPECT_FALSE(ProfileFile::writeString(blocked, QStringLiteral("main"), QStringLiteral("unit"),
                                          QStringLiteral("1")));
    // The failed write leaves the folder in place.
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_EQ(
        ProfileFile::readString(blocked, QStringLiteral("main"), QStringLiteral("unit"), QStringLiteral("0")),
        QStringLiteral("0"));
}

TEST_F(ProfileFileTest, Utf8NamesAndValues)
{
    ASSERT_TRUE(ProfileFile::writeString(file, QStringLiteral("Größe"), QStringLiteral("Einheit"),
                                         QStringLiteral("m³/h")));
    // Section names match without regard to case beyond ASCII: Ö matches ö.
    EXPECT_EQ(ProfileFile::readString(file, QStringLiteral("GRÖßE"), QStringLiteral("einheit"), QString()),
              QStringLiteral("m³/h"));
    put("\xEF\xBB\xBF[main]\nunit=2\n"); // a byte order mark before the first section
    EXPECT_EQ(read("main", "unit"), QStringLiteral("2"));
    // Found by fuzzing: a key that starts with U+FEFF was written but could not be read back.
    ASSERT_TRUE(ProfileFile::writeString(file, QStringLiteral("main"), QStringLiteral("\uFEFFkey"),
                                         QStringLiteral("bom")));
    EXPECT_EQ(ProfileFile::readString(file, QStringLiteral("main"), QStringLiteral("\uFEFFkey"), QString()),
              QStringLiteral("bom"));
    // The U+FEFF at the start of the name is kept, so the plain "key" is a different key and is
    // not found.
    EXPECT_EQ(read("main", "key"), QStringLiteral("DEF")) << "another key";
    // The key that was there before the write, in the file that starts with a byte order mark,
    // keeps its value.
    EXPECT_EQ(read("main", "unit"), QStringLiteral("2"));
}

} // namespace
