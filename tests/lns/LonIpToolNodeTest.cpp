// The LonTalk node each tool process holds on a channel, on the embedded file and on the site server.
#include "LnsTestSite.h"

#include "platform/lns/database/NetworkDatabase.h"
#include "platform/lns/lonip/LonIpToolNode.h"

#include <gtest/gtest.h>

using namespace lns;

namespace {

class LonIpToolNodeTest : public ::testing::TestWithParam<LnsTestSite::Engine>
{
protected:
    // Another process's connection to the same database (the site server's locks belong to a connection).
    NetworkDatabase &otherProcess() { return other.db(); }

    LnsTestSite site{GetParam()};
    NetworkAdmin other{site.lonWorks()};
    qint64 lab2 = site.admin().networkId(QStringLiteral("Lab2"));
};

} // namespace

TEST_P(LonIpToolNodeTest, EachHolderHasANodeOfItsOwnAndTheNextGoesOnFromItsNumbers)
{
    NetworkDatabase &db = site.admin().db();
    auto first = std::make_unique<LonIpToolNode>(db, lab2, 1, 126);
    EXPECT_EQ(first->node(), 126);
    {
        // Held: another process takes the next one down.
        LonIpToolNode second(otherProcess(), lab2, 1, 126);
        EXPECT_EQ(second.node(), 125);
        second.release({});
    }
    // Hood8 and Hood7 are nodes 13 and 12 of subnet 1: a tool never takes a device's node.
    EXPECT_EQ(LonIpToolNode(otherProcess(), lab2, 1, 13).node(), 11);

    // Given back with its numbers, the node is taken again and its numbers go on.
    const QHash<int, int> numbers = {{1 << 8 | 12, 7}, {1 << 8 | 13, 15}};
    first->release(numbers);
    first.reset();
    LonIpToolNode again(otherProcess(), lab2, 1, 126);
    EXPECT_EQ(again.node(), 126);
    EXPECT_EQ(again.numbers(), numbers);
}

TEST_P(LonIpToolNodeTest, ANodeLeftWithoutItsNumbersWaitsOutTheReceiveTimer)
{
    NetworkDatabase &db = site.admin().db();
    {
        LonIpToolNode ended(db, lab2, 1, 126); // its process ended without giving back its numbers
    }
    EXPECT_EQ(LonIpToolNode(otherProcess(), lab2, 1, 126).node(), 125);
    // A holder that crashed left the row held and no lock: found, and left unknown in turn.
    db.prepare("UPDATE lonip_tool_nodes SET numbers = NULL WHERE network_id = ? AND node = 125")
        .bind(lab2)
        .exec();
    EXPECT_EQ(LonIpToolNode(otherProcess(), lab2, 1, 126).node(), 124);
    // Once the time is over, the node is taken again, from number 1.
    db.prepare("UPDATE lonip_tool_nodes SET released_at = 0 WHERE network_id = ?").bind(lab2).exec();
    LonIpToolNode later(otherProcess(), lab2, 1, 126);
    EXPECT_EQ(later.node(), 126);
    EXPECT_TRUE(later.numbers().isEmpty());
}

TEST_P(LonIpToolNodeTest, WhenEveryNodeIsHeldTheChannelIsRefused)
{
    LonIpToolNode only(site.admin().db(), lab2, 1, 1);
    try {
        LonIpToolNode none(otherProcess(), lab2, 1, 1);
        FAIL() << "took node " << none.node();
    } catch (const LnsError &e) {
        EXPECT_EQ(e.number(), 4291);
    }
}

TEST(LonIpToolNodeNumbersTest, TextRoundTripsAndRefusesWhatIsNoNumber)
{
    const QHash<int, int> numbers = {{1 << 8 | 12, 7}, {2 << 8 | 127, 15}};
    EXPECT_EQ(LonIpToolNode::decode(LonIpToolNode::encode(numbers)), numbers);
    EXPECT_EQ(LonIpToolNode::encode({}), QStringLiteral("-"));
    EXPECT_TRUE(LonIpToolNode::decode(QStringLiteral("-")).isEmpty());
    EXPECT_EQ(LonIpToolNode::decode(QStringLiteral("1.12:16 1.13:x 300.1:2 1:2 1.14:3")),
              (QHash<int, int>{{1 << 8 | 14, 3}}));
}

INSTANTIATE_TEST_SUITE_P(Engines, LonIpToolNodeTest,
                         ::testing::Values(LnsTestSite::Engine::EmbeddedFile,
                                           LnsTestSite::Engine::SiteServer),
                         [](const auto &info) {
                             return info.param == LnsTestSite::Engine::EmbeddedFile ? "EmbeddedFile"
                                                                                    : "SiteServer";
                         });
