#include "Session.h"

#include "DeviceSession.h"
#include "ShutDown.h"
#include "ValueRanges.h"
#include "model/PlugInSettings.h"
#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/ui/EventLog.h"
#include "tools/ParameterFileTool.h"
#include "tools/ToolWindows.h"
#include "window/fMain.h"

namespace {
Session::ObjectServerFactory &factory()
{
    static Session::ObjectServerFactory theFactory;
    return theFactory;
}
} // namespace

Session &Session::instance()
{
    static Session session;
    return session;
}

lns::ObjectServer *Session::ObjectServer()
{
    if (!TheObjectServer) {
        m_serverWithoutWindow = createObjectServer();
        TheObjectServer = m_serverWithoutWindow.get();
    }
    return TheObjectServer;
}

fMain *Session::MainWindow()
{
    if (!m_mainWindow) {
        m_mainWindow = new fMain();
        ObjectServer();
        if (m_serverWithoutWindow)
            m_mainWindow->setObjectServer(m_serverWithoutWindow.release());
        ShutDown::connectMainWindow();
        DeviceSession &deviceSession = DeviceSession::attach(*m_mainWindow);
        ToolContext context;
        context.currentObjectName = [] { return Session::instance().CurrentObjectName; };
        context.currentNetworkName = [] { return Session::instance().CurrentNetworkName; };
        context.theSystem = [] { return Session::instance().TheSystem; };
        context.iniFile = IniFileName();
        ToolWindows &tools = ToolWindows::attach(*m_mainWindow, context);
        // A save always goes into the file of the device the window shows.
        QObject::connect(&deviceSession, &DeviceSession::deviceChanged, &tools.parameterFile(),
                         &ParameterFileTool::deviceChanged);
        // A stored flow unit that was not taken is told where the user reads what the plug-in did.
        if (const QString note = flowUnitNote(); !note.isEmpty())
            m_mainWindow->EchLog()->addMessage(note);
        ValueRanges::follow(deviceSession, *m_mainWindow);
    }
    return m_mainWindow.data();
}

fMain *Session::existingMainWindow() const
{
    return m_mainWindow.data();
}

bool Session::mainWindowVisible() const
{
    return m_mainWindow && m_mainWindow->isVisible();
}

void Session::setObjectServerFactory(ObjectServerFactory newFactory)
{
    factory() = std::move(newFactory);
}

std::unique_ptr<lns::ObjectServer> Session::createObjectServer()
{
    if (factory())
        return factory()();
    return std::make_unique<lns::EmbeddedObjectServer>();
}

void Session::forgetMainWindow()
{
    m_mainWindow = nullptr;
    TheObjectServer = nullptr;
    // Deleted once the event that led here is done, as the window is.
    if (m_serverWithoutWindow)
        m_serverWithoutWindow.release()->deleteLater();
}
