#pragma once

#include <QString>
#include <QStringList>
#include <atomic>

// `zx01 --apply FILE SECTION TARGET... [--only GROUP...] [--dry-run]`: one hood's snapshot carried to
// other hoods without a window, for commissioning a floor. TARGET is a device NETWORK/SUBSYSTEM/DEVICE
// or a subsystem NETWORK/SUBSYSTEM (every hood of this plug-in's program in it but the one the snapshot
// was saved from). For each hood the comparison is printed first; with --dry-run nothing is written.
// Otherwise the values that differ are written as the device window's apply writes them (each refused
// when another user changed it since it was read), read back and compared again. A running count goes
// to standard error, one result line per hood to standard output at the end. SIGINT and SIGTERM stop
// the work before the next hood or value, and the output says which values of the hood went.
class ApplyCommand
{
public:
    enum ExitStatus { AllMatch = 0, SomeDiffer = 1, NotReached = 2 };

    // Whether a command line asks for it (its first argument is "--apply").
    static bool requested(const QStringList &args);
    // Runs with the arguments after "--apply"; needs a QCoreApplication, no display. SIGINT and SIGTERM
    // are caught while it runs.
    static int run(const QStringList &arguments);
    static QString usage();

    // Set by SIGINT and SIGTERM (or a test): the work stops at the next hood or value.
    static std::atomic<bool> &stopRequested();
};
