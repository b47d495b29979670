#include "EmbeddedNetworks.h"

#include "EmbeddedNetwork.h"

namespace lns {

EmbeddedNetworks::EmbeddedNetworks(ServerCorePtr core)
    : RowCollection(RowSet(std::move(core), Gate::server(), {.collection = "Networks", .table = "networks"}))
{}

NetworkPtr EmbeddedNetworks::Item(const QString &name) const
{
    return named("Networks.Item", name, "Network '%1' not found");
}

NetworkPtr EmbeddedNetworks::make(qint64 id) const
{
    return std::make_shared<EmbeddedNetwork>(m_rows.core(), id);
}

} // namespace lns
