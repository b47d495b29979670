#include "HostFixture.h"

#include "host/LNSPlugInAPI.h"
#include "host/Session.h"
#include "host/ShutDown.h"
#include "window/fMain.h"
#include "window/fProgress.h"

#include <QApplication>

void HostFixture::SetUp()
{
    PromptService::install(&prompts);
    Session::setObjectServerFactory([this] {
        auto server = std::make_unique<fake::ObjectServer>();
        server->addNetwork(QStringLiteral("Lab2"));
        m_server = server.get();
        return server;
    });
    ShutDown::setProcessEnd([this] { ++processEnds; });
}

void HostFixture::TearDown()
{
    ASSERT_EQ(LNSPlugInAPI::DirectorCount(), 0) << "a test left instances behind";
    if (Session::instance().existingMainWindow() || Session::instance().TheObjectServer)
        ShutDown::EndPlugIn();
    fProgress::closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Session &session = Session::instance();
    // A broken shutdown that kept the deleted window's object server must fail its own test only,
    // not crash the tests after it.
    if (!session.existingMainWindow())
        session.TheObjectServer = nullptr;
    session.CurrentNetworkName.clear();
    session.CurrentObjectName.clear();
    session.ObjectPath.clear();
    LNSPlugInAPI::setCommandDispatcher({});
    ShutDown::setProcessEnd({});
    Session::setObjectServerFactory({});
    PromptService::install(nullptr);
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}
