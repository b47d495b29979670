#pragma once

#include <QByteArrayView>

namespace lontalk {

// The 16-bit CRC that ends every LonTalk frame: polynomial 0x1021, initial value 0xFFFF, bits taken
// most significant first, the result complemented. It is sent high byte first.
class Crc16
{
public:
    Crc16() = delete;
    static quint16 of(QByteArrayView bytes);
};

} // namespace lontalk
