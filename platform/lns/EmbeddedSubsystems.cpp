#include "EmbeddedSubsystems.h"

#include "EmbeddedSubsystem.h"

namespace lns {

EmbeddedSubsystems::EmbeddedSubsystems(ServerCorePtr core, qint64 systemId)
    : RowCollection(RowSet(std::move(core), Gate::system(systemId),
                           {.collection = "Subsystems", .table = "subsystems", .scope = "system_id = ?"},
                           {systemId})),
      m_systemId(systemId)
{}

SubsystemPtr EmbeddedSubsystems::ItemByName(const QString &name) const
{
    return named("Subsystems.ItemByName", name, "Subsystem '%1' not found");
}

SubsystemPtr EmbeddedSubsystems::make(qint64 id) const
{
    return std::make_shared<EmbeddedSubsystem>(m_rows.core(), m_systemId, id);
}

} // namespace lns
