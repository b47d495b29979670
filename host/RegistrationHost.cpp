#include "RegistrationHost.h"

#include "CommandDispatch.h"
#include "Framework.h"
#include "LNSPlugInAPI.h"
#include "Session.h"
#include "platform/core/LnsError.h"
#include "window/fMain.h"
#include "window/fProgress.h"

#include <QCoreApplication>

namespace {
QString theCommandLine;
}

lns::ObjectServer &RegistrationHost::objectServer()
{
    Session &session = Session::instance();
    // Registration needs no window: the object server alone.
    if (!session.ObjectServer())
        throw LnsError(20006, QStringLiteral("No object server is available"), LNSPlugInAPI::Source());
    return *session.TheObjectServer;
}

lns::SystemPtr RegistrationHost::system() const
{
    return Session::instance().TheSystem;
}

void RegistrationHost::setSession(const lns::NetworkPtr &network, const lns::SystemPtr &system)
{
    Session &session = Session::instance();
    session.TheNetwork = network;
    session.TheSystem = system;
    // The open network of a director is no longer the session's: the next networkName opens again.
    session.NetworkOpen = false;
    session.CurrentNetworkName.clear();
}

QList<SupportedCommand> RegistrationHost::supportedCommands() const
{
    // A registration run from the command line creates no automation instance, which would fill it.
    if (Framework::SupportedCommands().isEmpty())
        Framework::FillSupportedCommands();
    return Framework::SupportedCommands();
}

QList<ResourceEntry> RegistrationHost::fillResourceTable()
{
    Framework::FillResourceTable();
    return Framework::ResourceTable();
}

QString RegistrationHost::developmentProgramId() const
{
    return LNSPlugInAPI::currentDevelopmentProgramId();
}

bool RegistrationHost::remoteSession() const
{
    return CommandDispatch::RemoteSession;
}

void RegistrationHost::setRemoteSession(bool remote)
{
    CommandDispatch::RemoteSession = remote;
}

void RegistrationHost::showProgress()
{
    fProgress::window().showSoon();
    QCoreApplication::processEvents();
}

void RegistrationHost::status(const QString &text)
{
    fProgress::window().DisplayStatus(text);
}

void RegistrationHost::closeProgress()
{
    fProgress::closeWindow();
}

QString RegistrationHost::executable() const
{
    return QCoreApplication::applicationFilePath();
}

QString RegistrationHost::programFolder() const
{
    return QCoreApplication::applicationDirPath();
}

QString RegistrationHost::commandLine() const
{
    return theCommandLine;
}

void RegistrationHost::setCommandLine(const QString &line)
{
    theCommandLine = line;
}
