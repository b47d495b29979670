#include "host/LNSPlugInAPI.h"
#include "HostFixture.h"
#include "host/DeviceSession.h"
#include "host/Framework.h"
#include "host/Session.h"
#include "platform/registry/RegistryStore.h"
#include "window/fMain.h"
#include "window/fProgress.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Runs the call and returns the automation error it raised; number 0 when it raised none.
LnsError raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const LnsError &error) {
        return error;
    }
    return LnsError(0, QString(), QString());
}

const QString kSource = QStringLiteral("KELM Zephyrax01");

class LNSPlugInAPITest : public HostFixture
{
protected:
    // The main window, built when a test first needs it, as any caller does.
    fMain *window() { return Session::instance().MainWindow(); }
    fMain *existingWindow() { return Session::instance().existingMainWindow(); }
};

TEST_F(LNSPlugInAPITest, IdentityPropertiesAreReadOnlyAndKeepTheirValues)
{
    LNSPlugInAPI api;
    struct Case
    {
        const char *name;
        std::function<void(LNSPlugInAPI &)> set;
        std::function<QString(const LNSPlugInAPI &)> get;
        const char *value;
    };
    const Case cases[] = {
        {"Name", [](LNSPlugInAPI &a) { a.setName(QStringLiteral("x")); },
         [](const LNSPlugInAPI &a) { return a.Name(); }, "KELM Zephyrax01"},
        {"Version", [](LNSPlugInAPI &a) { a.setVersion(QStringLiteral("9.9")); },
         [](const LNSPlugInAPI &a) { return a.Version(); }, "1.0"},
        {"LcaVersion", [](LNSPlugInAPI &a) { a.setLcaVersion(QString()); },
         [](const LNSPlugInAPI &a) { return a.LcaVersion(); }, "3.0"},
        {"ManufacturerName",
         [](LNSPlugInAPI &a) { a.setManufacturerName(QStringLiteral("Rede. Kelm GmbH")); },
         [](const LNSPlugInAPI &a) { return a.ManufacturerName(); }, "Rede. Kelm GmbH"},
        {"ManufacturerID", [](LNSPlugInAPI &a) { a.setManufacturerID(QStringLiteral("1")); },
         [](const LNSPlugInAPI &a) { return a.ManufacturerID(); }, "179"},
    };
    for (const Case &c : cases) {
        const LnsError error = raised([&] { c.set(api); });
        EXPECT_EQ(error.number(), 20002) << c.name;
        EXPECT_EQ(error.description(), QStringLiteral("Attempt to write to read-only property")) << c.name;
        EXPECT_EQ(error.source(), kSource) << c.name;
        EXPECT_EQ(c.get(api), QLatin1String(c.value)) << c.name;
    }
}

TEST_F(LNSPlugInAPITest, HeightAndWidthAreReadOnlyInEveryWindowState)
{
    LNSPlugInAPI api;
    const QSize before = window()->size();
    for (const Qt::WindowState state : {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized}) {
        window()->setWindowState(state);
        EXPECT_EQ(raised([&] { api.setHeight(100); }).number(), 20002) << state;
        EXPECT_EQ(raised([&] { api.setWidth(100); }).number(), 20002) << state;
    }
    EXPECT_EQ(window()->size(), before);
    EXPECT_EQ(api.Width(), window()->frameGeometry().width());
    EXPECT_EQ(api.Height(), window()->frameGeometry().height());
}

TEST_F(LNSPlugInAPITest, LeftAndTopAreRefusedUnlessTheWindowStateIsNormal)
{
    LNSPlugInAPI api;
    window()->move(40, 50);
    for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowMinimized}) {
        window()->setWindowState(state);
        for (const auto &set : {std::function<void()>([&] { api.setLeft(300); }),
                                std::function<void()>([&] { api.setTop(300); })}) {
            const LnsError error = raised(set);
            EXPECT_EQ(error.number(), 20006) << state;
            EXPECT_EQ(error.description(),
                      QStringLiteral("Plug-in can't be moved or sized while minimized or maximized"));
        }
        EXPECT_EQ(window()->pos(), QPoint(40, 50)) << "the window did not move";
    }
    window()->setWindowState(Qt::WindowNoState);
    api.setLeft(300);
    api.setTop(120);
    EXPECT_EQ(window()->pos(), QPoint(300, 120));
}

TEST_F(LNSPlugInAPITest, LeftOf300PixelsIs4500TwipsAt15TwipsPerPixel)
{
    LNSPlugInAPI api;
    api.setLeft(300);
    EXPECT_EQ(api.Left(), 300);
    // Tests run on the offscreen platform, whose screen has 96 dpi: 1440 / 96 = 15 twips per pixel.
    ASSERT_EQ(window()->screen()->logicalDotsPerInchX(), 96.0);
    EXPECT_EQ(LNSPlugInAPI::twipsPerPixelX(), 15.0);
    EXPECT_EQ(LNSPlugInAPI::twipsPerPixelY(), 15.0);
    EXPECT_EQ(api.Left() * LNSPlugInAPI::twipsPerPixelX(), 4500.0);
}

TEST_F(LNSPlugInAPITest, TwipsBecomePixelsRoundedHalfToEven)
{
    struct Case
    {
        double twips;
        double tpp;
        int pixels;
    };
    for (const Case &c : {Case{4500, 15, 300}, Case{337.5, 15, 22}, Case{352.5, 15, 24}, Case{-22.5, 15, -2},
                          Case{4320, 14.4, 300}, Case{7, 14, 0}, Case{21, 14, 2}}) {
        EXPECT_EQ(LNSPlugInAPI::pixelsFromTwips(c.twips, c.tpp), c.pixels) << c.twips << " / " << c.tpp;
    }
}

TEST_F(LNSPlugInAPITest, MinimizedWhileHiddenIsAppliedThenRefused)
{
    LNSPlugInAPI api;
    ASSERT_FALSE(api.Visible());
    const LnsError error = raised([&] { api.setMinimized(true); });
    EXPECT_EQ(error.number(), 20006);
    EXPECT_EQ(error.description(),
              QStringLiteral("Can not modify the minimzed property when invisble. The property "
                             "will be applied the next time the plug-in is made visible"));
    EXPECT_TRUE(api.Minimized()) << "the state set before the error stays";
    EXPECT_EQ(raised([&] { api.setMinimized(false); }).number(), 20006);
    EXPECT_FALSE(api.Minimized());
}

TEST_F(LNSPlugInAPITest, MinimizedWhileVisibleRaisesNothing)
{
    LNSPlugInAPI api;
    api.setVisible(true);
    EXPECT_EQ(raised([&] { api.setMinimized(true); }).number(), 0);
    EXPECT_TRUE(api.Minimized());
    api.setMinimized(false);
    api.setVisible(false);
}

TEST_F(LNSPlugInAPITest, DevelopmentProgramIdKeepsOnlySixteenCharacters)
{
    LNSPlugInAPI api;
    struct Case
    {
        const char *value;
        const char *stored;
    };
    for (const Case &c : {Case{"9000B3500A04044", ""}, Case{"9000B3500A040440", "9000B3500A040440"},
                          Case{"9000B3500A0404401", ""}, Case{"", ""}}) {
        api.setDevelopmentProgramId(QLatin1String("9000B3500A040441")); // something stored before
        api.setDevelopmentProgramId(QLatin1String(c.value));
        EXPECT_EQ(api.DevelopmentProgramId(), QLatin1String(c.stored)) << c.value;
    }
    LNSPlugInAPI second;
    EXPECT_EQ(second.DevelopmentProgramId(), api.DevelopmentProgramId()) << "the value is process-wide";
}

TEST_F(LNSPlugInAPITest, NetworkInterfaceNameIsPerInstance)
{
    LNSPlugInAPI first;
    LNSPlugInAPI second;
    first.setNetworkInterfaceName(QStringLiteral("LON1"));
    EXPECT_EQ(first.NetworkInterfaceName(), QStringLiteral("LON1"));
    EXPECT_EQ(second.NetworkInterfaceName(), QString());
}

TEST_F(LNSPlugInAPITest, FirstInstanceFillsTablesAndLeavesTheWindowUntilItIsNeeded)
{
    RegistryStore(LnsPaths::registryFile())
        .setString(RegistryStore::LocalMachine, QStringLiteral("SOFTWARE\\LonWorks"),
                   QStringLiteral("LonWorks Path"), QStringLiteral("/opt/lon"));
    ASSERT_EQ(existingWindow(), nullptr);
    {
        LNSPlugInAPI api;
        EXPECT_EQ(existingWindow(), nullptr) << "an instance alone builds no window";
        ASSERT_NE(Session::instance().TheObjectServer, nullptr);
        EXPECT_FALSE(api.Visible());
        EXPECT_FALSE(api.Minimized());
        api.setVisible(false);
        EXPECT_EQ(existingWindow(), nullptr) << "nothing to hide";
        EXPECT_EQ(LNSPlugInAPI::DirectorCount(), 1);
        // Built hidden when first needed, with the session's object server.
        lns::ObjectServer *server = Session::instance().TheObjectServer;
        ASSERT_NE(window(), nullptr);
        EXPECT_FALSE(window()->isVisible());
        EXPECT_EQ(window()->lcaOS(), server);
        EXPECT_EQ(Session::instance().TheObjectServer, server);

        ASSERT_EQ(Framework::SupportedCommands().size(), 1);
        const SupportedCommand &command = Framework::SupportedCommands()[0];
        EXPECT_EQ(command.commandId, 13);
        EXPECT_EQ(command.objectClassId, 7);
        EXPECT_EQ(command.appName, QStringLiteral("KELM Quorvalent Zephyrax01"));
        EXPECT_EQ(command.description, QStringLiteral("Configure Zephyrax01"));
        EXPECT_FALSE(command.askDefault);
        EXPECT_EQ(command.scope, 3);
        EXPECT_EQ(command.programId, QStringLiteral("9000B3500A040440"));
        EXPECT_EQ(command.templateName, QStringLiteral("KELM ZX01"));
        EXPECT_EQ(command.lonMarkObject, QString());

        ASSERT_EQ(Framework::ResourceTable().size(), 1);
        EXPECT_EQ(Framework::ResourceTable()[0].folder,
                  QStringLiteral("/opt/lon\\types\\User\\Vorivovi Kelm GmbH\\Vorivovi Kelm GmbH"));
        EXPECT_EQ(Framework::ResourceTable()[0].programIdKey, QStringLiteral("9000B3500A040400"));
        EXPECT_EQ(Framework::ResourceTable()[0].scope, 3);

        fMain *first = window();
        LNSPlugInAPI second;
        EXPECT_EQ(window(), first) << "instances share one window";
        EXPECT_EQ(LNSPlugInAPI::DirectorCount(), 2);
    }
    EXPECT_EQ(LNSPlugInAPI::DirectorCount(), 0);
}

TEST_F(LNSPlugInAPITest, LastReleaseWithHiddenWindowEndsThePlugIn)
{
    auto first = std::make_unique<LNSPlugInAPI>();
    auto second = std::make_unique<LNSPlugInAPI>();
    first.reset();
    EXPECT_EQ(processEnds, 0);
    second.reset();
    EXPECT_EQ(processEnds, 1);
    EXPECT_EQ(existingWindow(), nullptr);
    EXPECT_EQ(Session::instance().TheObjectServer, nullptr);
}

TEST_F(LNSPlugInAPITest, LastReleaseWithVisibleWindowKeepsThePlugIn)
{
    auto api = std::make_unique<LNSPlugInAPI>();
    api->setVisible(true);
    api.reset();
    EXPECT_EQ(processEnds, 0);
    ASSERT_NE(existingWindow(), nullptr);
    EXPECT_TRUE(window()->isVisible());
    // Closing the window then ends it: no director is left to use the process.
    window()->close();
    EXPECT_EQ(processEnds, 1);
}

TEST_F(LNSPlugInAPITest, ClosingTheWindowWhileDirectorsRemainKeepsThePlugIn)
{
    auto api = std::make_unique<LNSPlugInAPI>();
    api->setVisible(true);
    window()->close();
    EXPECT_EQ(processEnds, 0);
    ASSERT_NE(existingWindow(), nullptr) << "the plug-in ended although a director remains";
    EXPECT_FALSE(window()->Timer1()->isActive());
    api.reset();
    EXPECT_EQ(processEnds, 1) << "the last release after the close ends it";
}

// --- OpenNetwork ---

TEST_F(LNSPlugInAPITest, NetworkNameIsEmptyBeforeAndAfterAFailedOpen)
{
    LNSPlugInAPI api;
    EXPECT_EQ(api.networkName(), QString());
    const LnsError error = raised([&] { api.setNetworkName(QStringLiteral("Nowhere")); });
    EXPECT_EQ(error.number(), 20006);
    EXPECT_EQ(error.description(), QStringLiteral("Cannot open the network Nowhere"));
    EXPECT_EQ(error.source(), kSource);
    EXPECT_EQ(api.networkName(), QString());
    EXPECT_FALSE(Session::instance().NetworkOpen);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the pointer is restored after a failure";

    api.setNetworkName(QStringLiteral("Lab2"));
    EXPECT_EQ(api.networkName(), QStringLiteral("Lab2"));
    EXPECT_EQ(raised([&] { api.setNetworkName(QStringLiteral("Nowhere")); }).number(), 20006);
    EXPECT_EQ(api.networkName(), QString()) << "a failed open forgets the network opened before";
    EXPECT_FALSE(Session::instance().NetworkOpen) << "and no longer counts it as open";
}

TEST_F(LNSPlugInAPITest, HugeNetworkNameIsCutInTheErrorText)
{
    LNSPlugInAPI api;
    const QString name = QStringLiteral("N") + QString(8 * 1024 * 1024, QLatin1Char('x'));
    const LnsError error = raised([&] { api.setNetworkName(name); });
    EXPECT_EQ(error.number(), 20006);
    EXPECT_EQ(error.description(), QStringLiteral("Cannot open the network ") + name.left(256) +
                                       QStringLiteral("... (cut, 8388609 characters in all)"));
    // Names of ordinary length are repeated whole.
    const QString longest(256, QLatin1Char('y'));
    EXPECT_EQ(raised([&] { api.setNetworkName(longest); }).description(),
              QStringLiteral("Cannot open the network ") + longest);
}

TEST_F(LNSPlugInAPITest, NetworkNameReadsAsLnsSpellsIt)
{
    LNSPlugInAPI api;
    api.setNetworkName(QStringLiteral("lab2"));
    EXPECT_EQ(api.networkName(), QStringLiteral("Lab2"));
    const Session &session = Session::instance();
    EXPECT_TRUE(session.NetworkOpen);
    EXPECT_TRUE(session.ObjectServerOpen);
    EXPECT_TRUE(session.TheNetwork->IsOpen());
    EXPECT_TRUE(session.TheSystem->IsOpen());
    EXPECT_FALSE(server()->PreOpenFlag());
    ASSERT_FALSE(server()->log.calls.isEmpty());
    EXPECT_EQ(server()->log.calls.last(), QStringLiteral("system.TimingSetting=200"));
}

TEST_F(LNSPlugInAPITest, SameNetworkTwiceOpensOnceAndAFailedOpenIsTriedAgain)
{
    LNSPlugInAPI api;
    server()->networks.value(QStringLiteral("lab2"))->failOpens = 1;
    EXPECT_EQ(raised([&] { api.setNetworkName(QStringLiteral("Lab2")); }).number(), 20006);
    api.setNetworkName(QStringLiteral("Lab2"));
    api.setNetworkName(QStringLiteral("Lab2"));
    EXPECT_EQ(server()->log.count(QStringLiteral("network.Open")), 2);
    EXPECT_EQ(server()->log.count(QStringLiteral("server.Open")), 1) << "the object server stays open";
}

TEST_F(LNSPlugInAPITest, AccessOverTheInternetWhenRemoteWasSet)
{
    LNSPlugInAPI api;
    server()->setRemoteFlag(true);
    server()->setAccessFlags(0x31);
    api.setNetworkInterfaceName(QStringLiteral("Internet"));
    api.setNetworkName(QStringLiteral("Lab2"));
    EXPECT_EQ(server()->AccessFlags(), 0x11);
    EXPECT_EQ(server()->ActiveNetworkInterface(), nullptr);
    EXPECT_TRUE(server()->log.calls.contains(QStringLiteral("system.IpSetting=0")));
}

TEST_F(LNSPlugInAPITest, OtherRemoteInterfaceIsMadeActive)
{
    LNSPlugInAPI api;
    server()->setRemoteFlag(true);
    server()->setAccessFlags(0x11);
    api.setNetworkInterfaceName(QStringLiteral("LON1"));
    api.setNetworkName(QStringLiteral("Lab2"));
    EXPECT_EQ(server()->AccessFlags(), 0x21);
    ASSERT_NE(server()->ActiveNetworkInterface(), nullptr);
    EXPECT_EQ(server()->ActiveNetworkInterface()->Name(), QStringLiteral("LON1"));
    EXPECT_FALSE(server()->log.calls.contains(QStringLiteral("system.IpSetting=0")));
}

TEST_F(LNSPlugInAPITest, InterfaceGivenWhileLocalSetsRemoteAndReopensWithoutTouchingAccessBits)
{
    LNSPlugInAPI api;
    api.setNetworkName(QStringLiteral("Lab2"));
    server()->setAccessFlags(0x05);
    server()->log.calls.clear();
    api.setNetworkInterfaceName(QStringLiteral("LON1"));
    Session::instance().NetworkOpen = false; // the same name would otherwise change nothing
    api.setNetworkName(QStringLiteral("Lab2"));
    EXPECT_TRUE(api.Remote());
    EXPECT_EQ(server()->AccessFlags(), 0x05);
    EXPECT_EQ(server()->log.count(QStringLiteral("server.Close")), 1);
    EXPECT_EQ(server()->log.count(QStringLiteral("server.Open")), 1);
    EXPECT_EQ(server()->ActiveNetworkInterface()->Name(), QStringLiteral("LON1"));
}

TEST_F(LNSPlugInAPITest, RemoteReopensAnOpenObjectServerOnly)
{
    LNSPlugInAPI api;
    api.setRemote(true);
    EXPECT_TRUE(api.Remote());
    EXPECT_FALSE(server()->IsOpen());
    EXPECT_EQ(server()->log.count(QStringLiteral("server.Open")), 0);

    api.setNetworkName(QStringLiteral("Lab2"));
    server()->log.calls.clear();
    // Opening without an interface went back to local access: the same again changes nothing.
    api.setRemote(false);
    EXPECT_EQ(server()->log.calls, QStringList());
    EXPECT_EQ(api.networkName(), QStringLiteral("Lab2"));
    api.setRemote(true);
    EXPECT_EQ(server()->log.calls,
              QStringList({QStringLiteral("server.Close"), QStringLiteral("server.RemoteFlag=1"),
                           QStringLiteral("server.Open")}));
    EXPECT_TRUE(Session::instance().ObjectServerOpen);
}

TEST_F(LNSPlugInAPITest, AbortedMonitoringSwitchEndsItsBatch)
{
    LNSPlugInAPI api;
    api.setNetworkName(QStringLiteral("Lab2"));
    // A device counted online whose network variables cannot be found: the first variable fails.
    window()->ConfiguredOnline = true;
    server()->log.calls.clear();
    prompts.addAnswer(PromptAnswer::Abort);
    EXPECT_FALSE(DeviceSession::attach(*window()).SetMonitoring(true));
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_EQ(prompts.requests()[0].text, QStringLiteral("Network variables not found"));
    QStringList batch;
    for (const QString &call : std::as_const(server()->log.calls)) {
        if (call.startsWith(QStringLiteral("system.BatchMode")))
            batch.append(call);
    }
    EXPECT_EQ(batch,
              QStringList({QStringLiteral("system.BatchMode=1"), QStringLiteral("system.BatchMode=0")}))
        << "batch mode is off again after Abort";
    EXPECT_FALSE(window()->MonitoringOn);
}

// --- SendCommand ---

TEST_F(LNSPlugInAPITest, UnsupportedCommandsAndClassesRaiseTheirErrors)
{
    LNSPlugInAPI api;
    int dispatched = 0;
    LNSPlugInAPI::setCommandDispatcher([&](const LNSPlugInAPI::DispatchRequest &) { ++dispatched; });
    struct Case
    {
        int command;
        int objectClass;
        int number;
        const char *description;
    };
    for (const Case &c : {Case{12, 7, 20003, "Command not supported"},
                          Case{13, 5, 20004, "Object type not supported for this command"}}) {
        const LnsError error = raised([&] {
            api.SendCommand(c.command, static_cast<qint16>(c.objectClass),
                            QStringLiteral("Lab2/Floor3/Hood7"));
        });
        EXPECT_EQ(error.number(), c.number) << c.command << "/" << c.objectClass;
        EXPECT_EQ(error.description(), QLatin1String(c.description));
        EXPECT_EQ(error.source(), kSource);
        EXPECT_EQ(fProgress::current(), nullptr) << "the progress window is closed";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(dispatched, 0);
}

TEST_F(LNSPlugInAPITest, RegistrationCommandsAreNotLookedUpInTheTable)
{
    LNSPlugInAPI api;
    int dispatched = 0;
    LNSPlugInAPI::setCommandDispatcher([&](const LNSPlugInAPI::DispatchRequest &) { ++dispatched; });
    // 51 without an open network has nothing to remove and ends quietly, whatever its arguments.
    api.SendCommand(51, 5, QStringLiteral("anything"));
    EXPECT_EQ(fProgress::current(), nullptr);
    // 50 needs an open network; without one the director learns why.
    const LnsError error = raised([&] { api.SendCommand(50, 7, QStringLiteral("Lab2/Floor3/Hood7")); });
    EXPECT_EQ(error.number(), 91);
    EXPECT_TRUE(error.description().contains(QStringLiteral("networkName")));
    EXPECT_EQ(dispatched, 0);
    fProgress::closeWindow();
}

TEST_F(LNSPlugInAPITest, MatchedCommandGoesToTheDispatcherAndItsErrorsReachTheDirector)
{
    LNSPlugInAPI api;
    QList<LNSPlugInAPI::DispatchRequest> requests;
    bool progressClosed = false;
    LNSPlugInAPI::setCommandDispatcher([&](const LNSPlugInAPI::DispatchRequest &request) {
        requests.append(request);
        progressClosed = fProgress::current() == nullptr;
        if (request.objectName.isEmpty())
            throw LnsError(20005, QStringLiteral("Object not found"), kSource);
    });
    api.SendCommand(13, 7, QStringLiteral("Lab2/Floor3/Hood7"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].tableIndex, 0);
    EXPECT_EQ(requests[0].commandId, 13);
    EXPECT_EQ(requests[0].objectClassId, 7);
    EXPECT_EQ(requests[0].objectName, QStringLiteral("Lab2/Floor3/Hood7"));
    EXPECT_TRUE(progressClosed);

    const LnsError error = raised([&] { api.SendCommand(13, 7, QString()); });
    EXPECT_EQ(error.number(), 20005);
    EXPECT_EQ(error.description(), QStringLiteral("Object not found"));
}

TEST_F(LNSPlugInAPITest, MatchedCommandGoesToTheDeviceSessionByDefault)
{
    LNSPlugInAPI api;
    // No network is open: the command says so instead of reporting the object missing.
    const LnsError error = raised([&] { api.SendCommand(13, 7, QStringLiteral("Lab2/Floor3/Hood7")); });
    EXPECT_EQ(error.number(), 91);
    EXPECT_EQ(error.description(), QStringLiteral("No network is open; set networkName first"));
    EXPECT_EQ(Session::instance().CurrentObjectName, QStringLiteral("Lab2/Floor3/Hood7"));
}

} // namespace
