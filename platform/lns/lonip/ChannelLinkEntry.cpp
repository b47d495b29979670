#include "ChannelLink.h"

// The entry point of the module zx01_lonip (DeviceLinkCreateSymbol).
extern "C" Q_DECL_EXPORT lns::DeviceLink *zx_device_link_create(lns::ServerCore &core,
                                                                lns::ObjectServer &server)
{
    return new lns::ChannelLink(core, server);
}
