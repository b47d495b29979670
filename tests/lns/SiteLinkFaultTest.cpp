// The site server over a bad link: the object server reaches the run's cluster through a TCP link of
// the test's own (TestLinkProxy) that goes silent, loses an answer or drops in a transaction, and every
// row says what the user is told, how long it takes at most, and that the others go on.
#include "LnsTestSite.h"

#include "platform/lns/ChangeOutcome.h"
#include "platform/lns/database/NetworkDatabase.h"
#include "platform/lns/simulation/SimulationEngine.h"
#include "platform/ui/ExclusiveWork.h"
#include "tests/support/TestLinkProxy.h"
#include "tests/support/WaitFor.h"
#include "window/SiteServerWaitIndicator.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

using namespace lns;

namespace {

constexpr int setVmax = 0x1000001e; // UCPTsetVmax
// The link's sessions wait 1 s for a statement; an answer then counts as lost after 1 s + 5 s.
const QString boundSettings = QStringLiteral("options='-c statement_timeout=1s'");
constexpr qint64 answerBoundMs = 6000;
// What the bound may be overrun by on a loaded machine; far below the quarter of an hour a silent link
// took without a bound.
constexpr qint64 slackMs = 10000;
// The longest the window's thread may go without running its events while a call waits: a wait that
// blocks it holds it for the whole bound (seconds); a loaded machine may hold it for a while all the
// same. How close it stays to a frame is the site wait bench's figure.
constexpr qint64 gapLimitMs = 200;

// The window's thread as the program runs it: calls come from its running event loop, where a timer
// ticks every 10 ms; the longest gap between two ticks (or a tick and the call's end) is how long the
// thread was held.
class WindowThread
{
public:
    // Runs the call from the loop; then keeps the loop running until done() holds, at most limitMs.
    void run(const std::function<void()> &call, const std::function<bool()> &done = {}, qint64 limitMs = 0)
    {
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(10);
        QElapsedTimer since;
        QElapsedTimer total;
        bool calling = false;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            m_longestGapMs = std::max(m_longestGapMs, since.restart());
            ++m_ticks;
            if (!calling && (!done || done() || total.elapsed() > limitMs))
                loop.quit();
        });
        QTimer::singleShot(0, &loop, [&] {
            since.start();
            total.start();
            tick.start();
            calling = true;
            call();
            calling = false;
            m_longestGapMs = std::max(m_longestGapMs, since.restart());
            if (!done)
                loop.quit();
        });
        loop.exec();
    }
    qint64 longestGapMs() const { return m_longestGapMs; }
    int ticks() const { return m_ticks; }

private:
    qint64 m_longestGapMs = 0;
    int m_ticks = 0;
};

ConfigPropertyPtr vmaxOf(const LnsTestSite::Session &session)
{
    return session.device(QStringLiteral("Hood7"))->Interface()->ConfigProperties()->ItemByKey(setVmax);
}

std::optional<LnsError> errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const LnsError &e) {
        return e;
    }
    return std::nullopt;
}

// The site, a technician's session through the link, and a second technician straight on the server.
struct Link
{
    LnsTestSite site{LnsTestSite::Engine::SiteServer};
    TestLinkProxy proxy{TestSiteServer::clusterFolder()};
    std::optional<LnsTestSite::Session> linked;
    std::optional<LnsTestSite::Session> direct;

    bool ready() const { return site.server() && site.server()->isReady() && proxy.isReady(); }
    void openSessions()
    {
        direct = site.open();
        vmaxOf(*direct)->setValue(QStringLiteral("300")); // Hood7 gets a row of its own
        site.server()->select(proxy.keywords() + QLatin1Char(' ') + boundSettings);
        linked = site.open();
    }
    // Reads again on the linked session until the connection is back.
    bool readsAgain(const QString &expected)
    {
        const std::optional<LnsError> error = errorOf([&] {
            if (vmaxOf(*linked)->Value() != expected)
                throw LnsError(0, QStringLiteral("not yet"));
        });
        return !error;
    }
};

struct FaultRow
{
    const char *name;
    std::function<void(Link &)> run;
};

void PrintTo(const FaultRow &row, std::ostream *out)
{
    *out << row.name;
}

const FaultRow rows[] = {
    {"AStatementSentIntoABlackHoleFailsWithinTheBound",
     [](Link &link) {
         const auto cp = vmaxOf(*link.linked);
         link.proxy.blackHole();
         QElapsedTimer waited;
         waited.start();
         const std::optional<LnsError> lost = errorOf([&] { cp->Value(); });
         const qint64 took = waited.elapsed();
         ASSERT_TRUE(lost.has_value());
         EXPECT_EQ(lost->number(), errors::DatabaseError);
         EXPECT_TRUE(lost->description().contains(QStringLiteral("connection to the site server was lost")))
             << qPrintable(lost->description());
         EXPECT_LE(took, answerBoundMs + slackMs);
         // The link comes back: a new connection, and the value as stored.
         link.proxy.restore();
         ZX_TRY_VERIFY(link.readsAgain(QStringLiteral("300")), 30000);
     }},
    {"AStatementIntoABlackHoleKeepsTheWindowThreadRunning",
     [](Link &link) {
         const auto cp = vmaxOf(*link.linked);
         link.proxy.blackHole();
         WindowThread window;
         std::optional<LnsError> lost;
         qint64 took = 0;
         window.run([&] {
             QElapsedTimer waited;
             waited.start();
             lost = errorOf([&] { cp->Value(); });
             took = waited.elapsed();
         });
         ASSERT_TRUE(lost.has_value());
         EXPECT_EQ(lost->number(), errors::DatabaseError);
         EXPECT_TRUE(lost->description().contains(QStringLiteral("connection to the site server was lost")))
             << qPrintable(lost->description());
         EXPECT_LE(took, answerBoundMs + slackMs);
         EXPECT_GE(window.ticks(), 20) << "the timer ran while the statement waited";
         EXPECT_LE(window.longestGapMs(), gapLimitMs);
         link.proxy.restore();
         ZX_TRY_VERIFY(link.readsAgain(QStringLiteral("300")), 30000);
     }},
    {"AReconnectIntoABlackHoleKeepsTheWindowThreadRunning",
     [](Link &link) {
         const auto cp = vmaxOf(*link.linked);
         link.proxy.blackHole();
         WindowThread window;
         std::optional<LnsError> lost;
         int before = 0;
         // The connection is found lost; then the program makes it again in the background, each attempt
         // going into the black hole until its connect timeout.
         window.run(
             [&] {
                 lost = errorOf([&] { cp->Value(); });
                 before = link.proxy.connections();
             },
             [&] { return link.proxy.connections() >= before + 2; }, 30000);
         ASSERT_TRUE(lost.has_value());
         EXPECT_GE(link.proxy.connections(), before + 2)
             << "a second attempt follows the first one's timeout";
         EXPECT_LE(window.longestGapMs(), gapLimitMs);
         link.proxy.restore();
         ZX_TRY_VERIFY(link.readsAgain(QStringLiteral("300")), 30000);
     }},
    {"ACallDuringALongWaitIsAnsweredBusyWhileTheStatusBarSaysSo",
     [](Link &link) {
         QStatusBar bar;
         SiteServerWaitIndicator indicator(&bar);
         QObject::connect(link.linked->server.get(), &EmbeddedObjectServer::siteServerWaiting, &indicator,
                          &SiteServerWaitIndicator::setWaiting);
         const auto cp = vmaxOf(*link.linked);
         link.proxy.setDelay(400); // every statement takes 0.8 s at least
         WindowThread window;
         std::optional<QString> first;
         std::optional<LnsError> second;
         bool busyMeanwhile = false;
         QString shownMeanwhile;
         window.run([&] {
             // A second call (a director's, a timer's) while the first waits, and a look at the window.
             QTimer::singleShot(150, [&] {
                 busyMeanwhile = ExclusiveWork::busy();
                 second = errorOf([&] { cp->Value(); });
                 if (!second)
                     ADD_FAILURE() << "the second call ran inside the first one's wait";
             });
             QTimer::singleShot(600, [&] { shownMeanwhile = bar.currentMessage(); });
             try {
                 first = cp->Value();
             } catch (const LnsError &e) {
                 ADD_FAILURE() << qPrintable(e.description());
             }
         });
         link.proxy.setDelay(0);
         EXPECT_EQ(first, QStringLiteral("300"));
         ASSERT_TRUE(second.has_value());
         EXPECT_EQ(second->number(), errors::DatabaseError);
         EXPECT_TRUE(second->description().contains(QStringLiteral("still answering")))
             << qPrintable(second->description());
         // Director's calls are answered busy while the plug-in's work is exclusive.
         EXPECT_TRUE(busyMeanwhile);
         EXPECT_EQ(shownMeanwhile, SiteServerWaitIndicator::text());
         EXPECT_FALSE(ExclusiveWork::busy());
         ZX_TRY_VERIFY(bar.currentMessage().isEmpty(), 5000);
         EXPECT_LE(window.longestGapMs(), gapLimitMs);
         // The connection stayed up: the next call is answered.
         EXPECT_EQ(cp->Value(), QStringLiteral("300"));
     }},
    {"ALinkLostInsideAWriteTransactionLetsAnotherTechnicianWriteAgain",
     [](Link &link) {
         NetworkDatabase linkedDb(DatabaseLocation::server(
             link.site.server()->connectionString(link.proxy.keywords() + QLatin1Char(' ') + boundSettings)));
         auto open = std::make_unique<NetworkDatabase::Transaction>(linkedDb);
         linkedDb.execute(
             "UPDATE datapoint_values SET row_version = row_version WHERE kind = 1 AND key = 268435486");
         link.proxy.blackHole();
         // The server ends the silent transaction, and with it the row's lock, well inside the other's
         // lock timeout.
         vmaxOf(*link.direct)->setValue(QStringLiteral("320"));
         EXPECT_EQ(vmaxOf(*link.direct)->Value(), QStringLiteral("320"));
         QElapsedTimer waited;
         waited.start();
         const std::optional<LnsError> lost = errorOf([&] { open->commit(); });
         ASSERT_TRUE(lost.has_value());
         EXPECT_EQ(lost->number(), errors::DatabaseError);
         EXPECT_LE(waited.elapsed(), answerBoundMs + slackMs);
         open.reset();
     }},
    {"ALostAnswerToAWriteSaysItMayHaveBeenSavedAndTheValueIsReadAgain",
     [](Link &link) {
         const auto cp = vmaxOf(*link.linked);
         EXPECT_EQ(cp->Value(), QStringLiteral("300"));
         link.proxy.loseAnswerTo("UPDATE datapoint_values");
         const std::optional<LnsError> unknown = errorOf([&] { cp->setValue(QStringLiteral("410")); });
         EXPECT_EQ(link.proxy.answersLost(), 1);
         ASSERT_TRUE(unknown.has_value());
         EXPECT_TRUE(errors::isOutcomeUnknown(*unknown)) << qPrintable(unknown->description());
         // It was saved. Written again once the connection is back, it is not refused as another
         // user's change; read again, it shows.
         QSignalSpy connection(link.linked->server.get(), &EmbeddedObjectServer::connectionChanged);
         ZX_TRY_VERIFY(!connection.isEmpty() && connection.last().value(0).toBool(), 30000);
         cp->setValue(QStringLiteral("410"));
         EXPECT_EQ(cp->Value(), QStringLiteral("410"));
         EXPECT_EQ(vmaxOf(*link.direct)->Value(), QStringLiteral("410"));
         cp->setValue(QStringLiteral("420"));
         EXPECT_EQ(vmaxOf(*link.direct)->Value(), QStringLiteral("420"));
     }},
    {"ASilentLeaseHolderIsSeenAndReplaced",
     [](Link &link) {
         constexpr int flowTag = 12;
         NetworkDatabase watcher(DatabaseLocation::server(link.site.server()->connectionString()));
         const qint64 device = link.site.admin().findDevice(QStringLiteral("Lab2/Floor3/Hood7")).deviceId;
         const auto holder = [&] {
             SqlStatement row = watcher.prepare("SELECT holder FROM sim_leases WHERE device_id = ?");
             row.bind(device);
             return row.next() ? row.text(0) : QString();
         };
         const auto beat = [&] {
             watcher
                 .prepare("INSERT INTO sim_leases(device_id, holder, beat) VALUES(?, 'laptop-3', "
                          "clock_timestamp()) ON CONFLICT(device_id) DO UPDATE SET holder = excluded.holder, "
                          "beat = excluded.beat")
                 .bind(device)
                 .exec();
         };
         const auto watch = [&](LnsTestSite::Session &session) {
             session.server->simulation().setInterval(20);
             session.server->simulation().setNoise(true);
             const auto nv = session.device(QStringLiteral("Hood7"))
                                 ->Interface()
                                 ->NetworkVariables()
                                 ->ItemByName(QStringLiteral("nvoV_act"));
             nv->setMonitorTag(flowTag);
             nv->setMonitorSwitch(true);
         };
         const auto distinct = [](const QSignalSpy &spy) {
             QSet<QString> texts;
             for (const QList<QVariant> &update : spy)
                 texts.insert(update.value(1).toString());
             return texts.size();
         };

         // Another technician's process computes the hood and beats; this one shows its values.
         beat();
         QSignalSpy updates(link.direct->server.get(), &ObjectServer::OnNvUpdate);
         QSignalSpy errors(link.direct->server.get(), &ObjectServer::OnNvUpdateError);
         watch(*link.direct);
         for (int i = 0; i < 5; ++i) {
             ZX_TRY_VERIFY(updates.size() > i, 10000);
             beat();
         }
         EXPECT_TRUE(errors.isEmpty());
         EXPECT_EQ(holder(), QStringLiteral("laptop-3"));

         // It goes silent (its link dropped): within seconds the value is said not to be computed,
         // then this process takes the lease over and computes it.
         ZX_TRY_VERIFY(!errors.isEmpty(), 20000);
         EXPECT_EQ(errors.first().value(0).toInt(), flowTag);
         EXPECT_EQ(errors.first().value(1).toInt(), errors::NvReadFailed);
         EXPECT_EQ(holder(), QStringLiteral("laptop-3")) << "not taken over at once";
         ZX_TRY_VERIFY(holder() != QStringLiteral("laptop-3"), 20000);
         const QString computing = holder();
         EXPECT_FALSE(computing.isEmpty());
         updates.clear();
         ZX_TRY_VERIFY(distinct(updates) >= 2, 20000);

         // A technician whose link drops and comes back finds the lease held and shows the values
         // computed for everyone.
         QSignalSpy linkedUpdates(link.linked->server.get(), &ObjectServer::OnNvUpdate);
         watch(*link.linked);
         ZX_TRY_VERIFY(linkedUpdates.size() >= 3, 20000);
         QSignalSpy connection(link.linked->server.get(), &EmbeddedObjectServer::connectionChanged);
         link.proxy.blackHole();
         ZX_TRY_VERIFY(!connection.isEmpty(), 30000);
         link.proxy.restore();
         ZX_TRY_VERIFY(connection.last().value(0).toBool(), 30000);
         linkedUpdates.clear();
         ZX_TRY_VERIFY(distinct(linkedUpdates) >= 2, 20000);
         EXPECT_FALSE(holder().isEmpty());
     }},
};

class SiteLinkFaultTest : public ::testing::TestWithParam<FaultRow>
{
};

} // namespace

TEST_P(SiteLinkFaultTest, Row)
{
    Link link;
    ASSERT_TRUE(link.ready());
    link.openSessions();
    GetParam().run(link);
}

INSTANTIATE_TEST_SUITE_P(Faults, SiteLinkFaultTest, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<FaultRow> &info) { return info.param.name; });
