#pragma once

#include <QList>
#include <QString>

// The plug-in's identity tables: the one command it supports and the one device resource set it
// brings. Both are filled when the first automation instance is created.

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

// A set of device resource files.
struct ResourceEntry
{
    QString folder; // "<LonWorks Path>\types\User\..." as the registry spells the LonWorks folder
    QString programIdKey;
    qint16 scope = 0;
};

namespace Framework {

// Exactly one entry each; index 0.
QList<SupportedCommand> &SupportedCommands();
QList<ResourceEntry> &ResourceTable();

void FillSupportedCommands();
// Reads "LonWorks Path" from the registry store each time, so a later run sees a changed folder.
void FillResourceTable();

} // namespace Framework
