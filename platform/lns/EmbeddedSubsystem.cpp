#include "EmbeddedSubsystem.h"

#include "EmbeddedAppDevices.h"
#include "EmbeddedSupport.h"

namespace lns {

EmbeddedSubsystem::EmbeddedSubsystem(ServerCorePtr core, qint64 systemId, qint64 id)
    : m_core(std::move(core)), m_systemId(systemId), m_id(id)
{}

QString EmbeddedSubsystem::Name() const
{
    m_core->enterSystem("Subsystem.Name", m_systemId);
    return objectRow(*m_core, "SELECT name FROM subsystems WHERE id = ?", m_id, "subsystem").text(0);
}

AppDevicesPtr EmbeddedSubsystem::AppDevices() const
{
    m_core->enterSystem("Subsystem.AppDevices", m_systemId);
    return std::make_shared<EmbeddedAppDevices>(m_core, m_systemId, EmbeddedAppDevices::Filter::Subsystem,
                                                m_id);
}

} // namespace lns
