/*
 * Maps a device state number from the object server's state constants to the short text shown for
 * it; six states have texts, and any other number gives "?".
 */
#include "DeviceStateText.h"

#include "platform/lns/LnsObjectServer.h"

QString DeviceStateText::of(int state)
{
    switch (state) {
    case lns::StateUnconfigured:
        return QStringLiteral("Unconfigured");
    case lns::StateApplicationless:
        return QStringLiteral("App'less");
    case lns::StateConfiguredOnline:
        return QStringLiteral("Cnfg Online");
    case lns::StateConfiguredOffline:
        return QStringLiteral("Cnfg Offline");
    case lns::StateSoftOffline:
        return QStringLiteral("Soft Offline");
    case lns::StateConfiguredBypass:
        return QStringLiteral("Cnfg Bypass");
    default:
        return QStringLiteral("?");
    }
}
