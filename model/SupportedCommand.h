#pragma once

#include <QString>

// A command the plug-in handles, as it is registered with LNS.
struct SupportedCommand
{
    qint32 commandId = 0;
    qint32 objectClassId = 0; // 7: application device
    QString appName;          // component application name registered for the command
    QString description;
    bool askDefault = false; // registration asks to make the plug-in the default for the command
    qint32 scope = 0;        // 1 object server, 2 system, 3 device template, 4 LonMark object of a template
    QString programId;       // device program ID the command is registered for
    QString templateName;
    QString lonMarkObject; // scope 4 only
};
