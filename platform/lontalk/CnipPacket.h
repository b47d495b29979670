#pragma once

#include "CodecError.h"
#include "LonFrame.h"

#include <QList>

namespace lontalk {

// A CN/IP packet (ISO/IEC 14908-4) carrying one LonTalk frame: the 20-byte big-endian header (packet
// length, version, packet type, extension header size, protocol flags, vendor code, session, sequence,
// timestamp) followed by the frame with its CRC. A datagram may hold several packets one after another.
// Only standard data packets carrying ISO/IEC 14908-1 frames without authentication are spoken.
struct CnipPacket
{
    static constexpr int headerSize = 20;
    static constexpr int version = 1;
    static constexpr int dataPacket = 0x01;
    // Largest datagram read or sent: what fits an Ethernet frame without fragments.
    static constexpr int maxDatagram = 1472;
    // The standard port; 1629 carries priority traffic.
    static constexpr quint16 port = 1628;

    quint32 session = 0;
    quint32 sequence = 0;
    quint32 timestamp = 0; // ms; 0 when the clocks are not synchronised
    LonFrame frame;

    // The packet's bytes; empty when the frame cannot be built.
    QByteArray encode() const;
    // Every packet of a datagram, or nullopt with the reason when any of them is refused.
    static std::optional<QList<CnipPacket>> parseDatagram(QByteArrayView datagram,
                                                          CodecError *error = nullptr);

    bool operator==(const CnipPacket &other) const = default;
};

} // namespace lontalk
