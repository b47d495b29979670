/*
 * Builds and reads single LonTalk frames. The static constructors set only the header fields, and
 * answer() fills in addresses mirrored from the frame being answered. encode refuses anything
 * valid() rejects, then writes the link byte, network byte, 2a addresses, domain, optional header,
 * data and CRC. parse checks size and CRC before reading any field. It then refuses every address
 * format, protocol version, format or type that valid() would not accept, so a parsed frame always
 * encodes again.
 */
#include "LonFrame.h"

#include "Crc16.h"

namespace lontalk {

namespace {

// In format 2a the node bytes carry their top bit set; encode sets it and parse requires it.
constexpr int addressFormat2 = 2; // unicast subnet/node (2a) when the source node's top bit is set

// Domain length code of the network header: 0, 1, 3 or 6 bytes.
int domainCode(qsizetype size)
{
    // The code goes in the network byte's low two bits; -1 for any other size makes valid() refuse
    // the frame, so encode never writes it.
    switch (size) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 3:
        return 2;
    case 6:
        return 3;
    default:
        return -1;
    }
}

// The inverse of domainCode, indexed by two bits on parse, so every index is in range.
constexpr int domainSizes[] = {0, 1, 3, 6};

std::optional<LonFrame> refuse(CodecError *error, CodecError reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

// The header types accepted per format: APDUs have no header and so no type to check, and
// authenticated frames are never spoken.
bool typeSpoken(LonFrame::Format format, int type)
{
    switch (format) {
    case LonFrame::Format::Tpdu:
        return type == LonFrame::Ackd || type == LonFrame::UnackdRepeated || type == LonFrame::Ack;
    case LonFrame::Format::Spdu:
        return type == LonFrame::Request || type == LonFrame::Response;
    case LonFrame::Format::Apdu:
        return true;
    case LonFrame::Format::AuthPdu:
        return false;
    }
    return false;
}

// Only the header fields are set; addresses, domain and priority keep their defaults for the
// caller or answer() to fill.
LonFrame withHeader(LonFrame::Format format, int type, int transaction, QByteArray apdu)
{
    LonFrame frame;
    frame.format = format;
    frame.type = type;
    frame.transaction = transaction;
    frame.apdu = std::move(apdu);
    return frame;
}

} // namespace

LonFrame LonFrame::acknowledged(int transaction, QByteArray apdu)
{
    return withHeader(Format::Tpdu, Ackd, transaction, std::move(apdu));
}

LonFrame LonFrame::ack(int transaction)
{
    return withHeader(Format::Tpdu, Ack, transaction, QByteArray());
}

LonFrame LonFrame::request(int transaction, QByteArray apdu)
{
    return withHeader(Format::Spdu, Request, transaction, std::move(apdu));
}

LonFrame LonFrame::response(int transaction, QByteArray apdu)
{
    return withHeader(Format::Spdu, Response, transaction, std::move(apdu));
}

LonFrame LonFrame::answer(LonFrame reply) const
{
    // The reply keeps its own format, type, transaction and data; only addressing, domain and
    // priority come from this frame.
    reply.sourceSubnet = destinationSubnet;
    reply.sourceNode = destinationNode;
    reply.destinationSubnet = sourceSubnet;
    reply.destinationNode = sourceNode;
    reply.domain = domain;
    reply.priority = priority;
    return reply;
}

bool LonFrame::valid() const
{
    const auto inRange = [](int value, int low, int high) { return value >= low && value <= high; };
    if (!inRange(deltaBacklog, 0, 63) || !inRange(sourceSubnet, 0, 255) || !inRange(sourceNode, 0, 127) ||
        !inRange(destinationSubnet, 0, 255) || !inRange(destinationNode, 0, 127) ||
        domainCode(domain.size()) < 0 || !typeSpoken(format, type))
        return false;
    // The transaction number has four bits in the header byte.
    if (hasHeader() && !inRange(transaction, 0, 15))
        return false;
    // An ACK carries nothing; every other frame carries application data.
    if (isAck() != apdu.isEmpty())
        return false;
    // A request with a 6-byte domain takes 2 + 4 + 6 + 1 + 2 = 15 bytes around its data, leaving
    // at most 240 bytes of APDU.
    const qsizetype size = 2 + 4 + domain.size() + (hasHeader() ? 1 : 0) + apdu.size() + crcSize;
    return size <= maxSize;
}

QByteArray LonFrame::encode() const
{
    if (!valid())
        return QByteArray();
    QByteArray bytes;
    bytes.reserve(2 + 4 + domain.size() + 1 + apdu.size() + crcSize);
    // Link byte: priority in bit 7, alternate path in bit 6, delta backlog in the low six bits.
    bytes += char((priority ? 0x80 : 0) | (alternatePath ? 0x40 : 0) | (deltaBacklog & 0x3F));
    // The top two bits stay 0 for the protocol version that parse accepts.
    bytes += char((int(format) << 4) | (addressFormat2 << 2) | domainCode(domain.size()));
    bytes += char(sourceSubnet);
    bytes += char(0x80 | sourceNode);
    bytes += char(destinationSubnet);
    bytes += char(0x80 | destinationNode);
    bytes += domain;
    if (hasHeader())
        bytes += char(((type & 0x07) << 4) | (transaction & 0x0F));
    bytes += apdu;
    // The CRC covers every byte before it and goes out high byte first.
    const quint16 crc = Crc16::of(bytes);
    bytes += char(crc >> 8);
    bytes += char(crc & 0xFF);
    return bytes;
}

std::optional<LonFrame> LonFrame::parse(QByteArrayView bytes, CodecError *error)
{
    // Beyond 255 bytes nothing else is read.
    if (bytes.size() > maxSize)
        return refuse(error, CodecError::Oversized);
    // Link and network header, the 2a address and the CRC at least.
    if (bytes.size() < 2 + 4 + crcSize)
        return refuse(error, CodecError::Truncated);
    const auto at = [&bytes](qsizetype i) { return static_cast<quint8>(bytes[i]); };
    const qsizetype end = bytes.size() - crcSize;
    const quint16 crc = static_cast<quint16>((at(end) << 8) | at(end + 1));
    // The CRC is checked before any field, so a damaged frame is reported as BadCrc rather than as
    // some field's error.
    if (Crc16::of(bytes.first(end)) != crc)
        return refuse(error, CodecError::BadCrc);

    LonFrame frame;
    frame.priority = at(0) & 0x80;
    frame.alternatePath = at(0) & 0x40;
    frame.deltaBacklog = at(0) & 0x3F;
    const quint8 network = at(1);
    // The top two bits are the protocol version.
    if ((network >> 6) != 0)
        return refuse(error, CodecError::Unsupported); // a protocol version this codec does not know
    frame.format = Format((network >> 4) & 0x03);
    if (((network >> 2) & 0x03) != addressFormat2 || !(at(3) & 0x80) || !(at(5) & 0x80))
        return refuse(error, CodecError::Unsupported); // broadcast, group or unique-ID addressing
    frame.sourceSubnet = at(2);
    frame.sourceNode = at(3) & 0x7F;
    frame.destinationSubnet = at(4);
    frame.destinationNode = at(5) & 0x7F;
    qsizetype offset = 6;
    const int domainSize = domainSizes[network & 0x03];
    // The domain must end before the CRC.
    if (offset + domainSize > end)
        return refuse(error, CodecError::Truncated);
    frame.domain = bytes.sliced(offset, domainSize).toByteArray();
    offset += domainSize;

    // Authenticated frames are refused before their header byte is read.
    if (frame.format == Format::AuthPdu)
        return refuse(error, CodecError::Unsupported);
    if (frame.hasHeader()) {
        // A transport or session frame needs its header byte before the CRC.
        if (offset >= end)
            return refuse(error, CodecError::Truncated);
        const quint8 header = at(offset++);
        frame.type = (header >> 4) & 0x07;
        frame.transaction = header & 0x0F;
        // Authenticated transactions need the domain's key, which no tool here holds.
        if (!typeSpoken(frame.format, frame.type) || (header & 0x80))
            return refuse(error, CodecError::Unsupported);
    }
    // Everything up to the CRC is application data, possibly none.
    frame.apdu = bytes.sliced(offset, end - offset).toByteArray();
    if (frame.isAck() != frame.apdu.isEmpty())
        return refuse(error, frame.apdu.isEmpty() ? CodecError::Truncated : CodecError::Malformed);
    if (error)
        *error = CodecError::None;
    return frame;
}

} // namespace lontalk
