#pragma once

#include "LnsObjectServer.h"
#include "ServerCore.h"

namespace lns {

// A subsystem of a system and its devices.
class EmbeddedSubsystem : public Subsystem
{
public:
    EmbeddedSubsystem(ServerCorePtr core, qint64 systemId, qint64 id);

    QString Name() const override;
    AppDevicesPtr AppDevices() const override;

private:
    ServerCorePtr m_core;
    qint64 m_systemId;
    qint64 m_id;
};

} // namespace lns
