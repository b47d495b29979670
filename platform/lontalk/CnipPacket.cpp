/*
 * Builds and reads CN/IP data packets that wrap LonTalk frames. encode asks the frame for its
 * bytes first and then writes the 20-byte big-endian header, whose length field covers header and
 * frame. parseDatagram walks a datagram packet by packet. It checks each header before handing
 * that packet's frame bytes to LonFrame::parse. The first refused packet refuses the whole
 * datagram.
 */
#include "CnipPacket.h"

namespace lontalk {

namespace {

constexpr quint8 vendorPrivate = 0x80;
constexpr quint8 authenticatedFlag = 0x20;
constexpr quint8 protocolMask = 0x1F; // 0: ISO/IEC 14908-1

// High byte first, as every header field is big-endian; through put32, 0x01020304 becomes the
// bytes 01 02 03 04.
void put16(QByteArray &bytes, quint16 value)
{
    bytes += char(value >> 8);
    bytes += char(value & 0xFF);
}

void put32(QByteArray &bytes, quint32 value)
{
    put16(bytes, quint16(value >> 16));
    put16(bytes, quint16(value & 0xFFFF));
}

// The reason is stored only when the caller passed somewhere to put it.
std::optional<QList<CnipPacket>> refuse(CodecError *error, CodecError reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

} // namespace

QByteArray CnipPacket::encode() const
{
    const QByteArray frameBytes = frame.encode();
    // An invalid frame gives no packet at all rather than a header with nothing behind it.
    if (frameBytes.isEmpty())
        return QByteArray();
    QByteArray bytes;
    bytes.reserve(headerSize + frameBytes.size());
    // The length counts the header as well: a 12-byte frame gives 32.
    put16(bytes, quint16(headerSize + frameBytes.size()));
    bytes += char(version);
    bytes += char(dataPacket);
    bytes += char(0); // no extension header
    bytes += char(0); // protocol flags: ISO/IEC 14908-1, not authenticated
    put16(bytes, 0);  // standard vendor code
    put32(bytes, session);
    put32(bytes, sequence);
    put32(bytes, timestamp);
    bytes += frameBytes;
    return bytes;
}

std::optional<QList<CnipPacket>> CnipPacket::parseDatagram(QByteArrayView datagram, CodecError *error)
{
    // The size limit is checked before any byte is read.
    if (datagram.size() > maxDatagram)
        return refuse(error, CodecError::Oversized);
    if (datagram.isEmpty())
        return refuse(error, CodecError::Truncated);
    const auto u8 = [&datagram](qsizetype i) { return static_cast<quint8>(datagram[i]); };
    const auto u16 = [&](qsizetype i) { return quint16((u8(i) << 8) | u8(i + 1)); };
    const auto u32 = [&](qsizetype i) { return (quint32(u16(i)) << 16) | u16(i + 2); };

    QList<CnipPacket> packets;
    qsizetype offset = 0;
    // Each pass takes one packet and moves by that packet's own length, so packets must lie back
    // to back and fill the datagram exactly.
    while (offset < datagram.size()) {
        if (datagram.size() - offset < headerSize)
            return refuse(error, CodecError::Truncated);
        const qsizetype length = u16(offset);
        // A length below the header size is refused; a length of 0 would leave offset where it is
        // and the loop would never end.
        if (length < headerSize)
            return refuse(error, CodecError::Malformed);
        if (length > datagram.size() - offset)
            return refuse(error, CodecError::Truncated);
        const quint8 versionByte = u8(offset + 2);
        const quint8 type = u8(offset + 3);
        // The extension header size counts 4-byte words: a byte of 2 means 8 bytes are skipped
        // before the frame.
        const qsizetype extension = qsizetype(u8(offset + 4)) * 4;
        const quint8 flags = u8(offset + 5);
        // The version sits in the low five bits; a vendor-private version or a nonzero vendor code
        // is refused.
        if ((versionByte & 0x1F) != version || (versionByte & vendorPrivate) || u16(offset + 6) != 0)
            return refuse(error, CodecError::Unsupported);
        if (type != dataPacket || (flags & protocolMask) != 0 || (flags & authenticatedFlag))
            return refuse(error, CodecError::Unsupported);
        if (headerSize + extension > length)
            return refuse(error, CodecError::Malformed);

        CnipPacket packet;
        packet.session = u32(offset + 8);
        packet.sequence = u32(offset + 12);
        packet.timestamp = u32(offset + 16);
        // With length 34 and extension 4, the frame starts 24 bytes into the packet and is 10
        // bytes long.
        const qsizetype frameStart = offset + headerSize + extension;
        CodecError frameError = CodecError::None;
        auto frame = LonFrame::parse(datagram.sliced(frameStart, offset + length - frameStart), &frameError);
        if (!frame)
            return refuse(error, frameError);
        packet.frame = std::move(*frame);
        packets.append(std::move(packet));
        offset += length;
    }
    // A success clears the reason, so a variable reused from an earlier failure does not keep it.
    if (error)
        *error = CodecError::None;
    return packets;
}

} // namespace lontalk
