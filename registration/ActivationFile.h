#pragma once

#include <QString>

// The automation server's registration with the session bus: a D-Bus activation file
// "ZX01.LNSPlugInAPI.service" in the user's services folder ($XDG_DATA_HOME/dbus-1/services), whose Exec
// line starts the executable with "-Embedding" when a director asks for the bus name.
class ActivationFile
{
public:
    static QString servicesFolder();
    static QString filePath();
    // The file's text for an executable (its absolute path, quoted where the bus would split it).
    static QString content(const QString &executable);

    // Writes the file (atomically, creating the folder); false with a reason on failure.
    static bool write(const QString &executable, QString &error);
    // Removes the file; a missing file is no failure. False with a reason when it cannot be removed.
    static bool remove(QString &error);
};
