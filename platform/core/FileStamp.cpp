#include "FileStamp.h"

#include <QDateTime>
#include <QFile>
#include <sys/stat.h>

FileStamp FileStamp::of(const QString &path)
{
    FileStamp stamp;
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.seconds = info.st_mtim.tv_sec;
    stamp.nanoseconds = info.st_mtim.tv_nsec;
    return stamp;
}

void SourceFiles::add(const QString &path)
{
    for (const auto &file : std::as_const(m_files)) {
        if (file.first == path)
            return;
    }
    m_files.append({path, FileStamp::of(path)});
}

bool SourceFiles::unchanged() const
{
    for (const auto &[path, stamp] : m_files) {
        if (!(FileStamp::of(path) == stamp))
            return false;
    }
    return true;
}

bool SourceFiles::settled() const
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const auto &file : m_files) {
        if (file.second.racy(now))
            return false;
    }
    return true;
}
