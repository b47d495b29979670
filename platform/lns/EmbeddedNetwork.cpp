#include "EmbeddedNetwork.h"

#include "EmbeddedSupport.h"
#include "EmbeddedSystems.h"

namespace lns {

EmbeddedNetwork::EmbeddedNetwork(ServerCorePtr core, qint64 id) : m_core(std::move(core)), m_id(id) {}

void EmbeddedNetwork::Open()
{
    m_core->enter("Network.Open");
    Name(); // fails when the network was removed meanwhile
    m_core->openNetworks.insert(m_id);
}

void EmbeddedNetwork::Close()
{
    m_core->enter("Network.Close");
    m_core->openNetworks.remove(m_id);
    // Closing a network closes its system.
    auto statement = m_core->db().prepare("SELECT id FROM systems WHERE network_id = ?");
    statement.bind(m_id);
    while (statement.next())
        m_core->openSystems.remove(statement.integer(0));
}

bool EmbeddedNetwork::IsOpen() const
{
    return m_core->open && m_core->openNetworks.contains(m_id);
}

QString EmbeddedNetwork::Name() const
{
    m_core->enter("Network.Name");
    return objectRow(*m_core, "SELECT name FROM networks WHERE id = ?", m_id, "network").text(0);
}

SystemsPtr EmbeddedNetwork::Systems() const
{
    m_core->enterNetwork("Network.Systems", m_id);
    return std::make_shared<EmbeddedSystems>(m_core, m_id);
}

} // namespace lns
