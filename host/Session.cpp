#include "Session.h"

#include "DeviceSession.h"
#include "ShutDown.h"
#include "ValueRanges.h"
#include "model/PlugInSettings.h"
#include "platform/lns/EmbeddedObjectServer.h"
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

fMain *Session::MainWindow()
{
    if (!m_mainWindow) {
        m_mainWindow = new fMain();
        m_mainWindow->setObjectServer(createObjectServer().release());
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
}
