// The profile rules applied in memory: a sequence of writes into one ProfileText gives the bytes that the
// same writes give one by one through the file, whatever the file looked like before; and it reads what
// the file reads.
#include "platform/profile/ProfileText.h"
#include "platform/profile/ProfileFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Write
{
    const char *section;
    const char *key;
    const char *value;
};

// Writes of the kinds a snapshot save makes: replacements in place, new keys at the end of a section,
// new sections, names in other case, a value with blanks around it, and one that is refused.
const Write Writes[] = {
    {"DEVICE", "Name", "Hood7"},
    {"DEVICE", "NodeId", "12"},
    {"---VMAX---", "DateTime", "now"},
    {"---VMAX---", "nviMode", "1,0"},
    {"device", "NAME", "Hood 7"},
    {"---VMAX---", "nviMode", "  2,0  "},
    {"main", "unit", "1"},
    {"---VMIN---", "a", "x"},
    {"DEVICE", "bad\nkey", "refused"},
    {"---VMIN---", "b", "\"quoted\""},
    {"---VMAX---", "UCPTversion", ""},
    {"Other", "k", "v"},
};

const QByteArray Starts[] = {
    "",
    "[DEVICE]\nName=old\n",
    "[DEVICE]\r\nName=old\r\n; note\r\n\r\n[---VMAX---]\r\nnviMode=0\r\n",
    "no newline at the end",
    "[main]\runit=0\r[DEVICE]\rName=x",
    "\xEF\xBB\xBF[DEVICE]\nName=bom\n",
    "; only a comment\n",
    "[DEVICE]\nName=first\n[other]\n[DEVICE]\nNodeId=second section of that name\n",
    "junk\n[broken\n=x\n[---VMAX---]\nDateTime=then\n; closing comment\n\n",
};

} // namespace

TEST(ProfileText, WritesInMemoryGiveTheBytesOfWritesThroughTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("parameters.txt"));
    int start = 0;
    for (const QByteArray &before : Starts) {
        SCOPED_TRACE(start++);
        QFile::remove(file);
        if (!before.isEmpty()) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(before);
        }
        ProfileText text(before);
        for (const Write &write : Writes) {
            SCOPED_TRACE(write.key);
            const QString section = QString::fromUtf8(write.section);
            const QString key = QString::fromUtf8(write.key);
            const QString value = QString::fromUtf8(write.value);
            EXPECT_EQ(text.write(section, key, value), ProfileFile::writeString(file, section, key, value));
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            ASSERT_EQ(text.bytes(), in.readAll());
            EXPECT_EQ(text.read(section, key, QStringLiteral("none")),
                      ProfileFile::readString(file, section, key, QStringLiteral("none")));
        }
    }
}

TEST(ProfileText, LoadTellsAFileThatCannotBeReadFromOneThatIsNotThereYet)
{
    QTemporaryDir dir;
    const std::optional<ProfileText> fresh = ProfileFile::load(dir.filePath(QStringLiteral("new.ini")));
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->bytes().isEmpty());

    QString reason;
    EXPECT_FALSE(ProfileFile::load(dir.filePath(QStringLiteral("missing/new.ini")), &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("does not exist"))) << reason.toStdString();
    reason.clear();
    EXPECT_FALSE(ProfileFile::load(dir.path(), &reason)) << "a folder is no file";
    EXPECT_FALSE(reason.isEmpty());
}
