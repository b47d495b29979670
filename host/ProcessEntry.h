#pragma once

#include <QString>
#include <QStringList>

// The start of the plug-in's process: settings first, then, by the command line, the automation server
// (started by the automation runtime with "-Embedding"), a registration switch, or the registration
// window. The switches that show no window run without a display.
class ProcessEntry
{
public:
    enum class Action {
        Automation,  // "-Embedding": serve directors on the session bus
        RegPlugIn,   // "/regplugin"
        DeregPlugIn, // "/deregplugin" with an optional " /deregmode:-1|0|1"
        RegServer,   // "/regserver": write the D-Bus activation file
        UnregServer, // "/unregserver": remove it
        Help,        // "--help", "-h"
        Version,     // "--version"
        Window,      // anything else, also nothing: the registration window
    };
    struct CommandLine
    {
        Action action = Action::Window;
        int deregisterMode = 0;
    };

    // The whole process: chooses the application type by the command line, then runs. argv as main
    // gets it.
    static int main(int argc, char **argv);

    // What a command line asks for. The arguments are joined by one blank, trimmed and lower-cased, and
    // compared whole with the switches; "-Embedding" anywhere means the automation runtime.
    static CommandLine parse(const QStringList &args);
    // The automation runtime starts the plug-in with "-Embedding" (also accepted: "/Embedding").
    static bool startedByAutomation(const QStringList &args);
    // Whether a window can be shown: QT_QPA_PLATFORM names a platform that needs no display server, or
    // the display server it needs (DISPLAY, WAYLAND_DISPLAY) is given.
    static bool displayAvailable();
    static QString usage();

private:
    static int runAutomation();
    static int runRegistrationSwitch(const CommandLine &command);
    static int runWindow();
};
