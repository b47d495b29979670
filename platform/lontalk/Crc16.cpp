/*
 * Computes the frame CRC bit by bit, one byte at a time, without a table; an empty input gives
 * 0x0000.
 */
#include "Crc16.h"

namespace lontalk {

quint16 Crc16::of(QByteArrayView bytes)
{
    quint16 crc = 0xFFFF;
    for (const char c : bytes) {
        // Each byte enters the top eight bits, so bits are taken most significant first.
        crc ^= static_cast<quint16>(static_cast<quint8>(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<quint16>((crc << 1) ^ 0x1021) : static_cast<quint16>(crc << 1);
    }
    return static_cast<quint16>(~crc);
}

} // namespace lontalk
