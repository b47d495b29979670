#pragma once

#include "platform/registry/RegistryStore.h"

#include <QString>

// The plug-in's wrapper over the registry: string values below the machine key and the current user's
// key, enumeration of a machine key's subkeys, and deletion of a machine key tree. A value read is kept
// for the process while the store's files rest, so reading a setting again costs two file stamps. It never
// throws: reads give an empty string, a failed write leaves WriteFailed in lastError(), a failed deletion
// returns false. Callers create an instance where they need one; it holds only one enumeration.
class CRegistry
{
public:
    // The error number a failed write leaves for the caller.
    static constexpr quint32 WriteFailed = 0x80040201u;
    // Below the current user's key, per-user settings live under this path plus the section.
    static QString appSettingsKey()
    {
        return QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Applets\\KELM Zephyrax01");
    }

    explicit CRegistry(const QString &storeFile = LnsPaths::registryFile());

    // Starts enumerating the subkeys of a machine key: returns the first one's name, or an empty string
    // when the key does not exist or has no subkeys.
    QString FindFirstMachineKey(const QString &sSection);
    // The next subkey's name; an empty string after the last one (and on every later call).
    QString GetNextMachineKey();

    // Property get and let of a per-user string value (sKey empty: the default value).
    QString AppSetting(const QString &sSection, const QString &sKey);
    void AppSetting(const QString &sSection, const QString &sKey, const QString &sSetting);

    // Property get and let of a machine-wide string value (sKey empty: the default value).
    QString MachineSetting(const QString &sSection, const QString &sKey);
    void MachineSetting(const QString &sSection, const QString &sKey, const QString &sSetting);

    // Deletes a machine key with all its subkeys, depth first. False when the key does not exist or a
    // part of it could not be removed (what could be removed stays removed, unless an update is
    // running); deletionFailed() tells the two apart. The empty path, the machine root itself, is
    // refused.
    bool DeleteMachineKey(const QString &sKey);
    // The last DeleteMachineKey returned false although the key was there, or the store could not be
    // used to find out: errorText() says why.
    bool deletionFailed() const { return m_deletionFailed; }

    // Whether the store could be opened; errorText() says why not.
    bool isOpen() const { return m_store.isOpen(); }
    // Why the last failed operation failed, naming the store and the cause (busy, read-only, not a
    // store, ...), for messages.
    QString errorText() const { return m_store.errorText(); }

    // Makes the writes and deletions that follow one update of the store: none of them is kept unless
    // commitUpdate() succeeds. beginUpdate() takes the store's write lock, waiting a few seconds for
    // another writer; false with errorText() when it cannot. Ending the instance without a commit drops
    // the update.
    bool beginUpdate() { return m_store.begin(); }
    bool commitUpdate() { return m_store.commit(); }
    void cancelUpdate() { m_store.rollback(); }

    // The caller's error state: 0 when fine, WriteFailed after a failed write. Successful calls leave it
    // as it is, as an error state does; clearError() resets it.
    quint32 lastError() const { return m_lastError; }
    void clearError() { m_lastError = 0; }

private:
    QString readString(RegistryStore::Root root, const QString &section, const QString &name);
    void writeString(RegistryStore::Root root, const QString &section, const QString &name,
                     const QString &text);
    bool deleteTree(const QString &parent, const QString &name);

    RegistryStore m_store;
    QString m_storeFile;
    QString m_enumKey; // the key of the last FindFirstMachineKey
    bool m_enumOpen = false;
    quint32 m_enumIndex = 0;
    quint32 m_lastError = 0;
    bool m_deletionFailed = false;
};
