#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool failed(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

QString systemError(int code)
{
    return qt_error_string(code);
}

// The name a write's copy has while it is visible: hidden, with the writer's process id, so that a
// later write into the folder can tell the copy of a killed writer from one that is still being written.
const char *const kCopyPrefix = ".~atomic-";

QByteArray copyName(const QByteArray &folder)
{
    static quint64 counter = 0;
    return folder + '/' + kCopyPrefix + QByteArray::number(qint64(::getpid())) + '-' +
           QByteArray::number(++counter) + ".tmp";
}

// Removes the copies that writers which no longer run left in the folder (killed between making their
// copy visible and renaming it). A copy of a running process is left alone.
void sweepCopiesOfEndedWriters(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    static const QRegularExpression copy(QStringLiteral("^\\.~atomic-(\\d+)-\\d+\\.tmp$"));
    const qint64 self = ::getpid();
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, kCopyPrefix, std::strlen(kCopyPrefix)) != 0)
            continue;
        const QRegularExpressionMatch match = copy.match(QLatin1String(entry->d_name));
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qint64 writer = match.captured(1).toLongLong(&ok);
        if (!ok || writer == self || writer <= 0 || writer > std::numeric_limits<pid_t>::max())
            continue;
        if (::kill(pid_t(writer), 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

bool writeAll(int fd, const QByteArray &content)
{
    const char *data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Without /proc an unnamed file cannot be given a name.
bool unnamedFilesUsable()
{
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
}

} // namespace

bool AtomicFile::write(const QString &path, const QByteArray &content, QString *error)
{
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return failed(error, QStringLiteral("%1 is not a regular file").arg(path));
    // A link is followed: the file it names is replaced, the link stays.
    const QString finalPath =
        target.isSymLink() && target.exists() ? target.canonicalFilePath() : target.absoluteFilePath();
    const QByteArray file = QFile::encodeName(finalPath);
    const QByteArray folder = QFile::encodeName(QFileInfo(finalPath).absolutePath());

    struct stat existing = {};
    const bool replacing = ::stat(file.constData(), &existing) == 0;
    sweepCopiesOfEndedWriters(folder);

    // The content goes into a file without a name where the file system allows it, so a writer killed
    // before the end leaves nothing; otherwise into a hidden copy that a later write sweeps away.
    int fd = -1;
    QByteArray copy;
#ifdef O_TMPFILE
    if (unnamedFilesUsable())
        fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#endif
    const bool unnamed = fd >= 0;
    if (!unnamed) {
        copy = copyName(folder);
        fd = ::open(copy.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0)
            return failed(error, systemError(errno));
    }
    auto abandon = [&](int code) {
        ::close(fd);
        if (!copy.isEmpty())
            ::unlink(copy.constData());
        return failed(error, systemError(code));
    };
    // The new file keeps the permissions of the one it replaces.
    if (replacing)
        ::fchmod(fd, existing.st_mode & 07777);
    if (!writeAll(fd, content) || ::fsync(fd) != 0)
        return abandon(errno);

    if (unnamed) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        // A new file gets its name in one step; an existing one is replaced by renaming a named copy.
        if (!replacing &&
            ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, file.constData(), AT_SYMLINK_FOLLOW) == 0)
            return ::close(fd) == 0 || failed(error, systemError(errno));
        if (!replacing && errno != EEXIST)
            return abandon(errno);
        copy = copyName(folder);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, copy.constData(), AT_SYMLINK_FOLLOW) != 0) {
            copy.clear();
            return abandon(errno);
        }
    }
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(copy.constData());
        return failed(error, systemError(code));
    }
    if (::rename(copy.constData(), file.constData()) != 0) {
        const int code = errno;
        ::unlink(copy.constData());
        return failed(error, systemError(code));
    }
    return true;
}
