#include "EmbeddedNetworkInterface.h"

#include "EmbeddedSupport.h"

namespace lns {

EmbeddedNetworkInterface::EmbeddedNetworkInterface(ServerCorePtr core, qint64 id)
    : m_core(std::move(core)), m_id(id)
{}

QString EmbeddedNetworkInterface::Name() const
{
    return objectRow(*m_core, "SELECT name FROM network_interfaces WHERE id = ?", m_id, "network interface")
        .text(0);
}

qint64 EmbeddedNetworkInterface::idOf(const NetworkInterfacePtr &networkInterface)
{
    const auto *embedded = dynamic_cast<const EmbeddedNetworkInterface *>(networkInterface.get());
    return embedded ? embedded->id() : 0;
}

} // namespace lns
