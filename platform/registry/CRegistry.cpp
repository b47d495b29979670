#include "CRegistry.h"

#include "platform/core/FileStamp.h"

#include <QFileInfo>
#include <QHash>

namespace {
// String values read before, kept while the store's file and its write-ahead log rest: a device session
// reads "LonWorks Path" several times, and each read walks the key path in the store.
struct KeptString
{
    QString text;
    SourceFiles sources;
};

QHash<QString, KeptString> &keptStrings()
{
    static QHash<QString, KeptString> kept;
    return kept;
}
} // namespace

CRegistry::CRegistry(const QString &storeFile)
    : m_store(storeFile), m_storeFile(QFileInfo(storeFile).absoluteFilePath())
{}

QString CRegistry::FindFirstMachineKey(const QString &sSection)
{
    m_enumIndex = 0;
    m_enumKey = sSection;
    m_enumOpen = m_store.keyExists(RegistryStore::LocalMachine, sSection);
    if (!m_enumOpen)
        return QString();
    return GetNextMachineKey();
}

QString CRegistry::GetNextMachineKey()
{
    if (!m_enumOpen)
        return QString();
    // Enumerated by index against the store as it is now, as the Windows call does.
    const QStringList names = m_store.subkeys(RegistryStore::LocalMachine, m_enumKey);
    if (m_enumIndex >= quint32(names.size()))
        return QString();
    return names.at(qsizetype(m_enumIndex++));
}

QString CRegistry::AppSetting(const QString &sSection, const QString &sKey)
{
    return readString(RegistryStore::CurrentUser, appSettingsKey() + QLatin1Char('\\') + sSection, sKey);
}

void CRegistry::AppSetting(const QString &sSection, const QString &sKey, const QString &sSetting)
{
    writeString(RegistryStore::CurrentUser, appSettingsKey() + QLatin1Char('\\') + sSection, sKey, sSetting);
}

QString CRegistry::MachineSetting(const QString &sSection, const QString &sKey)
{
    return readString(RegistryStore::LocalMachine, sSection, sKey);
}

void CRegistry::MachineSetting(const QString &sSection, const QString &sKey, const QString &sSetting)
{
    writeString(RegistryStore::LocalMachine, sSection, sKey, sSetting);
}

QString CRegistry::readString(RegistryStore::Root root, const QString &section, const QString &name)
{
    const QString key = m_storeFile + QLatin1Char('\n') + QString::number(int(root)) + QLatin1Char('\n') +
                        RegistryStore::splitPath(section).join(QLatin1Char('\\')).toCaseFolded() +
                        QLatin1Char('\n') + name.toCaseFolded();
    const auto kept = keptStrings().constFind(key);
    if (kept != keptStrings().cend() && kept->sources.unchanged())
        return kept->text;
    // Stamped before the read: a write that lands during it shows as a change next time.
    SourceFiles sources;
    sources.add(m_storeFile);
    sources.add(m_storeFile + QStringLiteral("-wal"));
    const std::optional<RegistryStore::Value> found = m_store.value(root, section, name);
    QString text;
    // Values of other types read as empty, like an empty or missing value.
    if (found && found->type == RegistryStore::Type::String && !found->data.isEmpty()) {
        // The text ends at its first zero character.
        const qsizetype zero = found->data.indexOf('\0');
        text = QString::fromUtf8(zero < 0 ? found->data : found->data.left(zero));
    }
    if (m_store.isOpen() && m_store.errorText().isEmpty() && sources.settled())
        keptStrings().insert(key, {text, sources});
    else
        keptStrings().remove(key);
    return text;
}

void CRegistry::writeString(RegistryStore::Root root, const QString &section, const QString &name,
                            const QString &text)
{
    if (!m_store.setString(root, section, name, text))
        m_lastError = WriteFailed;
}

bool CRegistry::DeleteMachineKey(const QString &sKey)
{
    m_deletionFailed = false;
    // Deleting the machine root itself would empty the whole machine key: refused.
    if (RegistryStore::splitPath(sKey).isEmpty())
        return false;
    if (deleteTree(QString(), sKey))
        return true;
    // A key that is still there (or a store that cannot say) was not deleted for a reason.
    m_deletionFailed = !m_store.isOpen() || m_store.keyExists(RegistryStore::LocalMachine, sKey);
    return false;
}

bool CRegistry::deleteTree(const QString &parent, const QString &name)
{
    const QString key = parent.isEmpty() ? name : parent + QLatin1Char('\\') + name;
    if (m_store.deleteKey(RegistryStore::LocalMachine, key))
        return true;
    if (!m_store.keyExists(RegistryStore::LocalMachine, key))
        return false;
    // Depth first: always the first remaining subkey, until none is left or one cannot be removed.
    for (;;) {
        const QStringList children = m_store.subkeys(RegistryStore::LocalMachine, key);
        if (children.isEmpty() || !deleteTree(key, children.first()))
            break;
    }
    return m_store.deleteKey(RegistryStore::LocalMachine, key);
}
