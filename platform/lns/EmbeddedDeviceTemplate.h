#pragma once

#include "LnsObjectServer.h"
#include "ServerCore.h"

namespace lns {

// A device template: the interface imported from a XIF, shared by the devices that use it.
class EmbeddedDeviceTemplate : public DeviceTemplate
{
public:
    EmbeddedDeviceTemplate(ServerCorePtr core, qint64 systemId, qint64 id);

    QString Name() const override;
    QString ProgramId() const override;
    InterfacePtr Interface() const override;
    ComponentAppsPtr componentApps() const override;
    AppDevicesPtr AppDevices() const override;
    void Import(const QString &xifPath) override;

private:
    // Columns: name, program_id.
    SqlStatement row(const char *operation) const;

    ServerCorePtr m_core;
    qint64 m_systemId;
    qint64 m_id;
};

} // namespace lns
