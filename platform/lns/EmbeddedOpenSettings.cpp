#include "EmbeddedOpenSettings.h"

#include "EmbeddedNetworkInterface.h"

namespace lns {

EmbeddedOpenSettings::EmbeddedOpenSettings(ServerCorePtr core, qint64 systemId)
    : m_core(std::move(core)), m_systemId(systemId)
{}

NetworkInterfacePtr EmbeddedOpenSettings::NetworkInterface() const
{
    m_core->enterNetwork("OpenSettings.NetworkInterface", networkOf());
    const qint64 id = m_core->openSettingsInterface.value(m_systemId);
    return id ? std::make_shared<EmbeddedNetworkInterface>(m_core, id) : nullptr;
}

void EmbeddedOpenSettings::setNetworkInterface(const NetworkInterfacePtr &networkInterface)
{
    m_core->enterNetwork("OpenSettings.setNetworkInterface", networkOf());
    m_core->openSettingsInterface.insert(m_systemId, EmbeddedNetworkInterface::idOf(networkInterface));
}

qint64 EmbeddedOpenSettings::networkOf() const
{
    auto statement = m_core->db().prepare("SELECT network_id FROM systems WHERE id = ?");
    statement.bind(m_systemId);
    return statement.next() ? statement.integer(0) : 0;
}

} // namespace lns
