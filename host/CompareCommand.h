#pragma once

#include <QString>
#include <QStringList>

// `zx01 --compare [--any-device] FILE SECTION NETWORK/SUBSYSTEM/DEVICE`: the snapshot comparison without a
// window, for checking a site's hoods from a script. It reads the snapshot section of the parameter file,
// reads the device's values through the object server, and prints the comparison (volume flows in the
// plug-in's flow unit), naming the device compared and its state. A file of another device, or a device
// that is not configured online, would compare values that say nothing about the hood: refused unless
// --any-device. Exit status: 0 when no configuration property or input variable differs beyond its
// display resolution, 1 when one does, 2 when the comparison cannot be made (usage, file, section,
// network or device; the reason goes to standard error).
class CompareCommand
{
public:
    enum ExitStatus { Equal = 0, Differs = 1, Failed = 2 };

    // Whether a command line asks for the comparison (its first argument is "--compare").
    static bool requested(const QStringList &args);
    // Runs with the arguments after "--compare"; needs a QCoreApplication, no display.
    static int run(const QStringList &arguments);
    static QString usage();
};
