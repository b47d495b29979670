#pragma once

#include <QString>

// The short text of a device state ("Cnfg Online", "Unconfigured", …) as the window's status line and the
// command-line runs show it.
class DeviceStateText
{
public:
    static QString of(int state);
};
