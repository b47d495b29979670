#pragma once

#include <QString>
#include <QStringList>

class RegistrationContext;

// The plug-in's registration with the platform: its registry record below PlugInKey, which directors
// read to find it, and its automation server (the D-Bus activation file, written by the executable's
// own "/regserver" run and removed by "/unregserver"). Deregistration first removes the plug-in's
// commands from every network, depending on the mode.
class PlugInRegistration
{
public:
    enum DeregisterMode { MinimalMode = -1, CompleteMode = 0, ExhaustiveMode = 1 };

    // What a registration did (for the command line's exit code; the boxes say it on the window road).
    enum class Outcome { Registered, Updated, NewerVersionRegistered, SelfRegistrationFailed };

    struct Version
    {
        qint16 major = 0;
        qint16 minor = 0;
    };

    explicit PlugInRegistration(RegistrationContext &context);

    // Writes the ten values of PlugInKey unless a newer version is registered, after starting the
    // executable's "/regserver" run (only when the process has a command line). With showMessages the
    // outcome is shown in a box, and a failed start stops the registration; without, the values are
    // written anyway. The result says what happened; it is also SelfRegistrationFailed when the values
    // were written without messages although the start failed.
    Outcome RegisterPlugIn(bool showMessages);
    // Removes the plug-in's commands in every network (modes 0 and 1; other modes act as -1), then its
    // automation-server registration and PlugInKey. Never throws.
    void DeregisterPlugIn(int mode, bool showProgress);
    // Every network of the object server: open it and its system (engineered mode first, then with the
    // kept network interface) and run DeregisterCommands there. Networks and systems that do not open are
    // skipped.
    void DeregisterAllNetworks(bool exhaustive);
    // Starts the executable's "/unregserver" run and deletes PlugInKey, reporting each in a box when
    // showMessages is set.
    void RemoveWindowsRegistration(bool showMessages);

    // Major and minor number of a version text: "1.5" gives 1 and 50, "1.25" 1 and 25, "1.10 beta" 1 and
    // 10, "2" 2 and 0, "" 0 and 0. A number above 32767 counts as 32767, so a registered version too
    // large for 16 bits always counts as newer and is never overwritten.
    static Version ParseVersion(const QString &text);

    // "SOFTWARE\LonWorks\LCA\Plug-Ins\KELM Zephyrax01" below the machine key.
    static QString plugInKey();

    // Set by each DeregisterPlugIn: the progress window is shown and templates may be offered for
    // removal. Process-wide.
    static bool ShowProgress;

private:
    // Starts the executable with one switch, without waiting. False with a description when it cannot.
    bool startSelf(const QString &switchText, QString &error) const;

    RegistrationContext &m_context;
};
