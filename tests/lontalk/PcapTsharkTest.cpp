// The codec's bytes read by a real decoder: the vectors written to a pcap file with their IPv4 and UDP
// headers, and read back with tshark.
#include "LonTalkVectors.h"
#include "platform/lontalk/PcapWriter.h"
#include "tests/support/Tshark.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using lontalk::PcapWriter;

TEST(PcapTsharkTest, VectorsDecodeAsCnipAndLonWithoutProblems)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString capture = dir.filePath(QStringLiteral("vectors.pcap"));
    const quint32 tool = 0x7F000001, hood = 0x7F00000C; // 127.0.0.1, 127.0.0.12
    PcapWriter writer;
    qint64 time = 1700000000LL * 1000000;
    for (const LonTalkVector &vector : lonTalkVectors()) {
        if (vector.fromDevice)
            writer.add(hood, 1628, tool, 1628, vectorBytes(vector), time);
        else
            writer.add(tool, 1628, hood, 1628, vectorBytes(vector), time);
        time += 1000;
    }
    QString error;
    ASSERT_TRUE(writer.save(capture, &error)) << error.toStdString();

    const QStringList lines = Tshark::fields(
        capture,
        {QStringLiteral("ip.src"), QStringLiteral("frame.protocols"), QStringLiteral("lon.pdufmt"),
         QStringLiteral("lon.tpdu_type"), QStringLiteral("lon.spdu_type"), QStringLiteral("lon.trans_no"),
         QStringLiteral("lon.nv.dir"), QStringLiteral("lon.nv.selector"), QStringLiteral("lon.code")},
        &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The CRC shows as data: the dissector does not take it apart (the ACK carries nothing after it).
    const QStringList expected = {
        "127.0.0.1|raw:ip:udp:cnip:lon:data|0x01||0x00|0x03|0x0001|0x3ff1|",
        "127.0.0.12|raw:ip:udp:cnip:lon:data|0x01||0x02|0x03|0x0000|0x3ff1|",
        "127.0.0.1|raw:ip:udp:cnip:lon:data|0x00|0x00||0x04|0x0000|0x3ffa|",
        "127.0.0.12|raw:ip:udp:cnip:lon|0x00|0x02||0x04|||",
        "127.0.0.1|raw:ip:udp:cnip:lon:data|0x01||0x00|0x05|||0x73",
        "127.0.0.12|raw:ip:udp:cnip:lon:data|0x01||0x02|0x05|||0x33",
        "127.0.0.1|raw:ip:udp:cnip:lon:data|0x01||0x00|0x06|||0x51",
        "127.0.0.12|raw:ip:udp:cnip:lon:data|0x01||0x02|0x06|||0x31",
        "127.0.0.1|raw:ip:udp:cnip:lon:data|0x01||0x00|0x07|||0x6e",
        "127.0.0.12|raw:ip:udp:cnip:lon:data|0x01||0x02|0x07|||0x2e",
    };
    EXPECT_EQ(lines, expected);

    const QStringList problems = Tshark::problems(capture, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST(PcapTsharkTest, HeadersCarryTheirChecksums)
{
    // 127.0.0.1:1628 -> 127.0.0.12:1628 with a 4-byte payload, checksums as a capture shows them.
    const QByteArray packet =
        PcapWriter::ipv4Packet(0x7F000001, 1628, 0x7F00000C, 1628, "\x01\x02\x03\x04", 7);
    EXPECT_EQ(packet.toHex(),
              QByteArray("45000020000740004011 3cb9 7f000001 7f00000c 065c065c000c f10a 01020304")
                  .replace(' ', ""));
}
