#include "EmbeddedObjectServer.h"

#include "EmbeddedAppDevice.h"
#include "EmbeddedComponentApps.h"
#include "EmbeddedNetworkInterface.h"
#include "EmbeddedNetworkInterfaces.h"
#include "EmbeddedNetworks.h"
#include "ObjectServerErrors.h"
#include "ServerCore.h"
#include "platform/lns/database/NetworkDatabase.h"
#include "platform/lns/links/DeviceLinks.h"

namespace lns {

EmbeddedObjectServer::EmbeddedObjectServer(QObject *parent)
    : EmbeddedObjectServer(NetworkDatabase::lonWorksFolder(), parent)
{}

EmbeddedObjectServer::EmbeddedObjectServer(const QString &lonWorksFolder, QObject *parent)
    : ObjectServer(parent),
      m_core(std::make_shared<ServerCore>(lonWorksFolder, DatabaseLocation::configured(lonWorksFolder)))
{
    DeviceLinks::attach(*m_core, *this);
    m_core->onConnection = [this](bool connected, const QString &text) {
        for (const auto &link : m_core->links)
            link->connectionChanged(connected);
        emit connectionChanged(connected, text);
    };
    m_core->onWait = [this](bool waiting) { emit siteServerWaiting(waiting); };
}

EmbeddedObjectServer::~EmbeddedObjectServer()
{
    // Handles still held elsewhere keep the shared state and its links, which deliver nothing more.
    if (m_core->open) {
        for (const auto &link : m_core->links)
            link->stop();
    }
    m_core->open = false;
    m_core->onConnection = nullptr;
    m_core->onWait = nullptr;
}

bool EmbeddedObjectServer::IsOpen() const
{
    return m_core->open;
}

void EmbeddedObjectServer::Open()
{
    m_core->faults().check("ObjectServer.Open");
    if (m_core->open)
        return;
    m_core->resetFormats(); // resource files may have been installed since the last open
    m_core->open = true;
    m_core->monitorsChanged();
}

void EmbeddedObjectServer::Close()
{
    if (!m_core->open)
        return;
    m_core->faults().check("ObjectServer.Close");
    // Waiting calls end (cancelled), the captures are written.
    for (const auto &link : m_core->links)
        link->stop();
    m_core->open = false;
    m_core->openNetworks.clear();
    m_core->openSystems.clear();
    m_core->openSettingsInterface.clear();
    m_core->monitors.clear();
    m_core->activeInterface = 0;
}

bool EmbeddedObjectServer::PreOpenFlag() const
{
    return m_core->preOpen;
}

void EmbeddedObjectServer::setPreOpenFlag(bool flag)
{
    m_core->preOpen = flag;
}

bool EmbeddedObjectServer::RemoteFlag() const
{
    return m_core->remote;
}

void EmbeddedObjectServer::setRemoteFlag(bool remote)
{
    // The embedded server reaches the same database either way; the flag is kept and reported.
    m_core->remote = remote;
}

int EmbeddedObjectServer::AccessFlags() const
{
    return m_core->accessFlags;
}

void EmbeddedObjectServer::setAccessFlags(int flags)
{
    m_core->accessFlags = flags;
}

NetworkInterfacesPtr EmbeddedObjectServer::NetworkInterfaces() const
{
    m_core->enter("ObjectServer.NetworkInterfaces");
    return std::make_shared<EmbeddedNetworkInterfaces>(m_core);
}

NetworkInterfacePtr EmbeddedObjectServer::ActiveNetworkInterface() const
{
    m_core->enter("ObjectServer.ActiveNetworkInterface");
    return m_core->activeInterface
               ? std::make_shared<EmbeddedNetworkInterface>(m_core, m_core->activeInterface)
               : nullptr;
}

void EmbeddedObjectServer::setActiveNetworkInterface(const NetworkInterfacePtr &networkInterface)
{
    m_core->enter("ObjectServer.setActiveNetworkInterface");
    const qint64 id = EmbeddedNetworkInterface::idOf(networkInterface);
    if (networkInterface && !id)
        throw LnsError(errors::NotFound,
                       QStringLiteral("The network interface does not belong to this object server"));
    m_core->activeInterface = id;
}

NetworksPtr EmbeddedObjectServer::Networks() const
{
    m_core->enter("ObjectServer.Networks");
    return std::make_shared<EmbeddedNetworks>(m_core);
}

ComponentAppsPtr EmbeddedObjectServer::componentApps() const
{
    m_core->enter("ObjectServer.componentApps");
    return std::make_shared<EmbeddedComponentApps>(m_core, ComponentOwner::ObjectServer, 0, 0);
}

QString EmbeddedObjectServer::lonWorksFolder() const
{
    return m_core->lonWorksFolder();
}

QString EmbeddedObjectServer::databaseFile() const
{
    return m_core->db().file();
}

QString EmbeddedObjectServer::databaseDescription() const
{
    return m_core->db().description();
}

qint64 EmbeddedObjectServer::databaseRoundTrips() const
{
    return m_core->db().roundTrips();
}

FaultInjector &EmbeddedObjectServer::faults()
{
    return m_core->faults();
}

SimulationEngine &EmbeddedObjectServer::simulation()
{
    return DeviceLinks::simulation(*m_core);
}

DeviceLink &EmbeddedObjectServer::channelMonitoring()
{
    return DeviceLinks::channels(*m_core);
}

int EmbeddedObjectServer::valuePeriodMs(const AppDevicePtr &device) const
{
    const auto *embedded = dynamic_cast<const EmbeddedAppDevice *>(device.get());
    if (!embedded || !m_core->open)
        return 0;
    if (DeviceLink *link = m_core->link(embedded->id()))
        return link->valuePeriodMs(embedded->id());
    return 0;
}

LinkStatistics EmbeddedObjectServer::channelStatistics() const
{
    return m_core->open ? DeviceLinks::channels(*m_core).statistics() : LinkStatistics();
}

} // namespace lns
