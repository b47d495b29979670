// A reply with the right transaction number that answers another question (a late answer, a forged one)
// never ends a read or a write: it is dropped and the real answer, right behind it, is taken.
#include "LnsTestSite.h"

#include "platform/lns/lonip/LonIpDirectory.h"
#include "platform/lontalk/CnipPacket.h"
#include "platform/lontalk/ManagementMessage.h"
#include "platform/lontalk/NvMessage.h"
#include "tests/support/Loopback.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <functional>
#include <gtest/gtest.h>

using namespace lns;
using lontalk::CnipPacket;
using lontalk::LonFrame;
using lontalk::ManagementMessage;
using lontalk::NvMessage;

namespace {

// Hood7's address answered by the test: each request gets the stray first, then its real answer.
class StrayThenRealDevice
{
public:
    using Reply = std::function<QByteArray(const LonFrame &request)>; // application data of a response

    explicit StrayThenRealDevice(const QHostAddress &address)
    {
        EXPECT_TRUE(m_socket.bind(address, CnipPacket::port)) << m_socket.errorString().toStdString();
        QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = m_socket.receiveDatagram();
                const auto packets = CnipPacket::parseDatagram(datagram.data());
                if (!packets)
                    continue;
                for (const CnipPacket &packet : *packets) {
                    const LonFrame &request = packet.frame;
                    ++requests;
                    for (const QByteArray &apdu : {stray(request), real(request)}) {
                        CnipPacket reply;
                        reply.frame = request.answer(request.isAcknowledged()
                                                         ? LonFrame::ack(request.transaction)
                                                         : LonFrame::response(request.transaction, apdu));
                        m_socket.writeDatagram(reply.encode(), datagram.senderAddress(),
                                               quint16(datagram.senderPort()));
                    }
                }
            }
        });
    }

    Reply stray;
    Reply real;
    int requests = 0;

private:
    QUdpSocket m_socket;
};

QByteArray raw(quint16 value)
{
    QByteArray bytes;
    bytes += char(value >> 8);
    bytes += char(value & 0xFF);
    return bytes;
}

struct StrayCase
{
    const char *name;
    StrayThenRealDevice::Reply stray; // to a poll of nvoV_set
};

} // namespace

TEST(LonIpStrayAnswerTest, AStrayReplyIsDroppedAndTheRealAnswerTaken)
{
    LnsTestSite site;
    const quint32 network = Loopback::randomNetwork();
    LonIpDirectory::Channel channel;
    channel.networkId = site.admin().networkId(QStringLiteral("Lab2"));
    channel.address = Loopback::host(network, 1).toString();
    channel.devicePrefix = Loopback::prefix(network);
    channel.budget = 1000;
    channel.timeoutMs = 2000;
    channel.retries = 0; // one attempt: a stray taken for the answer would end it
    LonIpDirectory(site.admin().db()).setChannel(channel);
    StrayThenRealDevice hood7(Loopback::host(network, 12));
    auto session = site.open();
    const auto interface = session.device(QStringLiteral("Hood7"))->Interface();

    // The real value of nvoV_set is 188; every stray carries 300.
    hood7.real = [](const LonFrame &request) {
        const auto poll = NvMessage::parse(request.apdu);
        if (poll)
            return poll->pollResponse(raw(188)).encode();
        const auto command = ManagementMessage::parse(request.apdu);
        return ManagementMessage::success(command ? command->code : 0).encode();
    };
    const StrayCase cases[] = {
        {"another variable's response",
         [](const LonFrame &r) {
             return NvMessage{false, NvMessage::parse(r.apdu)->selector - 1, raw(300)}.encode();
         }},
        {"a value of another size",
         [](const LonFrame &r) {
             return NvMessage{false, NvMessage::parse(r.apdu)->selector, raw(300) + '\0'}.encode();
         }},
        {"the poll's own direction",
         [](const LonFrame &r) {
             return NvMessage{true, NvMessage::parse(r.apdu)->selector, raw(300)}.encode();
         }},
        {"a management response",
         [](const LonFrame &) { return ManagementMessage::nvFetchResponse(2, raw(300)).encode(); }},
    };
    const auto setpoint = interface->NetworkVariables()->ItemByName(QStringLiteral("nvoV_set"));
    for (const StrayCase &c : cases) {
        SCOPED_TRACE(c.name);
        hood7.stray = c.stray;
        const quint64 unexpectedBefore = session.server->channelStatistics().unexpected;
        EXPECT_EQ(setpoint->Value(), QStringLiteral("188"));
        EXPECT_EQ(session.server->channelStatistics().unexpected, unexpectedBefore + 1);
    }

    // A write of a configuration property: another command's failure first, then the success.
    hood7.stray = [](const LonFrame &) {
        return ManagementMessage::failure(ManagementMessage::ReadMemory).encode();
    };
    const int requestsBefore = hood7.requests;
    interface->ConfigProperties()->ItemByKey(0x1000001e)->setValue(QStringLiteral("320"));
    EXPECT_EQ(hood7.requests, requestsBefore + 1); // taken at once: no read-back was needed
    EXPECT_EQ(interface->ConfigProperties()->ItemByKey(0x1000001e)->Value(), QStringLiteral("320"));
}
