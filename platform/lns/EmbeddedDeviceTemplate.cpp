#include "EmbeddedDeviceTemplate.h"

#include "EmbeddedAppDevices.h"
#include "EmbeddedComponentApps.h"
#include "EmbeddedInterface.h"
#include "EmbeddedSupport.h"
#include "platform/lns/admin/TemplateImporter.h"

namespace lns {

EmbeddedDeviceTemplate::EmbeddedDeviceTemplate(ServerCorePtr core, qint64 systemId, qint64 id)
    : m_core(std::move(core)), m_systemId(systemId), m_id(id)
{}

QString EmbeddedDeviceTemplate::Name() const
{
    return row("DeviceTemplate.Name").text(0);
}

QString EmbeddedDeviceTemplate::ProgramId() const
{
    return row("DeviceTemplate.ProgramId").text(1);
}

InterfacePtr EmbeddedDeviceTemplate::Interface() const
{
    const QString programId = row("DeviceTemplate.Interface").text(1);
    return std::make_shared<EmbeddedInterface>(InterfaceContext{m_core, m_systemId, m_id, 0, programId});
}

ComponentAppsPtr EmbeddedDeviceTemplate::componentApps() const
{
    row("DeviceTemplate.componentApps");
    return std::make_shared<EmbeddedComponentApps>(m_core, ComponentOwner::DeviceTemplate, m_id, m_systemId);
}

AppDevicesPtr EmbeddedDeviceTemplate::AppDevices() const
{
    row("DeviceTemplate.AppDevices");
    return std::make_shared<EmbeddedAppDevices>(m_core, m_systemId, EmbeddedAppDevices::Filter::Template,
                                                m_id);
}

void EmbeddedDeviceTemplate::Import(const QString &xifPath)
{
    row("DeviceTemplate.Import");
    const XifDocument doc = TemplateImporter::readCompiled(xifPath);
    TemplateImporter::importInto(m_core->db(), m_id, doc, xifPath);
}

SqlStatement EmbeddedDeviceTemplate::row(const char *operation) const
{
    m_core->enterSystem(operation, m_systemId);
    return objectRow(*m_core, "SELECT name, program_id FROM templates WHERE id = ?", m_id, "device template");
}

} // namespace lns
