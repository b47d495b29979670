#include "platform/lontalk/LonIpChannel.h"
#include "platform/lontalk/ManagementMessage.h"
#include "platform/lontalk/NvMessage.h"
#include "tests/support/Loopback.h"
#include "tests/support/Tshark.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <functional>
#include <gtest/gtest.h>

using namespace lontalk;

namespace {

// A device at its own address on port 1628 that answers requests as its script says.
class ScriptedDevice
{
public:
    struct Received
    {
        qint64 atMs;
        LonFrame frame;
    };
    // What to send back for a received frame: nothing (empty list), or datagrams.
    using Script = std::function<QList<QByteArray>(const LonFrame &request, int count)>;

    ScriptedDevice(const QHostAddress &address, int node) : m_node(node)
    {
        EXPECT_TRUE(m_socket.bind(address, CnipPacket::port)) << m_socket.errorString().toStdString();
        m_clock.start();
        QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = m_socket.receiveDatagram();
                const auto packets = CnipPacket::parseDatagram(datagram.data());
                if (!packets)
                    continue;
                for (const CnipPacket &packet : *packets) {
                    received.append({m_clock.elapsed(), packet.frame});
                    for (const QByteArray &reply : script(packet.frame, int(received.size())))
                        m_socket.writeDatagram(reply, datagram.senderAddress(),
                                               quint16(datagram.senderPort()));
                }
            }
        });
    }

    LonIpChannel::Device device() const { return {m_socket.localAddress(), CnipPacket::port, 1, m_node}; }
    // The proper answer to a request or acknowledged message.
    static QByteArray answer(const LonFrame &request, const QByteArray &apdu = QByteArray("\x31", 1))
    {
        CnipPacket packet;
        packet.frame =
            request.answer(request.isAcknowledged() ? LonFrame::ack(request.transaction)
                                                    : LonFrame::response(request.transaction, apdu));
        return packet.encode();
    }

    Script script = [](const LonFrame &request, int) { return QList<QByteArray>{answer(request)}; };
    QList<Received> received;

private:
    QUdpSocket m_socket;
    QElapsedTimer m_clock;
    int m_node;
};

class LonIpChannelTest : public ::testing::Test
{
protected:
    LonIpChannel::Settings settings(double budget = 1000, int timeoutMs = 100)
    {
        LonIpChannel::Settings s;
        s.address = Loopback::host(network, 1);
        s.budget = budget;
        s.attemptTimeoutMs = timeoutMs;
        return s;
    }

    quint32 network = Loopback::randomNetwork();
};

QByteArray pollApdu(int index)
{
    return NvMessage::poll(NvMessage::unboundSelector(index)).encode();
}

} // namespace

TEST_F(LonIpChannelTest, RequestsAndAcknowledgedMessagesAreAnswered)
{
    ScriptedDevice hood(Loopback::host(network, 12), 12);
    LonIpChannel channel(settings());
    QString error;
    ASSERT_TRUE(channel.open(&error)) << error.toStdString();

    const LonIpChannel::Result status = channel.transact(hood.device(), LonIpChannel::Service::Request,
                                                         ManagementMessage::queryStatus().encode());
    EXPECT_EQ(status.outcome, LonIpChannel::Outcome::Answered);
    EXPECT_TRUE(status.reply.isResponse());
    EXPECT_EQ(status.attempts, 1);

    const LonIpChannel::Result update = channel.transact(hood.device(), LonIpChannel::Service::Acknowledged,
                                                         NvMessage::update(0x3FFA, "\x4E\x20").encode());
    EXPECT_EQ(update.outcome, LonIpChannel::Outcome::Answered);
    EXPECT_TRUE(update.reply.isAck());

    ASSERT_EQ(hood.received.size(), 2);
    EXPECT_TRUE(hood.received[0].frame.isRequest());
    EXPECT_TRUE(hood.received[1].frame.isAcknowledged());
    EXPECT_NE(hood.received[0].frame.transaction, hood.received[1].frame.transaction);
    EXPECT_EQ(hood.received[0].frame.sourceNode, 126);
    EXPECT_EQ(channel.statistics().answered, 2u);
}

TEST_F(LonIpChannelTest, LostDatagramsAreSentAgainWithTheSameTransactionNumber)
{
    ScriptedDevice hood(Loopback::host(network, 12), 12);
    hood.script = [](const LonFrame &request, int count) {
        return count < 3 ? QList<QByteArray>() : QList<QByteArray>{ScriptedDevice::answer(request)};
    };
    LonIpChannel channel(settings());
    ASSERT_TRUE(channel.open());
    const LonIpChannel::Result result =
        channel.transact(hood.device(), LonIpChannel::Service::Request, pollApdu(14));
    EXPECT_EQ(result.outcome, LonIpChannel::Outcome::Answered);
    EXPECT_EQ(result.attempts, 3);
    ASSERT_EQ(hood.received.size(), 3);
    EXPECT_EQ(hood.received[0].frame, hood.received[2].frame);
    EXPECT_EQ(channel.statistics().retries, 2u);
}

TEST_F(LonIpChannelTest, ASilentDeviceEndsWithoutAnswerAfterTheLastRetry)
{
    ScriptedDevice hood(Loopback::host(network, 12), 12);
    hood.script = [](const LonFrame &, int) { return QList<QByteArray>(); };
    LonIpChannel::Settings s = settings(1000, 80);
    s.retries = 2;
    LonIpChannel channel(s);
    ASSERT_TRUE(channel.open());
    QElapsedTimer clock;
    clock.start();
    const LonIpChannel::Result result =
        channel.transact(hood.device(), LonIpChannel::Service::Request, pollApdu(14));
    EXPECT_EQ(result.outcome, LonIpChannel::Outcome::NoAnswer);
    EXPECT_EQ(result.attempts, 3);
    EXPECT_GE(clock.elapsed(), 3 * 80 - 5);
    EXPECT_EQ(hood.received.size(), 3);
    EXPECT_EQ(channel.statistics().unanswered, 1u);
}

TEST_F(LonIpChannelTest, OnlyTheAnswerToTheTransactionInFlightIsTaken)
{
    ScriptedDevice hood(Loopback::host(network, 12), 12);
    QUdpSocket otherPort;
    ASSERT_TRUE(otherPort.bind(Loopback::host(network, 12), 0));
    LonIpChannel channel(settings());
    ASSERT_TRUE(channel.open());
    const QHostAddress tool = channel.localAddress();
    const quint16 toolPort = channel.localPort();

    hood.script = [&](const LonFrame &request, int) {
        LonFrame wrongNumber = request;
        wrongNumber.transaction = (request.transaction % 15) + 1;
        LonFrame wrongNode = request;
        wrongNode.destinationNode = 40;
        QByteArray badCrc = ScriptedDevice::answer(request);
        if (!badCrc.isEmpty())
            badCrc[badCrc.size() - 1] = char(badCrc.back() ^ 0x55);
        // The right answer, but from the device's address on another port.
        otherPort.writeDatagram(ScriptedDevice::answer(request), tool, toolPort);
        return QList<QByteArray>{badCrc, QByteArray("garbage"), ScriptedDevice::answer(wrongNumber),
                                 ScriptedDevice::answer(wrongNode), ScriptedDevice::answer(request)};
    };
    const LonIpChannel::Result result =
        channel.transact(hood.device(), LonIpChannel::Service::Request, pollApdu(14));
    ASSERT_EQ(result.outcome, LonIpChannel::Outcome::Answered);
    ASSERT_FALSE(hood.received.isEmpty());
    EXPECT_EQ(result.reply.transaction, hood.received.first().frame.transaction);
    ZX_TRY_VERIFY(channel.statistics().received >= 6, 2000);
    const LonIpChannel::Statistics &stats = channel.statistics();
    EXPECT_EQ(stats.malformed, 2u);
    EXPECT_EQ(stats.foreign, 1u);
    EXPECT_GE(stats.unexpected, 2u);
    EXPECT_EQ(stats.answered, 1u);
}

TEST_F(LonIpChannelTest, AnAnswerWrongInAnyFieldIsNotTaken)
{
    // A LonTalk/IP router serves several nodes behind one address: every field of an answer must match,
    // not its sender's address alone. Each row's device sends only the changed answer, so the
    // transaction must end unanswered; the last row, unchanged, is answered.
    ScriptedDevice hood(Loopback::host(network, 12), 12);
    LonIpChannel::Settings s = settings(1000, 40);
    s.retries = 0;
    LonIpChannel channel(s);
    ASSERT_TRUE(channel.open());
    using Change = std::function<void(LonFrame &)>;
    const struct
    {
        const char *what;
        Change change;
        LonIpChannel::Outcome outcome;
    } rows[] = {
        {"another transaction number", [](LonFrame &f) { f.transaction = f.transaction % 15 + 1; },
         LonIpChannel::Outcome::NoAnswer},
        {"another source node", [](LonFrame &f) { f.sourceNode = 13; }, LonIpChannel::Outcome::NoAnswer},
        {"another source subnet", [](LonFrame &f) { f.sourceSubnet = 2; }, LonIpChannel::Outcome::NoAnswer},
        {"another destination node", [](LonFrame &f) { f.destinationNode = 40; },
         LonIpChannel::Outcome::NoAnswer},
        {"another destination subnet", [](LonFrame &f) { f.destinationSubnet = 2; },
         LonIpChannel::Outcome::NoAnswer},
        {"another domain", [](LonFrame &f) { f.domain = QByteArray("\x02", 1); },
         LonIpChannel::Outcome::NoAnswer},
        {"a longer domain", [](LonFrame &f) { f.domain = QByteArray("\x01\x00\x00", 3); },
         LonIpChannel::Outcome::NoAnswer},
        {"no domain", [](LonFrame &f) { f.domain.clear(); }, LonIpChannel::Outcome::NoAnswer},
        {"an ACK to a request",
         [](LonFrame &f) {
             LonFrame ack = LonFrame::ack(f.transaction);
             ack.sourceSubnet = f.sourceSubnet;
             ack.sourceNode = f.sourceNode;
             ack.destinationSubnet = f.destinationSubnet;
             ack.destinationNode = f.destinationNode;
             ack.domain = f.domain;
             f = ack;
         },
         LonIpChannel::Outcome::NoAnswer},
        {"unchanged", [](LonFrame &) {}, LonIpChannel::Outcome::Answered},
    };
    for (const auto &row : rows) {
        hood.script = [&row](const LonFrame &request, int) {
            LonFrame reply = request.answer(LonFrame::response(request.transaction, QByteArray("\x31", 1)));
            row.change(reply);
            CnipPacket packet;
            packet.frame = reply;
            return QList<QByteArray>{packet.encode()};
        };
        const LonIpChannel::Result result = channel.transact(hood.device(), LonIpChannel::Service::Request,
                                                             ManagementMessage::queryStatus().encode());
        EXPECT_EQ(result.outcome, row.outcome) << row.what;
    }
}

TEST_F(LonIpChannelTest, TransactionNumbersWrapWithinFourBits)
{
    // More transactions to one device than there are numbers: every one is sent and answered, each with
    // a number of the header's four bits and another than the one before.
    ScriptedDevice hood(Loopback::host(network, 12), 12);
    LonIpChannel channel(settings(1000, 60));
    ASSERT_TRUE(channel.open());
    for (int i = 0; i < 33; ++i) {
        const auto service = i % 2 ? LonIpChannel::Service::Acknowledged : LonIpChannel::Service::Request;
        const QByteArray apdu = i % 2 ? NvMessage::update(0x3FFA, "\x4E\x20").encode() : pollApdu(14);
        EXPECT_EQ(channel.transact(hood.device(), service, apdu).outcome, LonIpChannel::Outcome::Answered)
            << "transaction " << i + 1;
    }
    ASSERT_EQ(hood.received.size(), 33);
    for (qsizetype i = 0; i < hood.received.size(); ++i) {
        const int number = hood.received[i].frame.transaction;
        EXPECT_TRUE(number >= 0 && number <= 15) << i << ": " << number;
        if (i > 0) {
            EXPECT_NE(number, hood.received[i - 1].frame.transaction) << i;
        }
    }
}

TEST_F(LonIpChannelTest, PacingKeepsToTheBudgetAndSharesItAmongDevices)
{
    std::vector<std::unique_ptr<ScriptedDevice>> hoods;
    for (int node = 10; node < 13; ++node)
        hoods.push_back(std::make_unique<ScriptedDevice>(Loopback::host(network, node), node));
    LonIpChannel channel(settings(40));
    ASSERT_TRUE(channel.open());
    QList<int> order;
    int done = 0;
    // Each device's work is queued in one go; the channel must still take them in turn.
    for (const auto &hood : hoods) {
        for (int i = 0; i < 8; ++i) {
            const int node = hood->device().node;
            channel.send(hood->device(), LonIpChannel::Service::Request, pollApdu(i),
                         LonIpChannel::Urgency::Background,
                         [&order, &done, node](const LonIpChannel::Result &r) {
                             if (r.outcome == LonIpChannel::Outcome::Answered)
                                 order.append(node);
                             ++done;
                         });
        }
    }
    QElapsedTimer clock;
    clock.start();
    ZX_TRY_COMPARE(done, 24, 5000);
    // 24 requests at 40 per second: no less than 22 intervals of 25 ms (the budget keeps one in hand).
    EXPECT_GE(clock.elapsed(), 22 * 25 - 5);
    // Taken in turn, not device after device: half-way through, each device had about a third.
    ASSERT_EQ(order.size(), 24);
    for (const int node : {10, 11, 12}) {
        const qsizetype early = order.mid(0, 12).count(node);
        EXPECT_GE(early, 3) << node;
        EXPECT_LE(early, 5) << node;
    }
    QList<qint64> times;
    for (const auto &hood : hoods)
        for (const auto &received : hood->received)
            times.append(received.atMs);
    std::sort(times.begin(), times.end());
    // Monitoring work leaves 25 ms apart: any eight of them take at least six intervals (two may leave
    // together when the budget saved one up), however late the device sees one of them.
    for (qsizetype i = 8; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 8], 6 * 25 - 5) << i;
}

TEST_F(LonIpChannelTest, ForegroundWorkGoesBeforeTheMonitoringQueue)
{
    ScriptedDevice hood(Loopback::host(network, 12), 12);
    ScriptedDevice other(Loopback::host(network, 14), 14);
    LonIpChannel channel(settings(20));
    ASSERT_TRUE(channel.open());
    for (int i = 0; i < 10; ++i)
        channel.send(other.device(), LonIpChannel::Service::Request, pollApdu(i),
                     LonIpChannel::Urgency::Background, [](const LonIpChannel::Result &) {});
    QTest::qWait(200); // the monitoring queue is running at the budget
    QElapsedTimer clock;
    clock.start();
    const LonIpChannel::Result status = channel.transact(hood.device(), LonIpChannel::Service::Request,
                                                         ManagementMessage::queryStatus().encode());
    EXPECT_EQ(status.outcome, LonIpChannel::Outcome::Answered);
    // The caller did not wait for the next 50 ms slot: the budget kept one transaction in hand.
    EXPECT_LT(clock.elapsed(), 25);
    EXPECT_LE(other.received.size(), 7);
}

TEST_F(LonIpChannelTest, AnIdleSpellSavesNoMoreThanTheBucket)
{
    // After a second of nothing to do, a queue of monitoring work still leaves at the budget's pace:
    // what an idle channel saves up is three transactions, never the whole second's budget at once.
    std::vector<std::unique_ptr<ScriptedDevice>> hoods;
    for (int node = 10; node < 13; ++node)
        hoods.push_back(std::make_unique<ScriptedDevice>(Loopback::host(network, node), node));
    LonIpChannel channel(settings(40));
    ASSERT_TRUE(channel.open());
    ASSERT_EQ(channel.transact(hoods[0]->device(), LonIpChannel::Service::Request, pollApdu(1)).outcome,
              LonIpChannel::Outcome::Answered);
    QTest::qWait(1000);
    int done = 0;
    for (const auto &hood : hoods) {
        for (int i = 0; i < 6; ++i)
            channel.send(hood->device(), LonIpChannel::Service::Request, pollApdu(i),
                         LonIpChannel::Urgency::Background,
                         [&done](const LonIpChannel::Result &) { ++done; });
    }
    QElapsedTimer clock;
    clock.start();
    ZX_TRY_COMPARE(done, 18, 5000);
    // 18 at 40 per second, at most three of them saved up: no less than 15 intervals of 25 ms.
    EXPECT_GE(clock.elapsed(), 15 * 25 - 5);
    // A caller's call after the spell goes at once, then leaves at the pace too.
    QTest::qWait(1000);
    clock.restart();
    for (int i = 0; i < 13; ++i)
        ASSERT_EQ(channel.transact(hoods[1]->device(), LonIpChannel::Service::Request, pollApdu(i)).outcome,
                  LonIpChannel::Outcome::Answered);
    EXPECT_GE(clock.elapsed(), 10 * 25 - 5);
}

TEST_F(LonIpChannelTest, ACallerNeverWaitsForMonitoringAtAnyPhaseOfThePacer)
{
    // Monitoring work runs at the budget; calls come at phases spread over the budget's interval (125 ms),
    // each a full interval after the one before, so the token kept in hand is back. None waits for a slot.
    ScriptedDevice hood(Loopback::host(network, 12), 12);
    ScriptedDevice other(Loopback::host(network, 14), 14);
    constexpr int intervalMs = 125;
    LonIpChannel channel(settings(1000.0 / intervalMs));
    ASSERT_TRUE(channel.open());
    for (int i = 0; i < 200; ++i)
        channel.send(other.device(), LonIpChannel::Service::Request, pollApdu(i % 16),
                     LonIpChannel::Urgency::Background, [](const LonIpChannel::Result &) {});
    QList<qint64> waits;
    for (int phase = 0; phase < 10; ++phase) {
        QTest::qWait(intervalMs + phase * intervalMs / 10 + 3);
        QElapsedTimer clock;
        clock.start();
        const LonIpChannel::Result status = channel.transact(hood.device(), LonIpChannel::Service::Request,
                                                             ManagementMessage::queryStatus().encode());
        waits.append(clock.elapsed());
        EXPECT_EQ(status.outcome, LonIpChannel::Outcome::Answered) << phase;
    }
    EXPECT_GT(other.received.size(), 5) << "the monitoring queue ran meanwhile";
    for (qsizetype i = 0; i < waits.size(); ++i)
        EXPECT_LT(waits[i], intervalMs / 2) << "phase " << i;
}

TEST_F(LonIpChannelTest, WaitingKeepsEventsRunningAndEndsWhenTheChannelCloses)
{
    ScriptedDevice hood(Loopback::host(network, 12), 12);
    hood.script = [](const LonFrame &, int) { return QList<QByteArray>(); };
    auto channel = std::make_unique<LonIpChannel>(settings(1000, 2000));
    ASSERT_TRUE(channel->open());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&ticks] { ++ticks; });
    ticker.start(10);
    // A nested call during the wait destroys the channel: the wait ends, cancelled.
    QTimer::singleShot(150, [&channel] { channel.reset(); });
    const LonIpChannel::Result result =
        channel->transact(hood.device(), LonIpChannel::Service::Request, pollApdu(14));
    EXPECT_EQ(result.outcome, LonIpChannel::Outcome::Cancelled);
    EXPECT_GE(ticks, 5);
    EXPECT_FALSE(channel);
}

TEST_F(LonIpChannelTest, CapturedTrafficDecodesWithTshark)
{
    ScriptedDevice hood(Loopback::host(network, 12), 12);
    QTemporaryDir dir;
    LonIpChannel::Settings s = settings();
    s.capturePath = dir.filePath(QStringLiteral("session.pcap"));
    {
        LonIpChannel channel(s);
        ASSERT_TRUE(channel.open());
        for (const QByteArray &apdu : {pollApdu(14), ManagementMessage::nvFetch(3).encode(),
                                       ManagementMessage::queryStatus().encode()})
            ASSERT_EQ(channel.transact(hood.device(), LonIpChannel::Service::Request, apdu).outcome,
                      LonIpChannel::Outcome::Answered);
        ASSERT_EQ(channel
                      .transact(hood.device(), LonIpChannel::Service::Acknowledged,
                                NvMessage::update(0x3FFA, "\x4E\x20").encode())
                      .outcome,
                  LonIpChannel::Outcome::Answered);
    }
    QString error;
    const QStringList lines = Tshark::fields(
        s.capturePath,
        {QStringLiteral("udp.dstport"), QStringLiteral("cnip.type"), QStringLiteral("lon.pdufmt")}, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(lines.size(), 8);
    for (qsizetype i = 0; i < lines.size(); i += 2)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("1628|0x01|"))) << lines[i].toStdString();
    EXPECT_TRUE(Tshark::problems(s.capturePath, &error).isEmpty());
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}
