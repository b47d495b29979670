#pragma once

namespace lns {

class DeviceLink;
class ObjectServer;
class ServerCore;
class SimulationEngine;

// The one place that knows the kinds of link: a server's devices are reached through a LonTalk/IP
// channel when their network is on one (that link's code is a module, loaded when first needed), and
// through the embedded simulation otherwise. A new way to reach devices is added here, in a room of its
// own beside the two.
class DeviceLinks
{
public:
    // Gives the server's state its links, in the order they are asked.
    static void attach(ServerCore &core, ObjectServer &server);

    // For tools, tests and benchmarks: the simulation's pace and model, and the channel link (its
    // monitoring pace and what its channels counted).
    static SimulationEngine &simulation(ServerCore &core);
    static DeviceLink &channels(ServerCore &core);
};

} // namespace lns
