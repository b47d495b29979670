#pragma once

#include "LnsObjectServer.h"
#include "ServerCore.h"

namespace lns {

// How a system is opened: the network interface it uses (none: engineered mode). Kept for the
// lifetime of the object server.
class EmbeddedOpenSettings : public OpenSettings
{
public:
    EmbeddedOpenSettings(ServerCorePtr core, qint64 systemId);

    NetworkInterfacePtr NetworkInterface() const override;
    void setNetworkInterface(const NetworkInterfacePtr &networkInterface) override;

private:
    qint64 networkOf() const;

    ServerCorePtr m_core;
    qint64 m_systemId;
};

} // namespace lns
