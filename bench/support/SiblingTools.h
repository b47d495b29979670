#pragma once

#include <QString>
#include <QStringList>

// The project's executables beside the running benchmark (all land in build/bin).
class SiblingTools
{
public:
    static QString path(const QString &tool);
    // Runs `lns` with the arguments and waits up to a minute; true when it exited with 0.
    static bool runLns(const QStringList &args);
    // Points this process and the tools it starts at a site in `root`: LNS_ROOT, and XDG_DATA_HOME in
    // its "data" folder (where the bus finds activation files).
    static void useSite(const QString &root);
    // `lns setup` and `lns db demo` in the site in use; true when both succeeded.
    static bool makeDemoSite();
};
