#pragma once

// The objects handed out by the embedded object server. Each is a small handle (the shared server
// state and row ids); every operation reads or writes the network database, so two handles of one
// object always agree, and what was written is there after a restart.

#include "ComponentOwner.h"
#include "LnsObjectServer.h"
#include "ServerCore.h"

namespace lns {

// Entry points used by the server object.
NetworkInterfacesPtr makeNetworkInterfaces(const ServerCorePtr &core);
NetworkInterfacePtr makeNetworkInterface(const ServerCorePtr &core, qint64 id);
NetworksPtr makeNetworks(const ServerCorePtr &core);
ComponentAppsPtr makeComponentApps(const ServerCorePtr &core, ComponentOwner owner, qint64 ownerId,
                                   qint64 systemId);
// The id of a network interface object of this server (0 for objects of another kind).
qint64 networkInterfaceId(const NetworkInterfacePtr &networkInterface);

} // namespace lns
