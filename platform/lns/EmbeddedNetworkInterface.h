#pragma once

#include "LnsObjectServer.h"
#include "ServerCore.h"

namespace lns {

// A network interface known to the object server (network_interfaces).
class EmbeddedNetworkInterface : public NetworkInterface
{
public:
    EmbeddedNetworkInterface(ServerCorePtr core, qint64 id);

    QString Name() const override;

    qint64 id() const { return m_id; }
    // The id of a network interface of this server's kind; 0 for an object of another kind.
    static qint64 idOf(const NetworkInterfacePtr &networkInterface);

private:
    ServerCorePtr m_core;
    qint64 m_id;
};

} // namespace lns
