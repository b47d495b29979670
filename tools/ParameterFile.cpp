#include "ParameterFile.h"

#include "model/NvCpTable.h"
#include "platform/profile/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {
// A copy of the file as it stands, or an empty new file; false when it cannot be made.
bool makeWorkingCopy(const QString &path, const QString &copy)
{
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QFile in(path);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = in.readAll();
        if (in.error() != QFileDevice::NoError || out.write(bytes) != bytes.size())
            return false;
        out.setPermissions(in.permissions());
    } else {
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                           QFileDevice::ReadOther);
    }
    return out.flush();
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
    const QString copy = path + QStringLiteral(".saving");
    if (!makeWorkingCopy(path, copy)) {
        QFile::remove(copy);
        return false;
    }
    bool all = true;
    for (const auto &[key, value] : device)
        all = ProfileFile::writeString(copy, deviceSection(), key, value) && all;
    for (const auto &[key, value] : snapshot)
        all = ProfileFile::writeString(copy, section, key, value) && all;
    // rename() replaces the file in one step; QFile::rename would refuse an existing target.
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(copy);
        return false;
    }
    return all;
}

bool ParameterFile::holdsSnapshot(const QString &path, const QString &section)
{
    if (path.isEmpty())
        return false;
    return !ProfileFile::readString(path, section, QStringLiteral("nviMode"), QString(), 255).isEmpty();
}
