#pragma once

#include "platform/lns/LnsObjectServer.h"

#include <QStringList>

// A device's 53 values as the object server gives them now, in the data-point table's order, for the
// command-line runs that compare a hood with a snapshot or report it.
class DeviceValues
{
public:
    // An output that cannot be read says why in its place (outputs are shown, never compared); any other
    // value that cannot be read throws, naming the value.
    static QStringList read(const lns::AppDevicePtr &device);
};
