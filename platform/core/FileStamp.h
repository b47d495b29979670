#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

// What identifies a file's content without reading it: device, inode, size and change time. A file
// written again, replaced or renamed over gets another stamp; a missing file has a stamp of its own.
// Work derived from files is kept while their stamps stay the same.
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1; // -1: the file does not exist
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
    bool operator==(const FileStamp &) const = default;

    static FileStamp of(const QString &path);

    // A stamp taken within this many seconds of the file's last change can also belong to a different
    // content written in the same tick of the file system's clock: work derived from such a file is done
    // again next time rather than kept. An empty or missing file has one content only.
    static constexpr qint64 RacySeconds = 2;
    bool racy(qint64 nowSeconds) const { return size > 0 && nowSeconds - seconds < RacySeconds; }
};

// The files some kept work was derived from, with their stamps when it was done.
class SourceFiles
{
public:
    void add(const QString &path);
    // Every file still has the stamp it had.
    bool unchanged() const;
    // No file changed so recently that its stamp could hide another change.
    bool settled() const;

private:
    QList<QPair<QString, FileStamp>> m_files;
};
