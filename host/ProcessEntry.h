#pragma once

#include <QStringList>

// The start of the plug-in's process: settings first, then either the automation server (when the
// automation runtime started the process) or the registration command line.
class ProcessEntry
{
public:
    // Runs the process and returns its exit code. args: the command line without the program.
    static int run(const QStringList &args);

    // The automation runtime starts the plug-in with "-Embedding" (also accepted: "/Embedding").
    static bool startedByAutomation(const QStringList &args);
};
