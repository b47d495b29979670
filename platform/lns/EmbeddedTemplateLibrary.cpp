#include "EmbeddedTemplateLibrary.h"

#include "EmbeddedDeviceTemplates.h"

namespace lns {

EmbeddedTemplateLibrary::EmbeddedTemplateLibrary(ServerCorePtr core, qint64 systemId)
    : m_core(std::move(core)), m_systemId(systemId)
{}

std::shared_ptr<DeviceTemplates> EmbeddedTemplateLibrary::deviceTemplates() const
{
    m_core->enterSystem("TemplateLibrary.deviceTemplates", m_systemId);
    return std::make_shared<EmbeddedDeviceTemplates>(m_core, m_systemId);
}

} // namespace lns
