#include "EmbeddedAppDevices.h"

#include "EmbeddedAppDevice.h"

namespace lns {

EmbeddedAppDevices::EmbeddedAppDevices(ServerCorePtr core, qint64 systemId, Filter filter, qint64 ownerId)
    : RowCollection(RowSet(std::move(core), Gate::system(systemId),
                           {.collection = "AppDevices",
                            .table = "devices",
                            .scope = filter == Filter::Subsystem ? "subsystem_id = ?" : "template_id = ?"},
                           {ownerId})),
      m_systemId(systemId)
{}

AppDevicePtr EmbeddedAppDevices::ItemByName(const QString &name) const
{
    return named("AppDevices.ItemByName", name, "Device '%1' not found");
}

AppDevicePtr EmbeddedAppDevices::make(qint64 id) const
{
    return std::make_shared<EmbeddedAppDevice>(m_rows.core(), m_systemId, id);
}

} // namespace lns
