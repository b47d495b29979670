// LonTalk over IP. Input: one UDP datagram. Properties: a datagram that parses gives packets whose
// frames survive build -> parse unchanged; a frame that parses on its own builds back to the very bytes
// it came from; the network variable and management messages inside build back to their data.
#include "FuzzCheck.h"
#include "platform/lontalk/CnipPacket.h"
#include "platform/lontalk/ManagementMessage.h"
#include "platform/lontalk/NvMessage.h"

using namespace lontalk;

namespace {

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

void checkApdu(const QByteArray &apdu)
{
    if (const auto nv = NvMessage::parse(apdu)) {
        fuzzRequire(nv->encode() == apdu,
                    QStringLiteral("NV message [%1] builds differently").arg(hex(apdu)));
        fuzzRequire(nv->selector >= 0 && nv->selector <= NvMessage::maxSelector, QStringLiteral("selector"));
    } else if (const auto nm = ManagementMessage::parse(apdu)) {
        fuzzRequire(nm->encode() == apdu, QStringLiteral("message [%1] builds differently").arg(hex(apdu)));
        (void)nm->fetchIndex();
        (void)nm->fetchedValue();
        if (const auto memory = nm->memoryRequest())
            fuzzRequire(memory->bytes.size() == memory->count || nm->code != ManagementMessage::WriteMemory,
                        QStringLiteral("memory write count"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));

    CodecError error = CodecError::None;
    if (const auto packets = CnipPacket::parseDatagram(datagram, &error)) {
        fuzzRequire(!packets->isEmpty(), QStringLiteral("a datagram parsed into no packet"));
        for (const CnipPacket &packet : *packets) {
            const QByteArray built = packet.encode();
            fuzzRequire(!built.isEmpty(), QStringLiteral("a parsed packet does not build"));
            const auto again = CnipPacket::parseDatagram(built);
            fuzzRequire(again && again->size() == 1 && again->first() == packet,
                        QStringLiteral("packet [%1] does not parse back to itself").arg(hex(built)));
            checkApdu(packet.frame.apdu);
        }
    } else {
        fuzzRequire(error != CodecError::None, QStringLiteral("a refused datagram without a reason"));
    }

    if (const auto frame = LonFrame::parse(datagram)) {
        fuzzRequire(frame->valid(), QStringLiteral("a parsed frame is not valid"));
        fuzzRequire(frame->encode() == datagram,
                    QStringLiteral("frame [%1] builds as [%2]").arg(hex(datagram), hex(frame->encode())));
        checkApdu(frame->apdu);
    }
    return 0;
}
