// What the object server's channel and a served device put on the wire, as its capture file shows it:
// each datagram sent or taken once, nothing else; requests announcing their answer in the delta
// backlog; the device answering under a CN/IP session of its own.
#include "LnsTestSite.h"

#include "platform/lns/lonip/LonIpDirectory.h"
#include "platform/lns/lonip/LonIpServer.h"
#include "platform/lontalk/CnipPacket.h"
#include "tests/support/Loopback.h"
#include "tests/support/WaitFor.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace lns;
using lontalk::CnipPacket;

namespace {

struct Captured
{
    quint16 sourcePort = 0;
    quint16 destinationPort = 0;
    CnipPacket packet;
};

// The records of a pcap file of raw IPv4 (20-byte headers) and UDP, each datagram's one CN/IP packet.
QList<Captured> readCapture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QList<Captured> records;
    qsizetype at = 24;
    while (at + 16 <= bytes.size()) {
        const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + at + 8);
        const QByteArray ip = bytes.mid(at + 16, length);
        at += 16 + length;
        Captured record;
        record.sourcePort = qFromBigEndian<quint16>(ip.constData() + 20);
        record.destinationPort = qFromBigEndian<quint16>(ip.constData() + 22);
        const auto packets = CnipPacket::parseDatagram(ip.mid(28));
        EXPECT_TRUE(packets && packets->size() == 1) << "record " << records.size();
        if (packets && !packets->isEmpty())
            record.packet = packets->first();
        records.append(record);
    }
    return records;
}

} // namespace

TEST(LonIpWireTest, TheCaptureHoldsEachDatagramSentOrTakenOnce)
{
    LnsTestSite site;
    const quint32 network = Loopback::randomNetwork();
    LonIpDirectory::Channel channel;
    channel.networkId = site.admin().networkId(QStringLiteral("Lab2"));
    channel.address = Loopback::host(network, 1).toString();
    channel.devicePrefix = Loopback::prefix(network);
    channel.budget = 1000;
    channel.timeoutMs = 400;
    LonIpDirectory(site.admin().db()).setChannel(channel);
    LonIpServer::Options options;
    options.device.noise = false;
    LonIpServer server(site.admin(), options);
    server.start(QStringLiteral("Lab2"));

    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("wire.pcap"));
    qputenv("LNS_LONIP_CAPTURE", capture.toLocal8Bit());
    auto session = site.open();
    const auto hood7 = session.device(QStringLiteral("Hood7"));
    const auto nvs = hood7->Interface()->NetworkVariables();
    EXPECT_EQ(hood7->Test(), 0);
    qunsetenv("LNS_LONIP_CAPTURE");

    // Written as it goes: the first exchange is in the file while the channel is open.
    QList<Captured> records = readCapture(capture);
    ASSERT_EQ(records.size(), 2);
    const quint16 toolPort = records[0].sourcePort;
    // Another sender's datagram, and junk, to the tool's port: counted, not captured.
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(Loopback::host(network, 99), 0));
    CnipPacket forged = records[1].packet;
    stranger.writeDatagram(forged.encode(), Loopback::host(network, 1), toolPort);
    stranger.writeDatagram(QByteArray("junk"), Loopback::host(network, 1), toolPort);
    ZX_TRY_VERIFY(session.server->channelStatistics().received >= 3, 5000);
    EXPECT_FALSE(nvs->ItemByName(QStringLiteral("nvoV_set"))->Value().isEmpty());
    session.server->Close();

    records = readCapture(capture);
    ASSERT_EQ(records.size(), 4); // two requests and their two answers, each once
    for (qsizetype i = 0; i < records.size(); ++i) {
        const bool request = i % 2 == 0;
        SCOPED_TRACE(i);
        EXPECT_EQ(request ? records[i].sourcePort : records[i].destinationPort, toolPort);
        EXPECT_EQ(records[i].packet.frame.deltaBacklog, request ? 1 : 0);
        // The tool's session for its requests, the device's own for its answers.
        EXPECT_EQ(records[i].packet.session, records[request ? 0 : 1].packet.session);
    }
    EXPECT_NE(records[0].packet.session, records[1].packet.session);
}
