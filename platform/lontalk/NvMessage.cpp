/*
 * Packs and unpacks network variable messages. The first byte holds 0x80 as the marker, the
 * direction flag, and the selector's top six bits.
 */
#include "NvMessage.h"

namespace lontalk {

QByteArray NvMessage::encode() const
{
    QByteArray bytes;
    bytes.reserve(2 + value.size());
    bytes += char(0x80 | (output ? 0x40 : 0) | ((selector >> 8) & 0x3F));
    bytes += char(selector & 0xFF);
    bytes += value;
    return bytes;
}

std::optional<NvMessage> NvMessage::parse(QByteArrayView apdu)
{
    if (apdu.size() < 2 || !isNvMessage(apdu))
        return std::nullopt;
    const quint8 first = quint8(apdu[0]);
    NvMessage message;
    message.output = first & 0x40;
    // The bytes FF FF give output true and selector 0x3FFF.
    message.selector = ((first & 0x3F) << 8) | quint8(apdu[1]);
    message.value = apdu.sliced(2).toByteArray();
    return message;
}

} // namespace lontalk
