#pragma once

#include "platform/lns/LnsObjectServer.h"

#include <QString>
#include <functional>

// What the tools need of the session above them, which the host fills in: the object name of the last
// device command, the open network and its system, and the settings file.
struct ToolContext
{
    std::function<QString()> currentObjectName;
    std::function<QString()> currentNetworkName;
    std::function<lns::SystemPtr()> theSystem;
    // The INI file that keeps the diagram's settings (IniFileName() in the plug-in).
    QString iniFile;
};
