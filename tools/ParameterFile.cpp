/*
 * Writes and reads a device's parameter file through the profile functions only. Section names
 * come from a button number and the access mode, and the key lists fix the order in which keys are
 * written. save() edits the loaded file text in memory and then replaces the file in one atomic
 * write. holdsSnapshot() is what the Save buttons' colours rest on.
 */
#include "ParameterFile.h"

#include "model/NvCpTable.h"
#include "platform/core/AtomicFile.h"
#include "platform/profile/ProfileFile.h"

#include <QFileInfo>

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
    // "DateTime" goes first, then one key per NvCpTable record in the table's iteration order.
    QStringList keys{QStringLiteral("DateTime")};
    const NvCpTable names;
    for (const NvCpRecord &record : names)
        keys.append(record.name);
    return keys;
}

QString ParameterFile::dateTimeText(const QDateTime &time, const QLocale &locale)
{
    // Day and month names come from the locale, so the text differs by language.
    return locale.toString(time, QStringLiteral("dddd, MMM d yyyy - HH:mm:ss"));
}

ParameterFile::SaveResult ParameterFile::save(const QString &path, const KeyValues &device,
                                              const QString &section, const KeyValues &snapshot)
{
    SaveResult result;
    // Folders are never created: without the network's folder there is no file.
    if (path.isEmpty() || !QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
        result.outcome = NoFolder;
        return result;
    }
    // A file that cannot be loaded ends the save as Failed, with reason filled in by the loader.
    std::optional<ProfileText> text = ProfileFile::load(path, &result.reason);
    if (!text) {
        result.outcome = Failed;
        return result;
    }
    // The keys in their order, each by the profile rules, on the file's content in memory.
    for (const auto &[key, value] : device)
        result.allKeys = text->write(deviceSection(), key, value) && result.allKeys;
    for (const auto &[key, value] : snapshot)
        result.allKeys = text->write(section, key, value) && result.allKeys;
    result.outcome = AtomicFile::write(path, text->bytes(), &result.reason) ? Saved : Failed;
    return result;
}

bool ParameterFile::holdsSnapshot(const QString &path, const QString &section)
{
    // An empty path gives false without reading anything, so with no path worked out every button
    // counts as empty.
    if (path.isEmpty())
        return false;
    return !ProfileFile::readString(path, section, QStringLiteral("nviMode"), QString(), 255).isEmpty();
}
