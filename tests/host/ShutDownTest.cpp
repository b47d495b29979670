/*
 * Tests the plug-in's exit path and the order in which `ShutDown::EndPlugIn` closes the LNS
 * objects. `chooseExit` makes one `LNSPlugInAPI` per director, queues the answer to give the
 * prompt, and triggers the Exit action of the session's hidden main window. The tests then read
 * back the prompts that were recorded and the fixture's `processEnds` count. They also check that
 * releasing directors can end the plug-in, and that closing goes on after a failing step.
 */
#include "host/ShutDown.h"
#include "HostFixture.h"
#include "host/LNSPlugInAPI.h"
#include "host/Session.h"
#include "window/fMain.h"

#include <QAction>
#include <QTimer>
#include <memory>
#include <vector>

namespace {

class ShutDownTest : public HostFixture
{
protected:
    // Unlike `MainWindow()`, this only reads the session's window, and the tests expect it to be
    // null once the plug-in has ended.
    fMain *window() { return Session::instance().existingMainWindow(); }

    // Each instance made here counts as one director, as the `DirectorCount` checks show. The
    // answer is queued before the trigger because the Exit handler asks while `trigger()` runs,
    // and the requests are checked right after it returns.
    void chooseExit(int directors, PromptAnswer answer)
    {
        for (int i = 0; i < directors; ++i)
            instances.push_back(std::make_unique<LNSPlugInAPI>());
        // The window of a session (hidden).
        ASSERT_NE(Session::instance().MainWindow(), nullptr);
        prompts.addAnswer(answer);
        window()->mnuExit()->trigger();
    }

    // The directors are released before the fixture is torn down, so a release that ends the
    // plug-in still finds the fixture's state in place.
    void TearDown() override
    {
        instances.clear();
        HostFixture::TearDown();
    }

    // Destroying an element releases its director, and releasing the last one ends the plug-in, as
    // the 65,537-director test shows.
    std::vector<std::unique_ptr<LNSPlugInAPI>> instances;
};

TEST_F(ShutDownTest, ExitAsksOneDirectorInTheSingular)
{
    chooseExit(1, PromptAnswer::No);
    ASSERT_EQ(prompts.requests().size(), 1);
    const PromptRequest &request = prompts.requests()[0];
    EXPECT_EQ(request.text,
              QStringLiteral("A director is using this plug-in.  Exiting may cause the director to "
                             "experience errors.  Are you sure that you want to exit?"));
    EXPECT_EQ(request.title, QStringLiteral("KELM Zephyrax01"));
    EXPECT_EQ(request.buttons, PromptButtons::YesNo);
    EXPECT_EQ(request.icon, PromptIcon::None);
    EXPECT_EQ(request.defaultButton, PromptAnswer::No);
    EXPECT_EQ(processEnds, 0);
}

TEST_F(ShutDownTest, ExitWithThreeDirectorsAnsweredNoChangesNothing)
{
    chooseExit(3, PromptAnswer::No);
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_EQ(prompts.requests()[0].text,
              QStringLiteral("There are 3 directors using this plug-in.  Exiting may cause the directors to "
                             "experience errors.  Are you sure that you want to exit?"));
    EXPECT_EQ(processEnds, 0);
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->Timer1()->isActive());
    EXPECT_EQ(LNSPlugInAPI::DirectorCount(), 3);
}

TEST_F(ShutDownTest, DirectorCountDoesNotWrapBeyondSixteenBits)
{
    // 65,537 instances: a 16-bit count would stand at 1 here and end the plug-in at the next release.
    chooseExit(65537, PromptAnswer::No);
    EXPECT_EQ(LNSPlugInAPI::DirectorCount(), 65537);
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_EQ(prompts.requests()[0].text,
              QStringLiteral("There are 65537 directors using this plug-in.  Exiting may cause the directors "
                             "to experience errors.  Are you sure that you want to exit?"));
    // Destroying one instance leaves 65,537 − 1 = 65,536 directors, one more than a 16-bit count
    // can hold, so no end may be noted yet.
    instances.pop_back();
    EXPECT_EQ(processEnds, 0) << "65,536 directors still hold instances";
    EXPECT_EQ(LNSPlugInAPI::DirectorCount(), 65536);
    ASSERT_NE(window(), nullptr);
    // Releasing the remaining 65,536 directors takes the count to zero, and only that last release
    // ends the plug-in.
    instances.clear();
    EXPECT_EQ(processEnds, 1) << "the last release ends it";
}

TEST_F(ShutDownTest, ExitAnsweredYesEndsThePlugIn)
{
    chooseExit(1, PromptAnswer::Yes);
    EXPECT_EQ(processEnds, 1);
    EXPECT_EQ(window(), nullptr);
}

// With no instance alive there is no director to warn, so Exit ends the plug-in without asking.
TEST_F(ShutDownTest, ExitWithoutDirectorsEndsAtOnce)
{
    Session::instance().MainWindow()->mnuExit()->trigger();
    EXPECT_TRUE(prompts.requests().isEmpty());
    EXPECT_EQ(processEnds, 1);
}

TEST_F(ShutDownTest, EndPlugInReleasesInOrderAndGoesOnAfterAFailingStep)
{
    instances.push_back(std::make_unique<LNSPlugInAPI>());
    instances[0]->setVisible(true);
    instances[0]->setNetworkName(QStringLiteral("Lab2"));
    fake::ObjectServer *os = server();
    // The fake server keys its networks in lower case, so the network opened as "Lab2" is found
    // under "lab2".
    const std::shared_ptr<fake::Network> network = os->networks.value(QStringLiteral("lab2"));
    // The system's Close is made to fail, yet the expected log still has the network and server
    // closes after it.
    network->system->failClose = true;
    // Earlier calls are cleared so the log holds only what `EndPlugIn` does.
    os->log.calls.clear();

    ShutDown::EndPlugIn();
    EXPECT_EQ(os->log.calls, QStringList({QStringLiteral("system.Close"), QStringLiteral("network.Close"),
                                          QStringLiteral("server.Close")}));
    EXPECT_FALSE(network->IsOpen());
    const Session &session = Session::instance();
    EXPECT_FALSE(session.ObjectServerOpen);
    EXPECT_FALSE(session.NetworkOpen);
    EXPECT_EQ(session.TheSystem, nullptr);
    EXPECT_EQ(session.TheNetwork, nullptr);
    EXPECT_EQ(session.TheObjectServer, nullptr);
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(processEnds, 1);
}

TEST_F(ShutDownTest, EndPlugInWithoutANetworkStillClosesTheObjectServer)
{
    instances.push_back(std::make_unique<LNSPlugInAPI>());
    // Only the object server is opened here, so `server.Close` is the only close expected.
    server()->Open();
    fake::ObjectServer *os = server();
    os->log.calls.clear();
    ShutDown::EndPlugIn();
    EXPECT_EQ(os->log.calls, QStringList({QStringLiteral("server.Close")}));
    EXPECT_EQ(processEnds, 1);
}

} // namespace
