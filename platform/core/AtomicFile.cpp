#include "AtomicFile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

bool failed(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool AtomicFile::write(const QString &path, const QByteArray &content, QString *error)
{
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return failed(error, QStringLiteral("%1 is not a regular file").arg(path));

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return failed(error, out.errorString());
    // QSaveFile::commit does not report an error that only shows when its buffer reaches the disk
    // (a full disk leaves an empty file "committed"), so the buffer is flushed and checked first.
    if (out.write(content) != content.size() || !out.flush()) {
        const QString reason = out.errorString();
        out.cancelWriting();
        return failed(error, reason);
    }
    if (!out.commit())
        return failed(error, out.errorString());
    return true;
}
