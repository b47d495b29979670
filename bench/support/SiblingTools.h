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
};
