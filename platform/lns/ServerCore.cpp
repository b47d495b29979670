#include "ServerCore.h"

#include "ObjectServerErrors.h"
#include "platform/catalog/ResourceCatalog.h"
#include "platform/catalog/ValueCodec.h"

namespace lns {

ServerCore::ServerCore(QString lonWorksFolder, DatabaseLocation location)
    : m_lonWorksFolder(std::move(lonWorksFolder)), m_location(std::move(location))
{}

ServerCore::~ServerCore()
{
    // The links (and their channels) go before the database they read.
    links.clear();
}

NetworkDatabase &ServerCore::db()
{
    if (!m_db) {
        // Opening a site server lets events run; one that asks for the database meanwhile is refused.
        if (m_connecting)
            throw DatabaseEngine::busyError();
        m_connecting = true;
        try {
            m_db = std::make_unique<NetworkDatabase>(m_location);
        } catch (...) {
            m_connecting = false;
            throw;
        }
        m_connecting = false;
        m_db->setChangeListener([this] {
            for (const auto &link : links)
                link->externalChange();
        });
        m_db->setConnectionListener([this](bool connected, const QString &text) {
            if (onConnection)
                onConnection(connected, text);
        });
        m_db->setWaitListener([this](bool waiting) {
            if (onWait)
                onWait(waiting);
        });
    }
    return *m_db;
}

FaultInjector &ServerCore::faults()
{
    if (!m_faults)
        m_faults = std::make_unique<FaultInjector>(db());
    return *m_faults;
}

InterfaceCache &ServerCore::interfaces()
{
    if (!m_interfaces)
        m_interfaces = std::make_unique<InterfaceCache>(db());
    return *m_interfaces;
}

void ServerCore::enter(const char *operation)
{
    if (!open)
        throw LnsError(errors::ObjectServerNotOpen,
                       QStringLiteral("The object server is not open (%1)").arg(QLatin1String(operation)));
    faults().check(operation);
}

void ServerCore::enterNetwork(const char *operation, qint64 networkId)
{
    if (!open)
        throw LnsError(errors::ObjectServerNotOpen,
                       QStringLiteral("The object server is not open (%1)").arg(QLatin1String(operation)));
    if (!openNetworks.contains(networkId))
        throw LnsError(errors::NetworkNotOpen,
                       QStringLiteral("The network is not open (%1)").arg(QLatin1String(operation)));
    faults().check(operation);
}

void ServerCore::enterSystem(const char *operation, qint64 systemId)
{
    if (!open)
        throw LnsError(errors::ObjectServerNotOpen,
                       QStringLiteral("The object server is not open (%1)").arg(QLatin1String(operation)));
    if (!openSystems.contains(systemId))
        throw LnsError(errors::SystemNotOpen,
                       QStringLiteral("The system is not open (%1)").arg(QLatin1String(operation)));
    faults().check(operation);
}

DeviceLink *ServerCore::link(qint64 deviceId)
{
    for (const auto &link : links) {
        if (link->reaches(deviceId))
            return link.get();
    }
    return nullptr;
}

void ServerCore::stored(qint64 deviceId)
{
    for (const auto &link : links)
        link->stored(deviceId);
}

void ServerCore::monitorsChanged()
{
    for (const auto &link : links)
        link->monitorsChanged();
}

const ValueCodec &ServerCore::codec(const QString &programId)
{
    auto it = m_formats.find(programId);
    if (it == m_formats.end()) {
        Format format;
        if (!programId.isEmpty()) {
            if (auto set = ResourceCatalog::findResourceSet(m_lonWorksFolder, programId))
                format.set = std::make_unique<ResourceSet>(std::move(*set));
        }
        format.codec = std::make_unique<ValueCodec>(format.set.get());
        it = m_formats.emplace(programId, std::move(format)).first;
    }
    return *it->second.codec;
}

std::optional<qint64> ServerCore::seenVersion(const VersionedRow &row) const
{
    const auto it = m_versions.constFind(row);
    if (it == m_versions.cend())
        return std::nullopt;
    return *it;
}

void ServerCore::resetFormats()
{
    m_formats.clear();
    // Texts formatted with the old formats are formatted again.
    for (MonitorPoint &point : monitors)
        point.lastRaw.clear();
}

} // namespace lns
