#pragma once

#include "model/ResourceEntry.h"
#include "model/SupportedCommand.h"
#include "platform/lns/LnsObjectServer.h"

#include <QList>
#include <QString>

// What the registration routines need from the running plug-in: its session (the object server of the
// main window, the open network and system), its identity tables, the progress window and where the
// executable lies. The host provides the real one; tests provide their own.
class RegistrationContext
{
public:
    virtual ~RegistrationContext() = default;

    // TheObjectServer; taking it may create the hidden main window. Never null.
    virtual lns::ObjectServer &objectServer() = 0;
    // TheSystem; null when no network is open.
    virtual lns::SystemPtr system() const = 0;
    // Makes a network and its system the session's TheNetwork and TheSystem (null clears them).
    virtual void setSession(const lns::NetworkPtr &network, const lns::SystemPtr &system) = 0;

    virtual QList<SupportedCommand> supportedCommands() const = 0;
    // Fills the resource table again from the current "LonWorks Path" and returns it.
    virtual QList<ResourceEntry> fillResourceTable() = 0;
    virtual QString developmentProgramId() const = 0;
    // Set by command registration from the object server's remote flag; read by the XIF search.
    virtual bool remoteSession() const = 0;
    virtual void setRemoteSession(bool remote) = 0;

    // The progress window: shown without blocking, a status line (pending events run), closed.
    virtual void showProgress() = 0;
    virtual void status(const QString &text) = 0;
    virtual void closeProgress() = 0;

    // The plug-in's executable (started for its own automation-server registration) and its folder,
    // where "Zx01.xif" is looked for first.
    virtual QString executable() const = 0;
    virtual QString programFolder() const = 0;
    // The command line the process was started with, without the program (empty on a plain start).
    virtual QString commandLine() const = 0;
};
