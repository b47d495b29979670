#include "EmbeddedNetworkInterfaces.h"

#include "EmbeddedNetworkInterface.h"

namespace lns {

EmbeddedNetworkInterfaces::EmbeddedNetworkInterfaces(ServerCorePtr core)
    : RowCollection(RowSet(std::move(core), Gate::server(),
                           {.collection = "NetworkInterfaces", .table = "network_interfaces"}))
{}

NetworkInterfacePtr EmbeddedNetworkInterfaces::Item(const QString &name) const
{
    return named("NetworkInterfaces.Item", name, "Network interface '%1' not found");
}

NetworkInterfacePtr EmbeddedNetworkInterfaces::make(qint64 id) const
{
    return std::make_shared<EmbeddedNetworkInterface>(m_rows.core(), id);
}

} // namespace lns
