#pragma once

#include <QString>

// A registration left behind by a removed installation: the automation server's activation file names a
// program that is gone (its package was removed without "zx01 /deregplugin"), so a director's start
// fails with "Failed to execute program" and the registry record names a plug-in that cannot run.
// `lns setup` and the registration window find it and offer to remove it.
class StaleRegistration
{
public:
    // The program the activation file's Exec line starts, unquoted as the bus reads it; empty when there
    // is no file or no Exec line.
    static QString registeredProgram();
    // That program when it is not an executable file; empty when there is no such file or it runs.
    static QString goneProgram();
    // Removes the activation file and the plug-in's registry record, the record first: false with the
    // reason when either is left. What it removed is gone for good (nothing of it can run any more).
    static bool remove(QString &error);
    // The question both offers ask, naming the program.
    static QString question(const QString &program);
};
