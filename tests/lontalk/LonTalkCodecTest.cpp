/*
 * Tests the LonTalk codec against a shared table of reference vectors. Builders must reproduce
 * each vector byte for byte, and parsing must give back the same packets and messages. Broken,
 * truncated, oversized or unsupported input must be refused with the expected CodecError. The
 * helpers below rebuild the vector exchange between two nodes on subnet 1. Decoding runs
 * CnipPacket::parseDatagram, then the LonFrame, then its apdu through NvMessage::parse or
 * ManagementMessage::parse.
 */
#include "LonTalkVectors.h"
#include "platform/lontalk/CnipPacket.h"
#include "platform/lontalk/Crc16.h"
#include "platform/lontalk/ManagementMessage.h"
#include "platform/lontalk/NvMessage.h"

#include <gtest/gtest.h>

using namespace lontalk;

namespace {

// Given with an explicit length, so the domain is exactly this one byte.
const QByteArray domain01("\x01", 1);

// Takes the frame by value and returns the addressed copy. fromDevice picks the direction: false
// sends node 126 to node 12, true sends 12 back to 126, both on subnet 1. A request and its answer
// therefore carry swapped addresses, which AnswersSwapTheAddresses relies on.
LonFrame addressed(LonFrame frame, bool fromDevice)
{
    frame.sourceSubnet = 1;
    frame.sourceNode = fromDevice ? 12 : 126;
    frame.destinationSubnet = 1;
    frame.destinationNode = fromDevice ? 126 : 12;
    frame.domain = domain01;
    return frame;
}

// In builtExchange a request and its answer share one sequence number.
CnipPacket packet(quint32 sequence, LonFrame frame)
{
    CnipPacket p;
    p.sequence = sequence;
    p.frame = std::move(frame);
    return p;
}

// The same exchange as the vector table, built with the codec's own builders.
QList<CnipPacket> builtExchange()
{
    // The poll is kept so its response can be derived from it. The list must follow the vector
    // table's order, because the tests compare and index the two position by position.
    const NvMessage poll = NvMessage::poll(NvMessage::unboundSelector(14));
    return {
        packet(1, addressed(LonFrame::request(3, poll.encode()), false)),
        packet(1,
               addressed(LonFrame::response(3, poll.pollResponse(QByteArray("\x01\x5E", 2)).encode()), true)),
        packet(2, addressed(LonFrame::acknowledged(
                                4, NvMessage::update(NvMessage::unboundSelector(5), QByteArray("\x4E\x20", 2))
                                       .encode()),
                            false)),
        packet(2, addressed(LonFrame::ack(4), true)),
        packet(3, addressed(LonFrame::request(5, ManagementMessage::nvFetch(3).encode()), false)),
        packet(3, addressed(LonFrame::response(
                                5, ManagementMessage::nvFetchResponse(3, QByteArray("\x00\x01", 2)).encode()),
                            true)),
        packet(4, addressed(LonFrame::request(6, ManagementMessage::queryStatus().encode()), false)),
        packet(4, addressed(LonFrame::response(6, ManagementMessage::statusResponse(4, 128).encode()), true)),
        packet(5, addressed(
                      LonFrame::request(7, ManagementMessage::writeMemory(ManagementMessage::Absolute, 0x4000,
                                                                          QByteArray("\x04\x00", 2),
                                                                          ManagementMessage::ConfigChecksum)
                                               .encode()),
                      false)),
        packet(5, addressed(LonFrame::response(
                                7, ManagementMessage::success(ManagementMessage::WriteMemory).encode()),
                            true)),
    };
}

// Reports None when the datagram parses, so a case that expects an error fails if the datagram is
// accepted.
CodecError refusal(const QByteArray &datagram)
{
    CodecError error = CodecError::None;
    const auto packets = CnipPacket::parseDatagram(datagram, &error);
    return packets ? CodecError::None : error;
}

} // namespace

TEST(LonTalkCodecTest, CrcIsTheComplementedCcittSum)
{
    // "123456789" is the usual check input for a CRC, expected to give 0xD64E.
    EXPECT_EQ(Crc16::of(QByteArrayView("123456789")), 0xD64E); // the usual check input
    // Empty input must give zero.
    EXPECT_EQ(Crc16::of(QByteArrayView()), 0x0000);
}

TEST(LonTalkCodecTest, BuildersGiveTheVectorsByteForByte)
{
    const QList<CnipPacket> built = builtExchange();
    // Stops before the loop could index past the shorter list.
    ASSERT_EQ(built.size(), lonTalkVectors().size());
    for (qsizetype i = 0; i < built.size(); ++i) {
        const LonTalkVector &vector = lonTalkVectors()[i];
        // Compared as hex text so a mismatch prints readable bytes.
        EXPECT_EQ(built[i].encode().toHex(), QByteArray(vector.hex)) << vector.name;
        const auto parsed = CnipPacket::parseDatagram(vectorBytes(vector));
        ASSERT_TRUE(parsed) << vector.name;
        // Every vector holds exactly one packet.
        ASSERT_EQ(parsed->size(), 1) << vector.name;
        // Parsing the vector must give the very packet the builders made, so encoding and decoding
        // agree both ways.
        EXPECT_EQ(parsed->first(), built[i]) << vector.name;
    }
}

TEST(LonTalkCodecTest, VectorsDecodeToTheirMessages)
{
    // Records a failure and returns an empty frame rather than asserting, since gtest ASSERT
    // macros only work in functions returning void. Later checks then fail on the empty frame
    // instead of crashing.
    const auto frameOf = [](int i) {
        const auto packets = CnipPacket::parseDatagram(vectorBytes(lonTalkVectors()[i]));
        if (!packets || packets->isEmpty()) {
            ADD_FAILURE() << "vector " << i << " does not decode";
            return LonFrame();
        }
        return packets->first().frame;
    };

    // Vector 0 is the poll request: an output selector for unbound index 14 and no value.
    const LonFrame poll = frameOf(0);
    EXPECT_TRUE(poll.isRequest());
    EXPECT_EQ(poll.transaction, 3);
    const auto polled = NvMessage::parse(poll.apdu);
    ASSERT_TRUE(polled);
    EXPECT_TRUE(polled->output);
    EXPECT_EQ(NvMessage::indexOfUnboundSelector(polled->selector), 14);
    EXPECT_TRUE(polled->value.isEmpty());

    // Vector 1 is its answer; the raw selector and the value are checked as they stand.
    const auto answer = NvMessage::parse(frameOf(1).apdu);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->output);
    EXPECT_EQ(answer->selector, 0x3FF1);
    EXPECT_EQ(answer->value, QByteArray("\x01\x5E", 2));

    // Vectors 2 and 3 are an acknowledged update and its ACK, both under transaction 4.
    EXPECT_TRUE(frameOf(2).isAcknowledged());
    EXPECT_TRUE(frameOf(3).isAck());
    EXPECT_EQ(frameOf(3).transaction, 4);

    // Vector 4 fetches NV index 3. Its answer in vector 5 carries the success code for NvFetch and
    // echoes the index before the fetched value.
    const auto fetch = ManagementMessage::parse(frameOf(4).apdu);
    ASSERT_TRUE(fetch);
    EXPECT_EQ(fetch->code, ManagementMessage::NvFetch);
    EXPECT_EQ(fetch->fetchIndex(), 3);
    const auto fetched = ManagementMessage::parse(frameOf(5).apdu);
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->code, ManagementMessage::successCode(ManagementMessage::NvFetch));
    EXPECT_EQ(fetched->fetchIndex(), 3);
    EXPECT_EQ(fetched->fetchedValue(), QByteArray("\x00\x01", 2));

    // Vector 8 is the memory write; the status exchange and the write's answer are checked only
    // byte for byte above.
    const auto memory = ManagementMessage::parse(frameOf(8).apdu);
    ASSERT_TRUE(memory);
    const auto write = memory->memoryRequest();
    ASSERT_TRUE(write);
    EXPECT_EQ(write->address, 0x4000);
    EXPECT_EQ(write->bytes, QByteArray("\x04\x00", 2));
}

TEST(LonTalkCodecTest, ManagementCodesAndLongIndexes)
{
    struct Case
    {
        // Each row is a request code with the success and failure codes expected from it.
        quint8 request, success, failure;
    } cases[] = {{0x51, 0x31, 0x11}, {0x6D, 0x2D, 0x0D}, {0x6E, 0x2E, 0x0E}, {0x73, 0x33, 0x13}};
    for (const Case &c : cases) {
        EXPECT_EQ(ManagementMessage::successCode(c.request), c.success);
        EXPECT_EQ(ManagementMessage::failureCode(c.request), c.failure);
    }
    // Index 255 is the escape byte itself: from there on the index follows in two bytes.
    const struct
    {
        int index;
        const char *hex;
    } indexes[] = {{0, "7300"}, {254, "73fe"}, {255, "73ff00ff"}, {256, "73ff0100"}, {300, "73ff012c"}};
    for (const auto &c : indexes) {
        const ManagementMessage fetch = ManagementMessage::nvFetch(c.index);
        EXPECT_EQ(fetch.encode().toHex(), QByteArray(c.hex)) << c.index;
        EXPECT_EQ(fetch.fetchIndex(), c.index) << c.index;
        // The answer must give back both the index and the value after it, in the short and the
        // long form.
        const ManagementMessage answer = ManagementMessage::nvFetchResponse(c.index, "v");
        EXPECT_EQ(answer.fetchIndex(), c.index) << c.index;
        EXPECT_EQ(answer.fetchedValue(), QByteArray("v")) << c.index;
    }
    const ManagementMessage far = ManagementMessage::nvFetch(300);
    EXPECT_EQ(far.encode().toHex(), QByteArray("73ff012c"));
    EXPECT_EQ(far.fetchIndex(), 300);
    EXPECT_EQ(ManagementMessage::nvFetchResponse(300, "v").fetchedValue(), QByteArray("v"));
    // The escape byte followed by only one byte leaves no whole index, so fetchIndex gives
    // nothing.
    EXPECT_FALSE((ManagementMessage{ManagementMessage::NvFetch, QByteArray("\xFF\x01", 2)}.fetchIndex()));
    // A write whose count does not match its data is refused.
    EXPECT_FALSE((ManagementMessage{ManagementMessage::WriteMemory, QByteArray::fromHex("0040000304aabb")}
                      .memoryRequest()));
    // Both parsers must refuse these short inputs.
    EXPECT_FALSE(NvMessage::parse(QByteArray("\x80", 1)));
    EXPECT_FALSE(ManagementMessage::parse(QByteArray("\x80\x01", 2)));
}

TEST(LonTalkCodecTest, RefusesWhatIsBrokenOrNotSpoken)
{
    // Every refusal case below is a change to vector 0, the poll request.
    const QByteArray poll = vectorBytes(lonTalkVectors()[0]);
    // Changes one byte and leaves the CRC as it was.
    const auto changed = [&poll](qsizetype at, char value) {
        QByteArray bytes = poll;
        bytes[at] = value;
        return bytes;
    };
    // The same frame with its CRC fixed after a change, so only the change is judged.
    const auto reframed = [&poll](qsizetype at, char value) {
        // The frame lies between the CNIP header and the two trailing CRC bytes. The CRC is
        // recomputed and appended high byte first, and header byte 1 is set to the datagram's
        // size, so only the changed frame byte can cause a refusal.
        QByteArray frame = poll.mid(CnipPacket::headerSize, poll.size() - CnipPacket::headerSize - 2);
        frame[at] = value;
        const quint16 crc = Crc16::of(frame);
        frame += char(crc >> 8);
        frame += char(crc & 0xFF);
        QByteArray bytes = poll.left(CnipPacket::headerSize) + frame;
        bytes[1] = char(bytes.size());
        return bytes;
    };
    struct Case
    {
        const char *what;
        QByteArray datagram;
        CodecError error;
    } cases[] = {
        {"wrong CRC", changed(poll.size() - 1, char(poll.back() ^ 0x01)), CodecError::BadCrc},
        {"changed byte under the CRC", changed(CnipPacket::headerSize + 7, 0x02), CodecError::BadCrc},
        {"empty datagram", QByteArray(), CodecError::Truncated},
        {"header cut", poll.left(12), CodecError::Truncated},
        {"packet longer than the datagram", poll.left(poll.size() - 1), CodecError::Truncated},
        {"length below the header", changed(1, 0x10), CodecError::Malformed},
        {"extension longer than the packet", changed(4, 0x09), CodecError::Malformed},
        {"version 2", changed(2, 0x02), CodecError::Unsupported},
        {"vendor-private", changed(2, char(0x81)), CodecError::Unsupported},
        {"not a data packet", changed(3, 0x07), CodecError::Unsupported},
        {"authenticated packet", changed(5, 0x20), CodecError::Unsupported},
        {"another protocol", changed(5, 0x01), CodecError::Unsupported},
        {"vendor code", changed(7, 0x01), CodecError::Unsupported},
        {"oversized datagram", QByteArray(CnipPacket::maxDatagram + 1, '\0'), CodecError::Oversized},
        {"frame without its address", poll.left(20) + QByteArray::fromHex("0019"), CodecError::Truncated},
        {"broadcast address", reframed(1, 0x11), CodecError::Unsupported},
        {"group address 2b", reframed(3, 0x7E), CodecError::Unsupported},
        {"destination without the 2a flag", reframed(5, 0x0C), CodecError::Unsupported},
        {"protocol version 1", reframed(1, 0x59), CodecError::Unsupported},
        {"authenticated transaction", reframed(7, char(0x83)), CodecError::Unsupported},
        {"reminder", reframed(7, 0x43), CodecError::Unsupported},
        {"authentication PDU", reframed(1, 0x29), CodecError::Unsupported},
    };
    // "changed byte under the CRC" yields BadCrc rather than a content error, so the CRC is judged
    // before the frame's fields.
    for (const Case &c : cases)
        EXPECT_EQ(refusal(c.datagram), c.error) << c.what;

    // An ACK that carries data, and a request that carries none.
    LonFrame ack = addressed(LonFrame::ack(1), true);
    // A bare ACK encodes. Giving it data, or giving a request none, makes encode return an empty
    // array, which is how a refused build shows.
    QByteArray bytes = ack.encode();
    ASSERT_FALSE(bytes.isEmpty());
    ack.apdu = "x";
    EXPECT_TRUE(ack.encode().isEmpty());
    LonFrame request = addressed(LonFrame::request(1, QByteArray()), false);
    EXPECT_TRUE(request.encode().isEmpty());

    // Frames at the edges of what the header can carry: built and read back, or neither built nor read.
    // A request's frame is 2 + 4 + 1 (domain) + 1 (transaction header) + data + 2 (CRC) bytes.
    const qsizetype largestData = LonFrame::maxSize - 10;
    const struct
    {
        const char *what;
        LonFrame frame;
        bool spoken;
    } edges[] = {
        {"transaction 15", addressed(LonFrame::request(15, QByteArray("\x80\x0E", 2)), false), true},
        {"transaction 16", addressed(LonFrame::request(16, QByteArray("\x80\x0E", 2)), false), false},
        {"transaction -1", addressed(LonFrame::request(-1, QByteArray("\x80\x0E", 2)), false), false},
        {"frame of the largest size", addressed(LonFrame::request(1, QByteArray(largestData, 'x')), false),
         true},
        {"frame one byte over", addressed(LonFrame::request(1, QByteArray(largestData + 1, 'x')), false),
         false},
    };
    for (const auto &c : edges) {
        const QByteArray encoded = c.frame.encode();
        EXPECT_EQ(!encoded.isEmpty(), c.spoken) << c.what;
        if (c.spoken) {
            const auto parsed = LonFrame::parse(encoded);
            ASSERT_TRUE(parsed) << c.what;
            EXPECT_EQ(*parsed, c.frame) << c.what;
        }
    }
    // The largest frame that is read, and one byte more (its CRC right, so only the size is judged).
    QByteArray largest = addressed(LonFrame::request(1, QByteArray(largestData, 'x')), false).encode();
    // Confirms the overhead count of 10 bytes.
    ASSERT_EQ(largest.size(), LonFrame::maxSize);
    EXPECT_TRUE(LonFrame::parse(largest));
    // Drops the CRC, adds one data byte and appends a fresh CRC, so only the size can fail; it
    // fails as Oversized.
    QByteArray overByOne = largest.first(largest.size() - 2) + 'x';
    const quint16 overCrc = Crc16::of(overByOne);
    overByOne += char(overCrc >> 8);
    overByOne += char(overCrc & 0xFF);
    ASSERT_EQ(overByOne.size(), LonFrame::maxSize + 1);
    CodecError overError = CodecError::None;
    EXPECT_FALSE(LonFrame::parse(overByOne, &overError));
    EXPECT_EQ(overError, CodecError::Oversized);

    // A frame over the largest size is neither built nor read.
    LonFrame big = addressed(LonFrame::request(1, QByteArray(LonFrame::maxSize, 'x')), false);
    EXPECT_TRUE(big.encode().isEmpty());
    CodecError error = CodecError::None;
    EXPECT_FALSE(LonFrame::parse(QByteArray(LonFrame::maxSize + 1, 'x'), &error));
    EXPECT_EQ(error, CodecError::Oversized);
}

TEST(LonTalkCodecTest, NeverReadsPastTheEnd)
{
    // Every cut of every vector, and of datagrams of two packets (a request and its answer), is refused
    // as truncated, whatever bytes lie after the cut in memory; only a cut between the packets leaves a
    // whole datagram of the first.
    struct Datagram
    {
        // firstPacket is the size of the first vector. A cut there leaves one whole packet, which
        // only two-packet datagrams reach, since cut stays below the full size.
        std::string name;
        QByteArray bytes;
        qsizetype firstPacket;
    };
    // Each vector alone, plus each vector joined with the next.
    std::vector<Datagram> datagrams;
    const QList<LonTalkVector> &vectors = lonTalkVectors();
    for (qsizetype i = 0; i < vectors.size(); ++i) {
        const QByteArray one = vectorBytes(vectors[i]);
        datagrams.push_back({vectors[i].name, one, one.size()});
        if (i + 1 < vectors.size())
            datagrams.push_back({std::string(vectors[i].name) + " + " + vectors[i + 1].name,
                                 one + vectorBytes(vectors[i + 1]), one.size()});
    }
    for (const Datagram &datagram : datagrams) {
        // Cut 0 gives an empty view, which is Truncated like the "empty datagram" case.
        for (qsizetype cut = 0; cut < datagram.bytes.size(); ++cut) {
            QByteArray buffer = datagram.bytes;
            // The bytes after the cut are overwritten first with 0x00, then with 0xFF, but only a
            // view of cut bytes is parsed. A read past the view would meet differing bytes and
            // could change the result.
            for (const char filler : {'\0', '\xFF'}) {
                // buffer is a copy, so datagram.bytes stays intact for the next cut.
                for (qsizetype i = cut; i < buffer.size(); ++i)
                    buffer[i] = filler;
                CodecError error = CodecError::None;
                const auto packets =
                    CnipPacket::parseDatagram(QByteArrayView(buffer.constData(), cut), &error);
                if (cut == datagram.firstPacket) {
                    EXPECT_TRUE(packets && packets->size() == 1)
                        << datagram.name << " cut between its packets";
                    continue;
                }
                EXPECT_FALSE(packets) << datagram.name << " cut at " << cut;
                EXPECT_EQ(error, CodecError::Truncated) << datagram.name << " cut at " << cut;
            }
        }
    }
}

TEST(LonTalkCodecTest, SeveralPacketsShareADatagram)
{
    // All vectors joined in table order must parse into exactly the built exchange.
    QByteArray datagram;
    for (const LonTalkVector &vector : lonTalkVectors())
        datagram += vectorBytes(vector);
    const auto packets = CnipPacket::parseDatagram(datagram);
    ASSERT_TRUE(packets);
    EXPECT_EQ(*packets, builtExchange());
    // One broken packet refuses the whole datagram.
    datagram[datagram.size() - 1] = char(datagram.back() ^ 0xFF);
    EXPECT_FALSE(CnipPacket::parseDatagram(datagram));
}

TEST(LonTalkCodecTest, AnswersSwapTheAddresses)
{
    // answer fills the response's addresses by swapping the request's, matching the same response
    // addressed in the device's direction.
    const LonFrame poll = addressed(LonFrame::request(9, NvMessage::poll(0x3FF0).encode()), false);
    const LonFrame reply = poll.answer(LonFrame::response(9, QByteArray("\xBF\xF0", 2)));
    EXPECT_EQ(reply, addressed(LonFrame::response(9, QByteArray("\xBF\xF0", 2)), true));
}
