/*
 * Tests loading a ResourceSet from a folder that holds one .typ and one .fpt file. The cases are
 * the shipped controller set checked against its interface file, a table of malformed inputs that
 * must each throw ResourceFileError naming file, line and reason, missing files, and reuse of a
 * loaded set. Each case builds its files in a fresh TempLnsRoot. The reuse test sets file times
 * directly with utimensat, so it needs a POSIX system.
 */
#include "platform/catalog/ResourceSet.h"
#include "platform/catalog/ValueCodec.h"
#include "platform/xif/XifReader.h"
#include "tests/support/TempLnsRoot.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The shipped set inside the source tree, read in place rather than copied.
QString setFolder()
{
    return TempLnsRoot::sourceDir() +
           QStringLiteral("/resources/types/User/Vorivovi Kelm GmbH/Vorivovi Kelm GmbH");
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

const QByteArray Identity = "[ResourceSet]\nProgramIdKey = 9000B3500A040400\nScope = 3\n";
// A valid profile file, used wherever a case only breaks the type file.
const QByteArray GoodProfile = Identity + "[Profile 20010]\nName = Monitor\nMember = 1 nvoA UNVT_a out\n";

} // namespace

TEST(ResourceSet, ControllerSetDescribesEveryDeviceType)
{
    const ResourceSet set = ResourceSet::load(setFolder());
    EXPECT_EQ(set.programIdKey(), QStringLiteral("9000B3500A040400"));
    EXPECT_EQ(set.scope(), 3);
    ASSERT_TRUE(set.hasProfile(20010));
    EXPECT_FALSE(set.hasProfile(20011));
    const FunctionalProfile *monitor = set.profile(20010);
    EXPECT_EQ(monitor->name, QStringLiteral("Monitor"));
    EXPECT_EQ(monitor->members.size(), 16);
    EXPECT_EQ(monitor->cpTypes.size(), 37);

    // Every NV and CP type of the interface file is known, with the XIF's size and default.
    const XifDocument xif = XifReader::read(TempLnsRoot::sourceDir() + QStringLiteral("/resources/Zx01.xif"));
    // The codec reads its types from the set, and each NV's raw size must equal the size in the
    // XIF.
    const ValueCodec codec(&set);
    for (const XifNv &nv : xif.nvs) {
        SCOPED_TRACE(nv.name.toStdString());
        EXPECT_TRUE(codec.knowsType(nv.typeName));
        EXPECT_EQ(codec.rawSize(nv.typeName), nv.size);
    }
    for (const XifCp &cp : xif.cps) {
        SCOPED_TRACE(cp.name.toStdString());
        // CP names are looked up directly as type names in the set, and their default must also
        // match the XIF.
        EXPECT_TRUE(set.hasType(cp.name));
        EXPECT_EQ(codec.rawSize(cp.name), cp.size);
        EXPECT_EQ(codec.defaultValue(cp.name), cp.defaultValue);
    }
    EXPECT_TRUE(set.type(QStringLiteral("UCPTversion"))->readOnly);
}

TEST(ResourceSet, BadFilesNameFileLineAndReason)
{
    struct Case
    {
        const char *what;
        QByteArray typ;
        QByteArray fpt;
        const char *file;
        // 0 where the fault concerns the file as a whole, as with the missing identity section.
        int line;
        const char *reason;
    };
    // A valid two-byte unsigned type with step 0.01, 2 decimals and range 0.00 to 10.00; the cases
    // below vary one of these fields. For example, a single byte holds at most 255, so a maximum
    // of 300 does not fit.
    const QByteArray typeA = "[UNVT_a]\nField = unsigned 2 0.01 2 0.00 10.00\nDefault = 0.00\n";
    const Case cases[] = {
        {"no identity", typeA, GoodProfile, "Zx.typ", 0, "[ResourceSet]"},
        {"bad key", "[ResourceSet]\nProgramIdKey = 9000b3\nScope = 3\n", GoodProfile, "Zx.typ", 2,
         "16 upper-case"},
        {"bad scope", "[ResourceSet]\nProgramIdKey = 9000B3500A040400\nScope = 7\n", GoodProfile, "Zx.typ", 3,
         "scope"},
        {"entry before section", "Scope = 3\n", GoodProfile, "Zx.typ", 1, "outside a section"},
        {"no equals", Identity + "[UNVT_a]\nField\n", GoodProfile, "Zx.typ", 5, "Key = Value"},
        {"bad field kind", Identity + "[UNVT_a]\nField = float 2 1 0 0 1\nDefault = 0\n", GoodProfile,
         "Zx.typ", 5, "signed"},
        {"bad field size", Identity + "[UNVT_a]\nField = unsigned 3 1 0 0 1\nDefault = 0\n", GoodProfile,
         "Zx.typ", 5, "1, 2 or 4"},
        {"range too wide", Identity + "[UNVT_a]\nField = unsigned 1 1 0 0 300\nDefault = 0\n", GoodProfile,
         "Zx.typ", 5, "does not fit"},
        // Found by fuzzing: a step the decimals cannot show reads 0.1 as "0" and writes 0 back.
        {"steps finer than the decimals",
         Identity + "[UNVT_a]\nField = unsigned 2 .1 0 0 2000\nDefault = 68\n", GoodProfile, "Zx.typ", 5,
         "0 decimals cannot show steps of .1"},
        {"default out of range",
         Identity + "[UNVT_a]\nField = unsigned 2 0.01 2 0.00 10.00\nDefault = 12.00\n", GoodProfile,
         "Zx.typ", 6, "out of range"},
        {"not a finite number", Identity + "[UNVT_a]\nField = unsigned 1 1 0 nan 10\nDefault = 0\n",
         GoodProfile, "Zx.typ", 5, "\"nan\" is not a number"},
        // The fuzzing harness showed "1 1" as "111" with this separator, which no longer parses.
        {"separator of number characters",
         Identity + "[UNVT_a]\nField = unsigned 1 1 0 0 100\nField = unsigned 1 1 0 0 100\nSeparator = "
                    "1\nDefault = 513\n",
         GoodProfile, "Zx.typ", 7, "number character"},
        {"no default", Identity + "[UNVT_a]\nField = unsigned 2 1 0 0 10\n", GoodProfile, "Zx.typ", 4,
         "no Default"},
        {"bits and fields", Identity + "[UNVT_a]\nBits = 16\nField = unsigned 2 1 0 0 10\nDefault = 0\n",
         GoodProfile, "Zx.typ", 4, "either Bits or Field"},
        {"unknown key", Identity + "[UNVT_a]\nColour = red\n", GoodProfile, "Zx.typ", 5, "unknown key"},
        {"binary", Identity + QByteArray("[UNVT_a]\n\x01\x02\n", 12), GoodProfile, "Zx.typ", 5, "binary"},
        {"long line", Identity + "# " + QByteArray(1024 * 1024 - 100, 'x') + "\n", GoodProfile, "Zx.typ", 4,
         "too long"},
        {"profile identity differs", Identity + typeA,
         "[ResourceSet]\nProgramIdKey = 9000B3500A040400\nScope = 4\n", "Zx.fpt", 1, "differ"},
        {"member of unknown type", Identity + typeA,
         Identity + "[Profile 20010]\nName = M\nMember = 1 nvoX UNVT_b out\n", "Zx.fpt", 6, "not defined"},
        {"bad member", Identity + typeA,
         Identity + "[Profile 20010]\nName = M\nMember = 1 nvoA UNVT_a sideways\n", "Zx.fpt", 6, "Member ="},
        {"profile without name", Identity + typeA, Identity + "[Profile 20010]\n", "Zx.fpt", 4, "no Name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh root per case, so the files of one case never reach the next.
        TempLnsRoot root;
        writeFile(root.file(QStringLiteral("Zx.typ")), c.typ);
        writeFile(root.file(QStringLiteral("Zx.fpt")), c.fpt);
        try {
            ResourceSet::load(root.path());
            // Reached only when load did not throw, which fails the case.
            ADD_FAILURE() << "accepted";
        } catch (const ResourceFileError &e) {
            // Compared by its ending, because the error carries the full path.
            EXPECT_TRUE(e.file().endsWith(QLatin1String(c.file))) << qPrintable(e.message());
            EXPECT_EQ(e.line(), c.line) << qPrintable(e.message());
            EXPECT_TRUE(e.reason().contains(QLatin1String(c.reason))) << qPrintable(e.message());
        }
    }
}

TEST(ResourceSet, MissingFiles)
{
    TempLnsRoot root;
    // A folder that does not exist throws as well.
    EXPECT_THROW(ResourceSet::load(root.file(QStringLiteral("none"))), ResourceFileError);
    EXPECT_THROW(ResourceSet::load(root.path()), ResourceFileError); // no type file
    // The identity alone makes a type file with no types, which still loads once a profile file is
    // present.
    writeFile(root.file(QStringLiteral("Zx.TYP")), Identity);
    EXPECT_THROW(ResourceSet::load(root.path()), ResourceFileError); // no profile file
    writeFile(root.file(QStringLiteral("zx.FPT")), Identity);
    EXPECT_NO_THROW(ResourceSet::load(root.path())); // extensions and base names in any case
}

namespace {
// Dates a file's or folder's last change back to a moment (seconds since the epoch), as if it had rested.
void age(const QString &path, qint64 moment)
{
    // Access and modification times are both set to the moment, with zero nanoseconds.
    const timespec when{static_cast<time_t>(moment), 0};
    const timespec times[2] = {when, when};
    // AT_FDCWD resolves a relative path against the working directory, and flags of 0 follow a
    // symbolic link.
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}
} // namespace

TEST(ResourceSet, ALoadedSetIsReusedWhileItsFilesRestAndReadAgainWhenOneChanges)
{
    TempLnsRoot root;
    const QString folder = root.file(QStringLiteral("set"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString typ = folder + QStringLiteral("/Zx.typ");
    const QString fpt = folder + QStringLiteral("/Zx.fpt");
    writeFile(typ, Identity + "[UNVT_a]\nField = unsigned 2 0.01 2 0.00 10.00\nDefault = 0.00\n");
    writeFile(fpt, GoodProfile);
    const qint64 aMinuteAgo = QDateTime::currentSecsSinceEpoch() - 60;
    // The folder is aged as well as both files, so none of the three counts as just changed when
    // the first load keeps the set.
    for (const QString &path : {typ, fpt, folder})
        age(path, aMinuteAgo);
    const ResourceSet first = ResourceSet::loadTypeFile(typ);
    ASSERT_EQ(first.type(QStringLiteral("UNVT_a"))->defaultText, QStringLiteral("0.00"));

    // Unchanged stamps: the set comes back without the files being read (bytes changed behind an
    // unchanged stamp would go unnoticed, which is why files changed moments ago are not kept).
    const QByteArray same = Identity + "[UNVT_a]\nField = unsigned 2 0.01 2 0.00 10.00\nDefault = 5.00\n";
    // Default 5.00 is as long as 0.00, so after the date is set back again the size and stamp
    // equal the old ones and only the bytes differ.
    writeFile(typ, same);
    age(typ, aMinuteAgo);
    EXPECT_EQ(ResourceSet::loadTypeFile(typ).type(QStringLiteral("UNVT_a"))->defaultText,
              QStringLiteral("0.00"))
        << "kept";

    // A change the stamp shows: read again.
    writeFile(typ, same);
    EXPECT_EQ(ResourceSet::loadTypeFile(typ).type(QStringLiteral("UNVT_a"))->defaultText,
              QStringLiteral("5.00"));
    // A broken file throws instead of handing back the set kept earlier.
    writeFile(typ, QByteArray("[broken"));
    EXPECT_THROW(ResourceSet::loadTypeFile(typ), ResourceFileError);
}
