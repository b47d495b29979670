/*
 * Checks the binary XFB form of a parsed XIF document: writing then reading gives an equal
 * document, the XFB path is derived from the XIF path, and damaged files are refused with an
 * XifError whose reason names the failed check. Each test writes into a temporary root and reads
 * the sample XIF from the sources.
 */
#include "platform/xif/XfbFile.h"
#include "platform/xif/XifReader.h"
#include "tests/support/TempLnsRoot.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// EXPECT, not ASSERT, since ASSERT only works in void functions; a failed open gives an empty
// array.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// ASSERT fits here because the helper returns void; it ends only this helper, not the test.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

TEST(XfbFile, RoundTripKeepsTheWholeDocument)
{
    TempLnsRoot root;
    const XifDocument doc = XifReader::read(TempLnsRoot::sourceDir() + QStringLiteral("/resources/Zx01.xif"));
    const QString path = root.file(QStringLiteral("Zx01.XFB"));
    XfbFile::write(doc, path);
    const XifDocument back = XfbFile::read(path);
    EXPECT_TRUE(back == doc);
    EXPECT_EQ(back.cpByKey(0x10000024u)->defaultValue, doc.cpByKey(0x10000024u)->defaultValue);
}

TEST(XfbFile, PathReplacesTheLastThreeCharacters)
{
    // Extension case does not matter; the result always ends in upper-case XFB.
    EXPECT_EQ(XfbFile::pathFor(QStringLiteral("/a/b/Zx01.xif")), QStringLiteral("/a/b/Zx01.XFB"));
    EXPECT_EQ(XfbFile::pathFor(QStringLiteral("/a/b/Zx01.XIF")), QStringLiteral("/a/b/Zx01.XFB"));
}

TEST(XfbFile, DamagedFilesAreRejected)
{
    TempLnsRoot root;
    const XifDocument doc = XifReader::read(TempLnsRoot::sourceDir() + QStringLiteral("/resources/Zx01.xif"));
    const QString good = root.file(QStringLiteral("good.XFB"));
    XfbFile::write(doc, good);
    const QByteArray data = readAll(good);
    ASSERT_GT(data.size(), 5);

    struct Case
    {
        const char *what;
        QByteArray content;
        const char *reason;
    };
    // flipped changes one bit mid-file and badCrc the last byte, both expected to fail the
    // checksum; version puts 9 in byte 5, and the reason must say version 9.
    QByteArray flipped = data;
    flipped[data.size() / 2] = char(flipped[data.size() / 2] ^ 0x10);
    QByteArray badCrc = data;
    badCrc[data.size() - 1] = char(badCrc[data.size() - 1] ^ 0x01);
    QByteArray version = data;
    version[5] = 9;
    const Case cases[] = {
        {"empty", QByteArray(), "magic"},
        {"bad magic", QByteArray("ZXFA") + data.mid(4), "magic"},
        {"a XIF", readAll(TempLnsRoot::sourceDir() + QStringLiteral("/resources/Zx01.xif")), "magic"},
        {"version", version, "version 9"},
        {"payload flipped", flipped, "checksum"},
        {"checksum flipped", badCrc, "checksum"},
        {"truncated", data.left(data.size() - 7), "truncated"},
        {"header only", data.left(10), "magic"},
        {"trailing data", data + "x", "trailing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = root.file(QStringLiteral("bad.XFB"));
        writeAll(path, c.content);
        // Every case must throw; a read that returns counts as a failure.
        try {
            XfbFile::read(path);
            ADD_FAILURE() << "accepted";
        } catch (const XifError &e) {
            EXPECT_TRUE(e.reason().contains(QLatin1String(c.reason))) << qPrintable(e.message());
        }
    }
    // A missing file also throws XifError.
    EXPECT_THROW(XfbFile::read(root.file(QStringLiteral("none.XFB"))), XifError);
}
