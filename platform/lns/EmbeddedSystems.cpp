#include "EmbeddedSystems.h"

#include "EmbeddedSystem.h"

namespace lns {

EmbeddedSystems::EmbeddedSystems(ServerCorePtr core, qint64 networkId)
    : RowCollection(RowSet(std::move(core), Gate::network(networkId),
                           {.collection = "Systems", .table = "systems", .scope = "network_id = ?"},
                           {networkId})),
      m_networkId(networkId)
{}

SystemPtr EmbeddedSystems::make(qint64 id) const
{
    return std::make_shared<EmbeddedSystem>(m_rows.core(), id, m_networkId);
}

} // namespace lns
