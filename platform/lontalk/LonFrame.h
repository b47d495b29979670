#pragma once

#include "CodecError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace lontalk {

// One LonTalk frame (ISO/IEC 14908-1) as it travels inside a CN/IP data packet: the link byte, the
// network header with unicast subnet/node addressing (format 2a) and a domain, the transport or session
// header when there is one, the application data, and the 16-bit CRC. Only what a commissioning tool
// and its devices exchange is spoken: acknowledged and unacknowledged messages, ACKs, requests and
// responses; reminders, authentication and group or broadcast addressing are refused.
struct LonFrame
{
    // Largest frame accepted or built, CRC included: a Neuron's largest network buffer.
    static constexpr int maxSize = 255;
    static constexpr int crcSize = 2;

    enum class Format : quint8 { Tpdu = 0, Spdu = 1, AuthPdu = 2, Apdu = 3 };
    // Types of the transport layer (Format::Tpdu) ...
    enum TpduType : quint8 { Ackd = 0, UnackdRepeated = 1, Ack = 2 };
    // ... and of the session layer (Format::Spdu).
    enum SpduType : quint8 { Request = 0, Response = 2 };

    bool priority = false;
    bool alternatePath = false;
    int deltaBacklog = 0; // 0..63
    Format format = Format::Apdu;
    int sourceSubnet = 0; // 0..255
    int sourceNode = 0;   // 0..127
    int destinationSubnet = 0;
    int destinationNode = 0;
    QByteArray domain;   // 0, 1, 3 or 6 bytes
    int type = 0;        // TpduType or SpduType
    int transaction = 0; // 0..15
    QByteArray apdu;     // empty only for an ACK

    // An acknowledged message (answered by an ACK), a request (answered by a response), ...
    static LonFrame acknowledged(int transaction, QByteArray apdu);
    static LonFrame ack(int transaction);
    static LonFrame request(int transaction, QByteArray apdu);
    static LonFrame response(int transaction, QByteArray apdu);

    // The same transaction going back: addresses swapped, for an answer to this frame.
    LonFrame answer(LonFrame reply) const;

    bool hasHeader() const { return format == Format::Tpdu || format == Format::Spdu; }
    bool isAck() const { return format == Format::Tpdu && type == Ack; }
    bool isResponse() const { return format == Format::Spdu && type == Response; }
    bool isAcknowledged() const { return format == Format::Tpdu && type == Ackd; }
    bool isRequest() const { return format == Format::Spdu && type == Request; }

    // True when every field fits its place on the wire and the frame is one this codec speaks.
    bool valid() const;
    // The frame's bytes with its CRC; an invalid frame gives an empty array.
    QByteArray encode() const;
    // A frame from its bytes (CRC included), or nullopt with the reason.
    static std::optional<LonFrame> parse(QByteArrayView bytes, CodecError *error = nullptr);

    bool operator==(const LonFrame &other) const = default;
};

} // namespace lontalk
