/*
 * Runs the XIF32BIN converter as a separate process and checks its contract: it writes the XFB
 * beside the XIF or at a given path, and reports bad input with file, line and reason. The exit
 * code is 1 for an unreadable or malformed XIF, 2 for usage errors and for an output that is the
 * input, and 3 for a failed write. Each test works in a temporary root. The output is checked by
 * reading it back through XfbFile and comparing it with XifReader or with the input's bytes.
 */
#include "platform/xif/XfbFile.h"
#include "platform/xif/XifReader.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempLnsRoot.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

ToolRun runXif32Bin(const QStringList &args)
{
    return ToolRun::run(QStringLiteral("XIF32BIN"), args);
}

// A file that cannot be opened gives an empty array.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Xif32Bin, WritesTheXfbBesideTheXif)
{
    TempLnsRoot root;
    const QString xif = root.file(QStringLiteral("Zx01.xif"));
    ASSERT_TRUE(QFile::copy(TempLnsRoot::sourceDir() + QStringLiteral("/resources/Zx01.xif"), xif));
    const ToolRun r = runXif32Bin({xif});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    const QString xfb = root.file(QStringLiteral("Zx01.XFB"));
    ASSERT_TRUE(QFile::exists(xfb));
    // The written XFB must read back as the document parsed from the copied XIF.
    EXPECT_TRUE(XfbFile::read(xfb) == XifReader::read(xif));
}

TEST(Xif32Bin, WritesTheXfbWhereAsked)
{
    TempLnsRoot root;
    const QString xfb = root.file(QStringLiteral("out.XFB"));
    const ToolRun r = runXif32Bin({TempLnsRoot::sourceDir() + QStringLiteral("/resources/Zx01.xif"), xfb});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    EXPECT_EQ(XfbFile::read(xfb).programId, QStringLiteral("9000B3500A040440"));
}

TEST(Xif32Bin, BadXifReportsFileLineAndReason)
{
    TempLnsRoot root;
    const QString xif = root.file(QStringLiteral("bad.xif"));
    QFile f(xif);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("File: bad.xif, XIF Version 4.402\nc\nc\n90:00:ZZ:50:0A:04:04:40\n");
    f.close();
    const ToolRun r = runXif32Bin({xif});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errText().startsWith(xif + QStringLiteral(":4: "))) << qPrintable(r.errText());
    EXPECT_FALSE(QFile::exists(root.file(QStringLiteral("bad.XFB"))));

    const ToolRun missing = runXif32Bin({root.file(QStringLiteral("none.xif"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.errText().contains(QStringLiteral(":0: cannot open")))
        << qPrintable(missing.errText());
}

TEST(Xif32Bin, UsageErrorsExitWithTwo)
{
    EXPECT_EQ(runXif32Bin({}).exitCode, 2);
    // No argument, three arguments and an empty path are all usage errors with exit code 2.
    EXPECT_EQ(runXif32Bin({QStringLiteral("a.xif"), QStringLiteral("b"), QStringLiteral("c")}).exitCode, 2);
    const ToolRun r = runXif32Bin({QString()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.errText().contains(QStringLiteral("usage")));
}

TEST(Xif32Bin, OutputThatIsTheInputIsRefused)
{
    TempLnsRoot root;
    ASSERT_TRUE(QDir().mkpath(root.file(QStringLiteral("sub"))));
    const QString xif = root.file(QStringLiteral("Zx01.xif"));
    ASSERT_TRUE(QFile::copy(TempLnsRoot::sourceDir() + QStringLiteral("/resources/Zx01.xif"), xif));
    const QByteArray original = contentOf(xif);
    // Ways to name the input as output: the same path, a path through sub/.., a symbolic link, a
    // hard link, and Named.XFB alone, whose default output is itself.
    ASSERT_TRUE(QFile::link(xif, root.file(QStringLiteral("symbolic.xfb"))));
    ASSERT_EQ(::link(QFile::encodeName(xif).constData(),
                     QFile::encodeName(root.file(QStringLiteral("hard.xfb"))).constData()),
              0);
    const QString named = root.file(QStringLiteral("Named.XFB")); // its default output is itself
    ASSERT_TRUE(QFile::copy(xif, named));

    const QStringList cases[] = {
        {xif, xif},
        {xif, root.file(QStringLiteral("sub/../Zx01.xif"))},
        {xif, root.file(QStringLiteral("symbolic.xfb"))},
        {xif, root.file(QStringLiteral("hard.xfb"))},
        {named},
    };
    for (const QStringList &args : cases) {
        const ToolRun r = runXif32Bin(args);
        EXPECT_EQ(r.exitCode, 2) << qPrintable(args.join(QLatin1Char(' ')));
        EXPECT_TRUE(r.errText().contains(QStringLiteral("is the input file"))) << qPrintable(r.errText());
        // After each refusal the first argument must still hold the original bytes; Named.XFB is a
        // copy, so it compares equal too.
        EXPECT_EQ(contentOf(args.first()), original) << qPrintable(args.join(QLatin1Char(' ')));
    }
}

TEST(Xif32Bin, FailedWriteExitsNonZeroAndLeavesNoFile)
{
    TempLnsRoot root;
    const QString xif = TempLnsRoot::sourceDir() + QStringLiteral("/resources/Zx01.xif");
    const QString xfb = root.file(QStringLiteral("out.XFB"));
    {
        // The converter inherits a file size limit smaller than the XFB: its write fails as on a
        // full disk.
        const FileSizeLimit limit(512);
        const ToolRun r = runXif32Bin({xif, xfb});
        // Exit 3 marks a failed write, apart from the 1 and 2 of bad input and usage.
        EXPECT_EQ(r.exitCode, 3) << qPrintable(r.outText());
        EXPECT_TRUE(r.errText().contains(QStringLiteral("cannot write"))) << qPrintable(r.errText());
    }
    EXPECT_FALSE(QFile::exists(xfb));
    // No partial or temporary file is left behind, hidden ones included.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // A folder in the place of the output is not replaced.
    ASSERT_TRUE(QDir().mkpath(xfb));
    // A folder at the output path also gives exit 3, and the folder stays in place.
    EXPECT_EQ(runXif32Bin({xif, xfb}).exitCode, 3);
    EXPECT_TRUE(QFileInfo(xfb).isDir());
}
