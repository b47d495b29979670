// Whole-file writes: the content replaces the file in one step, keeps its permissions and follows a
// link; a name the file system refuses fails with its reason; the copies writers that were killed left
// behind are swept away by the next write into the folder, those of running writers are not.
#include "platform/core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns the marker "<missing>" when the file cannot be opened, so a missing file fails a
// comparison with any expected content, empty content included.
QByteArray contentOf(const QString &path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

// Lists hidden and system entries too, sorted by name, so a leftover dot-named copy shows up and a
// compared list has a fixed order.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// An ASSERT in this void helper only leaves the helper; the calling test goes on after a failed
// open.
void put(const QString &path, const QByteArray &content)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
}

// A process id that no process has: one that ran and has been reaped.
qint64 endedProcessId()
{
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    // 0 tells the caller that no process could be started; the test asserts a positive id.
    if (!ended.waitForStarted())
        return 0;
    // QProcess reports an id only while the process runs, so it is read before waiting for the
    // end.
    const qint64 id = ended.processId();
    ended.waitForFinished();
    return id;
}

} // namespace

TEST(AtomicFile, ReplacesTheFileKeepingItsPermissionsAndFollowingALink)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lab2_Floor3_Hood7_1_12.txt"));
    ASSERT_TRUE(AtomicFile::write(path, "first\n"));
    EXPECT_EQ(contentOf(path), QByteArray("first\n"));
    // A mode set between the two writes must still be there after the second write has replaced
    // the file.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(AtomicFile::write(path, "second\n"));
    EXPECT_EQ(contentOf(path), QByteArray("second\n"));
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits of st_mode.
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(AtomicFile::write(link, "third\n"));
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays";
    EXPECT_EQ(contentOf(path), QByteArray("third\n"));
    // The exact list shows that no temporary copy was left beside the two names.
    EXPECT_EQ(entries(dir.path()),
              QStringList({QStringLiteral("Lab2_Floor3_Hood7_1_12.txt"), QStringLiteral("link.txt")}));
}

TEST(AtomicFile, ANameTooLongOrAFolderThatIsNotThereFailsWithTheReason)
{
    QTemporaryDir dir;
    const struct
    {
        const char *what;
        QString path;
    } cases[] = {
        {"name of 256 bytes", dir.filePath(QString(252, QLatin1Char('n')) + QStringLiteral(".txt"))},
        {"missing folder", dir.filePath(QStringLiteral("missing/file.txt"))},
        {"a folder", dir.path()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString reason;
        EXPECT_FALSE(AtomicFile::write(c.path, "content", &reason));
        EXPECT_FALSE(reason.isEmpty());
        // A failure must also leave no temporary copy in the folder; any names found are printed.
        EXPECT_TRUE(entries(dir.path()).isEmpty())
            << entries(dir.path()).join(QLatin1Char(' ')).toStdString();
    }
}

TEST(AtomicFile, CopiesOfEndedWritersAreSweptAndThoseOfRunningOnesKept)
{
    QTemporaryDir dir;
    const qint64 ended = endedProcessId();
    ASSERT_GT(ended, 0);
    // The writer's copy pattern with the id of the ended process stands for a writer that is gone;
    // the parent's id below belongs to a live process.
    const QString killed = QStringLiteral(".~atomic-%1-3.tmp").arg(ended);
    const QString running = QStringLiteral(".~atomic-%1-1.tmp").arg(qint64(::getppid()));
    const QString own = QStringLiteral(".~atomic-%1-999.tmp").arg(qint64(::getpid()));
    for (const QString &name : {killed, running, own, QStringLiteral(".~atomic-notes.tmp"),
                                QStringLiteral("Lab2_Floor3_Hood7_1_12.txt.ab12CD")})
        put(dir.filePath(name), "left behind");
    // A write into the folder is what starts the sweep; the target name is not among the planted
    // files.
    ASSERT_TRUE(AtomicFile::write(dir.filePath(QStringLiteral("zx01.ini")), "[main]\n"));
    const QStringList left = entries(dir.path());
    EXPECT_FALSE(left.contains(killed));
    EXPECT_TRUE(left.contains(running)) << "its writer still runs";
    EXPECT_TRUE(left.contains(own));
    EXPECT_TRUE(left.contains(QStringLiteral(".~atomic-notes.tmp"))) << "not a copy of a writer";
    EXPECT_TRUE(left.contains(QStringLiteral("Lab2_Floor3_Hood7_1_12.txt.ab12CD")));
}
