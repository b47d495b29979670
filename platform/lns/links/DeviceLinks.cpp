/*
 * Gives a server's state its ordered list of links, and hands tools two of them back by their
 * fixed places in that list.
 */
#include "DeviceLinks.h"

#include "ModuleLink.h"
#include "platform/lns/ServerCore.h"
#include "platform/lns/simulation/SimulationEngine.h"

namespace lns {

namespace {
// Positions in core.links exactly as attach pushes them; simulation() and channels() index by
// these, so the push order must match.
enum Slot { Channels, Simulation };
}

void DeviceLinks::attach(ServerCore &core, ObjectServer &server)
{
    core.links.clear();
    core.links.push_back(
        std::make_unique<ModuleLink>(core, server, QStringLiteral(ZX_CHANNEL_LINK_MODULE),
                                     QByteArrayLiteral("SELECT EXISTS (SELECT 1 FROM lonip_channels)")));
    // Asked last: it reaches every device no other link does.
    core.links.push_back(std::make_unique<SimulationEngine>(core, server));
}

SimulationEngine &DeviceLinks::simulation(ServerCore &core)
{
    return static_cast<SimulationEngine &>(*core.links.at(Simulation));
}

DeviceLink &DeviceLinks::channels(ServerCore &core)
{
    return *core.links.at(Channels);
}

} // namespace lns
