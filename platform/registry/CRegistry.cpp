#include "CRegistry.h"

CRegistry::CRegistry(const QString &storeFile) : m_store(storeFile) {}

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
    const std::optional<RegistryStore::Value> found = m_store.value(root, section, name);
    // Values of other types read as empty, like an empty or missing value.
    if (!found || found->type != RegistryStore::Type::String || found->data.isEmpty())
        return QString();
    // The text ends at its first zero character.
    const qsizetype zero = found->data.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? found->data : found->data.left(zero));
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
