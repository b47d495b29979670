#pragma once

#include "registration/RegistrationContext.h"

// The registration routines' view of the running plug-in: the process-wide session (object server of
// the main window, open network and system), the identity tables, the progress window fProgress and
// the executable.
class RegistrationHost : public RegistrationContext
{
public:
    lns::ObjectServer &objectServer() override;
    lns::SystemPtr system() const override;
    void setSession(const lns::NetworkPtr &network, const lns::SystemPtr &system) override;
    QList<SupportedCommand> supportedCommands() const override;
    QList<ResourceEntry> fillResourceTable() override;
    QString developmentProgramId() const override;
    bool remoteSession() const override;
    void setRemoteSession(bool remote) override;
    void showProgress() override;
    void status(const QString &text) override;
    void closeProgress() override;
    QString executable() const override;
    QString programFolder() const override;
    QString commandLine() const override;

    // The command line of the process (without the program), kept by the process entry.
    static void setCommandLine(const QString &line);
};
