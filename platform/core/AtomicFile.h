#pragma once

#include <QByteArray>
#include <QString>

// Whole-file writes that never leave half a file: the content goes to a new file in the target's folder
// that replaces the target (renamed over it) only once every byte of it was written and synced. A
// failure at any point (a full disk, a file size limit, a missing folder, a name too long) leaves the
// previous file as it was and is reported as a failure. Nothing of a write outlives its process: the new
// file has no name until it is complete where the file system allows that, and the hidden copy
// (".~atomic-<process id>-<n>.tmp") that a killed writer can leave is removed by the next write into
// the same folder.
class AtomicFile
{
public:
    AtomicFile() = delete;

    // True when the file now holds the content; otherwise `error`, when given, says why. An existing
    // path that is not a regular file (a folder, a device, a pipe) is never replaced.
    static bool write(const QString &path, const QByteArray &content, QString *error = nullptr);
};
