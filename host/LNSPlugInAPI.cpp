#include "LNSPlugInAPI.h"

#include "CommandDispatch.h"
#include "DemoScreenshot.h"
#include "DemoTour.h"
#include "RegistrationHost.h"
#include "Session.h"
#include "ShutDown.h"
#include "platform/core/LnsError.h"
#include "platform/ui/ExclusiveWork.h"
#include "platform/ui/Hourglass.h"
#include "registration/CommandRegistration.h"
#include "window/fMain.h"
#include "window/fProgress.h"

#include <QApplication>
#include <QScreen>
#include <cmath>

namespace {
// Wide enough never to wrap, however many instances directors create.
qint64 theDirectorCount = 0;
QString theDevelopmentProgramId;

LNSPlugInAPI::CommandDispatcher &dispatcher()
{
    static LNSPlugInAPI::CommandDispatcher theDispatcher;
    return theDispatcher;
}

const QString kMovedWhileNotNormal =
    QStringLiteral("Plug-in can't be moved or sized while minimized or maximized");

fMain *mainWindow()
{
    return Session::instance().MainWindow();
}

lns::ObjectServer &objectServer()
{
    lns::ObjectServer *server = Session::instance().TheObjectServer;
    if (!server)
        throw LnsError(20006, QStringLiteral("No object server is available"), LNSPlugInAPI::Source());
    return *server;
}

double twipsPerPixel(bool horizontal)
{
    const fMain *window = Session::instance().existingMainWindow();
    const QScreen *screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const double dpi =
        screen ? (horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY()) : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}
} // namespace

void LNSPlugInAPI::setCommandDispatcher(CommandDispatcher newDispatcher)
{
    dispatcher() = std::move(newDispatcher);
}

LNSPlugInAPI::LNSPlugInAPI()
{
    Initialize();
}

LNSPlugInAPI::~LNSPlugInAPI()
{
    Terminate();
}

void LNSPlugInAPI::Initialize()
{
    Session &session = Session::instance();
    if (theDirectorCount == 0) {
        Framework::FillSupportedCommands();
        Framework::FillResourceTable();
        session.ObjectServerOpen = false;
        session.NetworkOpen = false;
        // The object server without the main window: the window is built when it is first needed.
        session.TheObjectServer = session.ObjectServer();
    }
    ++theDirectorCount;
}

void LNSPlugInAPI::Terminate()
{
    --theDirectorCount;
    // Decided when running work has ended: a director may come back before then, and the work still
    // uses the window.
    ExclusiveWork::whenIdle([] {
        if (!Session::instance().mainWindowVisible() && theDirectorCount == 0)
            ShutDown::EndPlugIn();
    });
}

qint64 LNSPlugInAPI::DirectorCount()
{
    return theDirectorCount;
}

void LNSPlugInAPI::requireIdle()
{
    if (ExclusiveWork::busy())
        throw LnsError(BusyError, busyText(), Source());
}

void LNSPlugInAPI::SendCommand(qint32 commandId, qint16 objectClassId, const QString &objectName)
{
    requireIdle();
    ExclusiveWork::Scope work;
    // The progress window is fetched anew after events ran rather than held across them. Its steps let
    // events run as its status lines do: at the first step, then at most once per display frame.
    fProgress::window().showSoon();
    fProgress::letEventsRun();

    // The registration commands: all their work is command registration's.
    if (commandId == 50 || commandId == 51) {
        RegistrationHost context;
        CommandRegistration registration(context);
        if (commandId == 50) {
            fProgress::window().setStatusLine(QStringLiteral("Registering plug-in . . ."));
            fProgress::letEventsRun();
            // The progress window stays open with the error, as the registration left it.
            if (!registration.RegisterCommands())
                throw LnsError(20000, QStringLiteral("Unable to register Supported Commands"), Source());
        } else {
            fProgress::window().setStatusLine(QStringLiteral("Unregistering plug-in . . ."));
            fProgress::letEventsRun();
            registration.DeregisterCommands(false, true);
        }
        fProgress::closeWindow();
        fProgress::letEventsRun();
        return;
    }

    fProgress::window().setStatusLine(QStringLiteral("Initializing plug-in . . ."));
    fProgress::letEventsRun();
    const QList<SupportedCommand> &table = Framework::SupportedCommands();
    bool known = false;
    int matched = -1;
    for (int index = 0; index < table.size() && matched < 0; ++index) {
        if (table[index].commandId == commandId) {
            known = true;
            if (table[index].objectClassId == objectClassId)
                matched = index;
        }
    }

    fProgress::closeWindow();
    fProgress::letEventsRun();

    if (matched >= 0) {
        const DispatchRequest request{matched, commandId, objectClassId, objectName};
        if (dispatcher())
            dispatcher()(request);
        else
            CommandDispatch::Dispatch(request);
        return;
    }
    if (known)
        throw LnsError(20004, QStringLiteral("Object type not supported for this command"), Source());
    throw LnsError(20003, QStringLiteral("Command not supported"), Source());
}

bool LNSPlugInAPI::Visible() const
{
    return Session::instance().mainWindowVisible();
}

void LNSPlugInAPI::setVisible(bool visible)
{
    requireIdle();
    ExclusiveWork::Scope work;
    if (visible) {
        fMain *window = mainWindow();
        window->show();
        window->raise();
        window->activateWindow();
        DemoScreenshot::schedule(*window);
        DemoTour::schedule(*window);
    } else if (fMain *window = Session::instance().existingMainWindow()) {
        window->hide();
    }
}

QString LNSPlugInAPI::networkName() const
{
    return Session::instance().CurrentNetworkName;
}

void LNSPlugInAPI::setNetworkName(const QString &name)
{
    requireIdle();
    ExclusiveWork::Scope work;
    OpenNetwork(name);
}

void LNSPlugInAPI::setNetworkInterfaceName(const QString &name)
{
    requireIdle();
    m_networkInterfaceName = name;
}

void LNSPlugInAPI::OpenNetwork(const QString &name)
{
    Session &session = Session::instance();
    Hourglass hourglass;
    if (name == session.CurrentNetworkName && session.NetworkOpen)
        return;

    try {
        lns::ObjectServer &server = objectServer();
        const bool oldRemote = server.RemoteFlag();
        const bool interfaceGiven = !m_networkInterfaceName.isEmpty();
        bool overInternet = false;

        // The interface name decides between local and remote access; a change of access reopens.
        if (interfaceGiven != oldRemote) {
            if (server.IsOpen()) {
                server.Close();
                session.ObjectServerOpen = false;
            }
            server.setRemoteFlag(interfaceGiven);
        }
        if (!session.ObjectServerOpen) {
            if (server.IsOpen())
                server.Close();
            server.setPreOpenFlag(false);
            if (oldRemote) {
                int flags = server.AccessFlags() & ~(lns::AccessInternet | lns::AccessOtherRemote);
                if (m_networkInterfaceName == QLatin1String("Internet")) {
                    flags |= lns::AccessInternet;
                    overInternet = true;
                } else {
                    flags |= lns::AccessOtherRemote;
                }
                server.setAccessFlags(flags);
            }
            server.Open();
            session.ObjectServerOpen = true;
        }
        if (interfaceGiven && !overInternet)
            server.setActiveNetworkInterface(server.NetworkInterfaces()->Item(m_networkInterfaceName));

        session.TheNetwork = server.Networks()->Item(name);
        session.TheNetwork->Open();
        session.CurrentNetworkName = session.TheNetwork->Name();
        session.TheSystem = session.TheNetwork->Systems()->Item(1);
        session.TheSystem->Open();
        if (overInternet) {
            session.TheSystem->setBatchMode(true);
            session.TheSystem->setIpSetting(0);
            session.TheSystem->setBatchMode(false);
        }
        session.NetworkOpen = true;
        session.TheSystem->setTimingSetting(200);
    } catch (const std::exception &) {
        session.NetworkOpen = false;
        session.CurrentNetworkName.clear();
        throw LnsError(20006, QStringLiteral("Cannot open the network ") + LnsError::nameInText(name),
                       Source());
    }
}

bool LNSPlugInAPI::Remote() const
{
    return objectServer().RemoteFlag();
}

void LNSPlugInAPI::setRemote(bool remote)
{
    requireIdle();
    ExclusiveWork::Scope work;
    Session &session = Session::instance();
    lns::ObjectServer &server = objectServer();
    session.ObjectServerOpen = server.IsOpen();
    // The server and its network are shared by every director: a set that changes nothing leaves them
    // open, so another director's network is not closed under it.
    if (remote == server.RemoteFlag())
        return;
    if (!session.ObjectServerOpen) {
        server.setRemoteFlag(remote);
        return;
    }
    server.Close();
    // Closing the object server closed the network and its system: the flags say so, and the next
    // networkName set opens them again instead of taking them as open.
    session.NetworkOpen = false;
    session.CurrentNetworkName.clear();
    server.setRemoteFlag(remote);
    try {
        server.Open();
    } catch (...) {
        // Not open after all: the next networkName set opens it.
        session.ObjectServerOpen = false;
        throw;
    }
}

qint32 LNSPlugInAPI::Height() const
{
    const double tpp = twipsPerPixelY();
    return pixelsFromTwips(mainWindow()->frameGeometry().height() * tpp, tpp);
}

void LNSPlugInAPI::setHeight(qint32 pixels)
{
    fMain *window = mainWindow();
    if (window->hasFixedBorder())
        raiseReadOnly();
    requireIdle();
    requireNormalState();
    const double tpp = twipsPerPixelY();
    window->resize(window->width(), pixelsFromTwips(pixels * tpp, tpp));
}

qint32 LNSPlugInAPI::Width() const
{
    const double tpp = twipsPerPixelX();
    return pixelsFromTwips(mainWindow()->frameGeometry().width() * tpp, tpp);
}

void LNSPlugInAPI::setWidth(qint32 pixels)
{
    fMain *window = mainWindow();
    if (window->hasFixedBorder())
        raiseReadOnly();
    requireIdle();
    requireNormalState();
    const double tpp = twipsPerPixelX();
    window->resize(pixelsFromTwips(pixels * tpp, tpp), window->height());
}

qint32 LNSPlugInAPI::Left() const
{
    const double tpp = twipsPerPixelX();
    return pixelsFromTwips(mainWindow()->pos().x() * tpp, tpp);
}

void LNSPlugInAPI::setLeft(qint32 pixels)
{
    requireIdle();
    requireNormalState();
    fMain *window = mainWindow();
    const double tpp = twipsPerPixelX();
    window->move(pixelsFromTwips(pixels * tpp, tpp), window->pos().y());
}

bool LNSPlugInAPI::Minimized() const
{
    const fMain *window = Session::instance().existingMainWindow();
    return window && window->windowState().testFlag(Qt::WindowMinimized);
}

void LNSPlugInAPI::setMinimized(bool minimized)
{
    requireIdle();
    fMain *window = mainWindow();
    const Qt::WindowStates state = window->windowState();
    window->setWindowState(minimized ? state | Qt::WindowMinimized : state & ~Qt::WindowMinimized);
    if (!window->isVisible())
        throw LnsError(
            20006,
            QStringLiteral("Can not modify the minimzed property when invisble. The property will be "
                           "applied the next time the plug-in is made visible"),
            Source());
}

void LNSPlugInAPI::setManufacturerID(const QString &)
{
    raiseReadOnly();
}

void LNSPlugInAPI::setManufacturerName(const QString &)
{
    raiseReadOnly();
}

void LNSPlugInAPI::setLcaVersion(const QString &)
{
    raiseReadOnly();
}

void LNSPlugInAPI::setVersion(const QString &)
{
    raiseReadOnly();
}

qint32 LNSPlugInAPI::Top() const
{
    const double tpp = twipsPerPixelY();
    return pixelsFromTwips(mainWindow()->pos().y() * tpp, tpp);
}

void LNSPlugInAPI::setTop(qint32 pixels)
{
    requireIdle();
    requireNormalState();
    fMain *window = mainWindow();
    const double tpp = twipsPerPixelY();
    window->move(window->pos().x(), pixelsFromTwips(pixels * tpp, tpp));
}

void LNSPlugInAPI::setName(const QString &)
{
    raiseReadOnly();
}

QString LNSPlugInAPI::DevelopmentProgramId() const
{
    return theDevelopmentProgramId;
}

QString LNSPlugInAPI::currentDevelopmentProgramId()
{
    return theDevelopmentProgramId;
}

void LNSPlugInAPI::setDevelopmentProgramId(const QString &value)
{
    requireIdle();
    theDevelopmentProgramId = value.size() == 16 ? value : QString();
}

double LNSPlugInAPI::twipsPerPixelX()
{
    return twipsPerPixel(true);
}

double LNSPlugInAPI::twipsPerPixelY()
{
    return twipsPerPixel(false);
}

qint32 LNSPlugInAPI::pixelsFromTwips(double twips, double twipsPerPixel)
{
    // std::nearbyint rounds ties to even in the default rounding mode.
    return static_cast<qint32>(std::nearbyint(twips / twipsPerPixel));
}

void LNSPlugInAPI::raiseReadOnly()
{
    throw LnsError(20002, QStringLiteral("Attempt to write to read-only property"), Source());
}

void LNSPlugInAPI::requireNormalState()
{
    const Qt::WindowStates state = mainWindow()->windowState();
    if (state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        throw LnsError(20006, kMovedWhileNotNormal, Source());
}
