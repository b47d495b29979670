#pragma once

#include <QByteArray>
#include <QString>

// Whole-file writes that never leave half a file: the content goes to a sibling file that replaces the
// target only once every byte of it was written. A failure at any point (a full disk, a file size
// limit, a missing folder) leaves the previous file as it was and is reported as a failure.
class AtomicFile
{
public:
    AtomicFile() = delete;

    // True when the file now holds the content; otherwise `error`, when given, says why. An existing
    // path that is not a regular file (a folder, a device, a pipe) is never replaced.
    static bool write(const QString &path, const QByteArray &content, QString *error = nullptr);
};
