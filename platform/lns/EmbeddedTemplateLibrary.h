#pragma once

#include "LnsObjectServer.h"
#include "ServerCore.h"

namespace lns {

// The template library of a system.
class EmbeddedTemplateLibrary : public TemplateLibrary
{
public:
    EmbeddedTemplateLibrary(ServerCorePtr core, qint64 systemId);

    std::shared_ptr<DeviceTemplates> deviceTemplates() const override;

private:
    ServerCorePtr m_core;
    qint64 m_systemId;
};

} // namespace lns
