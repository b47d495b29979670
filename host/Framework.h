#pragma once

#include "model/ResourceEntry.h"
#include "model/SupportedCommand.h"

#include <QList>

// The plug-in's identity tables: the one command it supports and the one device resource set it
// brings. Both are filled when the first automation instance is created.

namespace Framework {

// Exactly one entry each; index 0.
QList<SupportedCommand> &SupportedCommands();
QList<ResourceEntry> &ResourceTable();

void FillSupportedCommands();
// Reads "LonWorks Path" from the registry store each time, so a later run sees a changed folder.
void FillResourceTable();

} // namespace Framework
