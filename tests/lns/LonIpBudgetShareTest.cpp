// A channel's budget shared by the machines of a site: each machine's row in the site server, renewed
// every second; the live machines share the budget, a silent or departed one drops out.
#include "LnsTestSite.h"

#include "platform/lns/database/NetworkDatabase.h"
#include "platform/lns/lonip/LonIpAccess.h"
#include "platform/lns/lonip/LonIpBudgetShare.h"
#include "platform/lontalk/LonIpChannel.h"
#include "tests/support/Loopback.h"
#include "tests/support/TestSiteServer.h"
#include "tests/support/WaitFor.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lns;

namespace {

constexpr double Budget = 30;

class LonIpBudgetShareTest : public ::testing::Test
{
protected:
    lontalk::LonIpChannel::Settings settings() const
    {
        lontalk::LonIpChannel::Settings s;
        s.address = Loopback::host(network, 1);
        s.budget = Budget;
        return s;
    }
    QStringList machines()
    {
        QStringList names;
        auto rows = site.admin().db().prepare(
            "SELECT machine FROM lonip_budget_shares WHERE network_id = ? ORDER BY machine");
        rows.bind(lab2);
        while (rows.next())
            names.append(rows.text(0));
        return names;
    }

    LnsTestSite site{LnsTestSite::Engine::SiteServer};
    NetworkAdmin laptop2{site.lonWorks()}; // another machine's connection
    NetworkAdmin laptop3{site.lonWorks()};
    qint64 lab2 = site.admin().networkId(QStringLiteral("Lab2"));
    quint32 network = Loopback::randomNetwork();
};

} // namespace

TEST_F(LonIpBudgetShareTest, LiveMachinesShareTheBudgetAndTheSumStaysWithinIt)
{
    lontalk::LonIpChannel a(settings());
    lontalk::LonIpChannel b(settings());
    lontalk::LonIpChannel c(settings());
    auto first = std::make_unique<LonIpBudgetShare>(site.admin().db(), lab2,
                                                    QStringLiteral("laptop-1:/run/user/1000"), Budget, &a);
    EXPECT_EQ(first->liveMachines(), 1);
    EXPECT_DOUBLE_EQ(a.settings().budget, Budget) << "alone on the channel: the whole budget";

    auto second = std::make_unique<LonIpBudgetShare>(laptop2.db(), lab2,
                                                     QStringLiteral("laptop-2:/run/user/1000"), Budget, &b);
    EXPECT_DOUBLE_EQ(b.settings().budget, Budget / 2) << "a newcomer starts at its share";
    first->beat();
    EXPECT_DOUBLE_EQ(a.settings().budget, Budget / 2);
    EXPECT_DOUBLE_EQ(a.settings().budget + b.settings().budget, Budget);

    // A machine silent for longer than the bound is gone; one that beat a moment ago counts.
    struct Row
    {
        const char *machine;
        const char *beat;
        int liveAfter;
    };
    const Row rows[] = {
        {"crashed", "now() - interval '6 seconds'", 2},
        {"just-beaten", "now() - interval '1 second'", 3},
    };
    for (const Row &row : rows) {
        ASSERT_TRUE(site.server()->run(QStringLiteral("INSERT INTO lonip_budget_shares VALUES(%1, '%2', %3)")
                                           .arg(lab2)
                                           .arg(QLatin1String(row.machine), QLatin1String(row.beat))));
        first->beat();
        EXPECT_EQ(first->liveMachines(), row.liveAfter) << row.machine;
        EXPECT_DOUBLE_EQ(a.settings().budget, Budget / row.liveAfter) << row.machine;
    }

    // A third machine joins: every one of the three live machines is paced to a third.
    ASSERT_TRUE(
        site.server()->run(QStringLiteral("DELETE FROM lonip_budget_shares WHERE machine = 'just-beaten'")));
    auto third = std::make_unique<LonIpBudgetShare>(laptop3.db(), lab2,
                                                    QStringLiteral("laptop-3:/run/user/1000"), Budget, &c);
    first->beat();
    second->beat();
    EXPECT_DOUBLE_EQ(a.settings().budget + b.settings().budget + c.settings().budget, Budget);

    // One leaves: its row goes at once, and the others grow at their next beat.
    third.reset();
    first->beat();
    second->beat();
    EXPECT_DOUBLE_EQ(a.settings().budget, Budget / 2);
    EXPECT_DOUBLE_EQ(b.settings().budget, Budget / 2);
    EXPECT_EQ(machines(), (QStringList{QStringLiteral("crashed"), QStringLiteral("laptop-1:/run/user/1000"),
                                       QStringLiteral("laptop-2:/run/user/1000")}));
}

TEST_F(LonIpBudgetShareTest, EachRuntimeFolderIsAMachineOfItsOwnOnTheChannel)
{
    // Two machines as the object server sees them: two users' runtime folders, so two buckets.
    LonIpDirectory::Channel channel;
    channel.networkId = lab2;
    channel.address = Loopback::host(network, 1).toString();
    channel.devicePrefix = Loopback::prefix(network);
    channel.budget = Budget;
    LonIpDirectory(site.admin().db()).setChannel(channel);
    const qint64 hood7 = site.admin().findDevice(QStringLiteral("Lab2/Floor3/Hood7")).deviceId;

    QTemporaryDir folder1;
    QTemporaryDir folder2;
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", folder1.path().toLocal8Bit());
    LonIpAccess one(site.admin().db());
    lontalk::LonIpChannel &first = one.channel(*one.target(hood7));
    qputenv("XDG_RUNTIME_DIR", folder2.path().toLocal8Bit());
    LonIpAccess two(laptop2.db());
    lontalk::LonIpChannel &second = two.channel(*two.target(hood7));
    qputenv("XDG_RUNTIME_DIR", before);

    EXPECT_TRUE(first.settings().sharedBudgetPath.startsWith(folder1.path()));
    EXPECT_TRUE(second.settings().sharedBudgetPath.startsWith(folder2.path()));
    ASSERT_EQ(machines().size(), 2) << machines().join(QLatin1Char(' ')).toStdString();
    EXPECT_DOUBLE_EQ(second.settings().budget, Budget / 2);
    // The first learns of the second at its next beat, within a second.
    ZX_TRY_COMPARE(first.settings().budget, Budget / 2, 3 * LonIpBudgetShare::beatMs);

    // Closed, the second machine gives its share back.
    two.closeAll();
    EXPECT_EQ(machines().size(), 1);
    ZX_TRY_COMPARE(first.settings().budget, Budget, 3 * LonIpBudgetShare::beatMs);
}
