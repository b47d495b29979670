#include "Session.h"

#include "DeviceSession.h"
#include "ShutDown.h"
#include "platform/lns/EmbeddedObjectServer.h"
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
        DeviceSession::attach(*m_mainWindow);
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
