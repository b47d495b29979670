#pragma once

#include <QString>

class DeviceSession;
class fMain;

// The allowed ranges in the device window's field tooltips come from the device's resource set: the
// one the resource catalog of the LonWorks folder holds for the device's program ID. Each device that
// a command hands to the window is looked up anew; without a resource set the tooltips give the
// ranges of the standard types alone. The tooltips are made again only when the program ID, the
// LonWorks folder or the flow unit differ from the last device's.
class ValueRanges
{
public:
    // Follows the devices the session hands to the window.
    static void follow(DeviceSession &session, fMain &window);
    // Looks up the resource set of the window's device now and gives the window its ranges. With shown,
    // nothing is done when it names what the tooltips show already; it is then set to what they show.
    static void show(fMain &window, QString *shown = nullptr);
};
