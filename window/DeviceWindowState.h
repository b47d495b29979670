#pragma once

#include "platform/lns/LnsObjectServer.h"

#include <QString>
#include <QtGlobal>

// What the bindings of the device window share with the window and the session code: the direction in
// which values flow between raw fields and the user's controls, the flow unit, and the current device.
// The main window is one per process, so this is in effect process-wide.
class DeviceWindowState
{
public:
    // Title of message boxes that name no title of their own.
    static QString applicationTitle() { return QStringLiteral("LNS Device Plug-in"); }
    // Title of questions to the user.
    static QString questionTitle() { return QStringLiteral("KELM Zephyrax01"); }

    // False until the window's first activation has ended (and again while a cancel restores values):
    // raw fields drive the edit fields and bit controls. True: the user's edits drive the raw fields.
    bool WindowLive = false;
    // The unit volume flows are shown in, fixed for the life of the window.
    qint16 FlowUnit = 0;

    // The current device; the session code sets these and a new device command replaces them.
    lns::AppDevicePtr TheDevice;
    lns::NetworkVariablesPtr DeviceNvs;
    bool ConfiguredOnline = false;
    bool MonitoringOn = false;
};
