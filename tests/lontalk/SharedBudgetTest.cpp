// One budget for every process of a machine on a channel: the bucket lives in a file each maps.
#include "platform/lontalk/SharedBudget.h"
#include "platform/lontalk/LonIpChannel.h"
#include "platform/lontalk/ManagementMessage.h"
#include "tests/support/Loopback.h"
#include "tests/support/WaitFor.h"

#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace lontalk;

namespace {

// A budget so slow that no token comes back during the test: what is taken is what was in the bucket.
constexpr double slowRate = 1e-6;
constexpr double bucket = 3;

} // namespace

TEST(SharedBudgetTest, TwoHoldersOfTheFileShareOneBucket)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("channel.budget"));
    SharedBudget first(path), second(path); // as two processes map it
    ASSERT_TRUE(first.isShared() && second.isShared());
    EXPECT_DOUBLE_EQ(second.tokens(slowRate, bucket), bucket); // a new file: a full bucket
    EXPECT_TRUE(first.take(slowRate, bucket, 1));
    EXPECT_TRUE(second.take(slowRate, bucket, 1));
    EXPECT_FALSE(first.take(slowRate, bucket, 2)); // monitoring leaves the last token
    EXPECT_TRUE(first.take(slowRate, bucket, 1));
    EXPECT_FALSE(second.take(slowRate, bucket, 1));
    EXPECT_LT(first.tokens(slowRate, bucket), 1);
    // A file that cannot be made leaves each channel its own bucket.
    EXPECT_FALSE(SharedBudget(dir.filePath(QStringLiteral("none/x.budget"))).isShared());
}

TEST(SharedBudgetTest, ChannelsOnOneFileNeverSendMoreThanTheBucketTogether)
{
    const quint32 network = Loopback::randomNetwork();
    QUdpSocket device;
    ASSERT_TRUE(device.bind(Loopback::host(network, 12), CnipPacket::port));
    QObject::connect(&device, &QUdpSocket::readyRead, &device, [&device] {
        while (device.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = device.receiveDatagram();
            const auto packets = CnipPacket::parseDatagram(datagram.data());
            if (!packets)
                continue;
            for (const CnipPacket &packet : *packets) {
                CnipPacket reply;
                reply.frame = packet.frame.answer(LonFrame::response(packet.frame.transaction, "\x31"));
                device.writeDatagram(reply.encode(), datagram.senderAddress(),
                                     quint16(datagram.senderPort()));
            }
        }
    });
    QTemporaryDir dir;
    LonIpChannel::Settings settings;
    settings.address = Loopback::host(network, 1);
    settings.budget = slowRate;
    settings.sharedBudgetPath = dir.filePath(QStringLiteral("channel.budget"));
    LonIpChannel first(settings), second(settings);
    ASSERT_TRUE(first.open() && second.open());
    const LonIpChannel::Device hood{Loopback::host(network, 12), CnipPacket::port, 1, 12};

    int answered = 0;
    const auto count = [&answered](const LonIpChannel::Result &result) {
        answered += result.outcome == LonIpChannel::Outcome::Answered;
    };
    const QByteArray query = ManagementMessage::queryStatus().encode();
    first.send(hood, LonIpChannel::Service::Request, query, LonIpChannel::Urgency::Foreground, count);
    ZX_TRY_COMPARE(answered, 1, 5000);
    second.send(hood, LonIpChannel::Service::Request, query, LonIpChannel::Urgency::Foreground, count);
    ZX_TRY_COMPARE(answered, 2, 5000);
    first.send(hood, LonIpChannel::Service::Request, query, LonIpChannel::Urgency::Foreground, count);
    ZX_TRY_COMPARE(answered, 3, 5000);
    // The three tokens are spent, whichever channel spent them: the next request waits in either.
    second.send(hood, LonIpChannel::Service::Request, query, LonIpChannel::Urgency::Foreground, count);
    first.send(hood, LonIpChannel::Service::Request, query, LonIpChannel::Urgency::Foreground, count);
    EXPECT_EQ(first.statistics().sent + second.statistics().sent, 3u);
    EXPECT_EQ(first.pending() + second.pending(), 2);
}
