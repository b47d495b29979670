#pragma once

#include <QString>
#include <QStringList>

class CRegistry;
class RegistrationContext;

// The plug-in's registration with the platform: its registry record below PlugInKey, which directors
// read to find it, and its automation server (the D-Bus activation file, written by the executable's
// own "/regserver" run and removed by "/unregserver"), which follows the committed record. Deregistration
// first removes the plug-in's commands from every network, depending on the mode.
class PlugInRegistration
{
public:
    enum DeregisterMode { MinimalMode = -1, CompleteMode = 0, ExhaustiveMode = 1 };

    // What a registration did (for the command line's exit code; the boxes say it on the window road).
    enum class Outcome {
        Registered,
        Updated,
        NewerVersionRegistered, // nothing written
        SelfRegistrationFailed, // "/regserver" could not be run or failed: the record put back as it was
        StoreFailed,            // the registry store could not be read or written: nothing written
    };

    struct Version
    {
        qint16 major = 0;
        qint16 minor = 0;
    };

    explicit PlugInRegistration(RegistrationContext &context);

    // Registers the plug-in unless a newer version is registered: the ten values of PlugInKey, written
    // in one update of the registry store, and once they are committed the executable's "/regserver"
    // run (only when the process has a command line), waited for. All or nothing: when the store cannot
    // be read or written, or "/regserver" fails, the record is left or put back as it was and failures()
    // says why in one line. With showMessages the outcome is shown in a box, failures included.
    Outcome RegisterPlugIn(bool showMessages);
    // What the last registration or deregistration could not do, one line each naming the cause (the
    // registry store, the automation server, a network whose commands stayed); empty when it did all it
    // was asked for.
    QStringList failures() const { return m_failures; }

    // Takes the registry store for writing, then removes the plug-in's commands in every network (modes
    // 0 and 1; other modes act as -1), then its automation-server registration and PlugInKey. A store
    // that cannot be written stops it before any network is touched. Never throws; what it could not do
    // is in failures() (naming the networks already cleaned when a later step failed) and, with
    // showProgress, shown in a box.
    void DeregisterPlugIn(int mode, bool showProgress);
    // Every network of the object server: open it and its system (engineered mode first, then with the
    // kept network interface) and run DeregisterCommands there. A network or system that does not open is
    // skipped and named in failures(). Returns the names of the networks it cleaned.
    QStringList DeregisterAllNetworks(bool exhaustive);
    // Deletes PlugInKey and runs the executable's "/unregserver", both or neither, reporting the outcome
    // in a box when showMessages is set. A registry store that cannot be used is reported as such, not
    // as a missing record.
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
    // Runs the executable with one switch and waits for it (at most selfRunTimeoutMs); the run is killed
    // when this process dies. False with the reason, in the run's own words where it gave them, when it
    // cannot start or does not succeed.
    bool runSelf(const QString &switchText, QString &error) const;
    Outcome fail(Outcome outcome, const QString &text, bool showMessages, const QString &boxText);
    // A deregistration the registry store refused: the reason in failures() and, with showMessages, a box.
    void storeFailed(const QString &reason, bool showMessages);
    // RemoveWindowsRegistration's work in an update the caller has begun; `cleaned` names the networks
    // whose commands went before, for the message of a failure.
    void removeRecord(CRegistry &registry, bool showMessages, const QStringList &cleaned);

    RegistrationContext &m_context;
    QStringList m_failures;
};
