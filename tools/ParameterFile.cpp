#include "ParameterFile.h"

#include "model/NvCpTable.h"
#include "platform/core/AtomicFile.h"
#include "platform/profile/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
// Where the working copy of a save lives: the folder TMPDIR names, else a folder in memory where there
// is one. Each profile write replaces its file with a sync, which on a disk costs a flush per key; the
// parameter file itself is replaced once.
QString workFolder()
{
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    if (qEnvironmentVariableIsEmpty("TMPDIR") && memory.isDir() && memory.isWritable())
        return memory.filePath();
    return QDir::tempPath();
}

// A copy of the file as it stands, or none for a new file; false when it cannot be made.
bool makeWorkingCopy(const QString &path, const QString &copy)
{
    QFile in(path);
    if (!in.exists())
        return true;
    QFile out(copy);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = in.readAll();
    return in.error() == QFileDevice::NoError && out.write(bytes) == bytes.size() && out.flush();
}

// Replaces the file with the working copy in one step: a sibling written, synced and renamed over it.
bool replaceWith(const QString &path, const QString &copy)
{
    QFile in(copy);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    return in.error() == QFileDevice::NoError && AtomicFile::write(path, bytes);
}
} // namespace

QString ParameterFile::sectionName(int button, bool customer)
{
    if (customer)
        return customerSection();
    switch (button) {
    case 0:
        return QStringLiteral("---VMAX---");
    case 1:
        return QStringLiteral("---VMIN---");
    case 2:
        return QStringLiteral("---REDUCED---");
    case 3:
        return QStringLiteral("---EMERGENCY---");
    default:
        return QString();
    }
}

QStringList ParameterFile::deviceKeys()
{
    return {QStringLiteral("Domain"),         QStringLiteral("programId"),        QStringLiteral("NeuronId"),
            QStringLiteral("SubnetId"),       QStringLiteral("NodeId"),           QStringLiteral("Name"),
            QStringLiteral("deviceTemplate"), QStringLiteral("AppImagePath"),     QStringLiteral("Channel"),
            QStringLiteral("description"),    QStringLiteral("SelfDocumentation")};
}

QStringList ParameterFile::snapshotKeys()
{
    QStringList keys{QStringLiteral("DateTime")};
    const NvCpTable names;
    for (const NvCpRecord &record : names)
        keys.append(record.name);
    return keys;
}

QString ParameterFile::dateTimeText(const QDateTime &time, const QLocale &locale)
{
    return locale.toString(time, QStringLiteral("dddd, MMM d yyyy - HH:mm:ss"));
}

bool ParameterFile::save(const QString &path, const KeyValues &device, const QString &section,
                         const KeyValues &snapshot)
{
    // Folders are never created: without the network's folder there is no file.
    if (path.isEmpty() || !QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return false;
    QTemporaryDir work(workFolder() + QStringLiteral("/zx01-save-XXXXXX"));
    const QString copy = work.filePath(QStringLiteral("parameters.txt"));
    if (!work.isValid() || !makeWorkingCopy(path, copy))
        return false;
    bool all = true;
    for (const auto &[key, value] : device)
        all = ProfileFile::writeString(copy, deviceSection(), key, value) && all;
    for (const auto &[key, value] : snapshot)
        all = ProfileFile::writeString(copy, section, key, value) && all;
    return replaceWith(path, copy) && all;
}

bool ParameterFile::holdsSnapshot(const QString &path, const QString &section)
{
    if (path.isEmpty())
        return false;
    return !ProfileFile::readString(path, section, QStringLiteral("nviMode"), QString(), 255).isEmpty();
}
