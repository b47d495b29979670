// Device sessions on a site server: what a session start costs in waits for the server. On a site's
// Wi-Fi every round trip is 20 ms or more, so a statement per value or per variable makes a session
// start take seconds where the values themselves come in one.
#include "SessionFixture.h"

#include "host/Session.h"
#include "platform/lns/simulation/SimulationEngine.h"
#include "tests/support/TestSiteServer.h"
#include "window/fMain.h"

namespace {

// What a session start waits for, measured: 20 round trips. One reads the device's 37 configuration
// property values together; the others are the steps of the session that ask the database one thing
// each (the subsystem and the device by name, the device's state and template, its LonMark object's
// mode, the monitoring batch). It was 56 while each value was a statement of its own. The simulation's
// ticks are kept out of the count, so one more round trip in a session start fails this.
constexpr qint64 kSessionRoundTrips = 20;

class SiteServerSessionTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        ASSERT_TRUE(m_site.isReady());
        ASSERT_TRUE(runTool(QStringLiteral("lns"), {QStringLiteral("setup"), QStringLiteral("--server"),
                                                    m_site.connectionString()}));
        ASSERT_TRUE(runTool(QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("demo")}));
    }

private:
    TestSiteServer m_site;
};

TEST_F(SiteServerSessionTest, SessionStartWaitsOnTheServerABoundedNumberOfTimes)
{
    // The first session of a process also prepares the statements that later sessions reuse.
    startSession(QStringLiteral("Lab2/Floor3/Hood7"));
    ASSERT_TRUE(server().databaseFile().isEmpty()) << "the session runs on the embedded file";

    server().simulation().setInterval(600000);
    const qint64 before = server().databaseRoundTrips();
    startSession(QStringLiteral("Lab2/Floor3/Hood7"));
    const qint64 roundTrips = server().databaseRoundTrips() - before;
    EXPECT_TRUE(window().MonitoringOn);
    EXPECT_TRUE(prompts.requests().isEmpty()) << promptTitles().join(QLatin1Char(',')).toStdString();
    for (const QString &text : cpTexts())
        EXPECT_FALSE(text.isEmpty() || text.endsWith(QLatin1Char(':'))) << text.toStdString();
    EXPECT_LE(roundTrips, kSessionRoundTrips);
    std::printf("session start on the site server: %lld round trips\n", static_cast<long long>(roundTrips));
}

} // namespace
