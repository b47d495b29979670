/*
 * Works out where the network database lives and turns that into an engine. A location holds
 * either an embedded file path or a site-server connection string. Only the connection string
 * decides isServer(). configured() reads the registry value and falls back to ObjectServer/lns.db
 * under the given folder. open() loads the site server module only for a server location. The
 * setting functions read, write or remove that single registry value.
 */
#include "DatabaseLocation.h"

#include "SiteServerModule.h"
#include "platform/lns/database/sqlite/SqliteEngine.h"
#include "platform/registry/RegistryStore.h"

namespace lns {

namespace {
const QString settingKey = QStringLiteral("SOFTWARE\\LonWorks\\ObjectServer");
const QString settingValue = QStringLiteral("Site Server");
} // namespace

DatabaseLocation DatabaseLocation::file(const QString &path)
{
    DatabaseLocation location;
    location.m_file = path;
    return location;
}

DatabaseLocation DatabaseLocation::server(const QString &connectionString)
{
    DatabaseLocation location;
    location.m_connectionString = connectionString;
    return location;
}

DatabaseLocation DatabaseLocation::configured(const QString &lonWorksFolder)
{
    const QString server = serverSetting();
    // serverSetting() trims the value, so a value of only spaces reads as empty and selects the
    // embedded file.
    return server.isEmpty() ? file(lonWorksFolder + QStringLiteral("/ObjectServer/lns.db"))
                            : DatabaseLocation::server(server);
}

std::unique_ptr<DatabaseEngine> DatabaseLocation::open() const
{
    if (isServer())
        return SiteServerModule::open(m_connectionString);
    return std::make_unique<SqliteEngine>(m_file);
}

QString DatabaseLocation::serverSetting()
{
    return RegistryStore().stringValue(RegistryStore::LocalMachine, settingKey, settingValue).trimmed();
}

bool DatabaseLocation::setServerSetting(const QString &connectionString, QString &error)
{
    RegistryStore store;
    // An empty string clears the setting. Clearing succeeds when the delete worked or when the
    // value was already absent, so clearing an unset value is not an error.
    const bool done =
        connectionString.isEmpty()
            ? store.deleteValue(RegistryStore::LocalMachine, settingKey, settingValue) ||
                  !store.value(RegistryStore::LocalMachine, settingKey, settingValue)
            : store.setString(RegistryStore::LocalMachine, settingKey, settingValue, connectionString);
    if (!done)
        error = store.errorText();
    return done;
}

QString DatabaseLocation::rejectionOf(const QString &connectionString)
{
    return SiteServerModule::rejectionOf(connectionString);
}

QString DatabaseLocation::settingName()
{
    // Yields HKLM\SOFTWARE\LonWorks\ObjectServer "Site Server".
    return QStringLiteral("HKLM\\%1 \"%2\"").arg(settingKey, settingValue);
}

} // namespace lns
