/*
 * Builds and reads the application data of management and diagnostic messages. The factory
 * functions lay out each request or response as a code byte followed by its fields, and the
 * accessors read those fields back with length checks. A network variable index below 0xFF takes
 * one byte; any other index is escaped with 0xFF and followed by two bytes. fetchIndex and
 * fetchedValue both use that escape to find where the value starts. parse splits an APDU into its
 * code and data.
 */
#include "ManagementMessage.h"

#include "NvMessage.h"

#include <initializer_list>

namespace lontalk {

namespace {

constexpr quint8 longIndexEscape = 0xFF;

// Only the low byte of each int is kept, so callers pass `x >> 8` and `x` to get the high and low
// bytes; address 0x1234 yields 0x12, 0x34.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(values.size()));
    for (const int value : values)
        bytes += char(value & 0xFF);
    return bytes;
}

// Index 0x10 gives the single byte 0x10. Index 255 or 300 takes the long form (FF 00 FF, FF 01
// 2C), because a lone 0xFF would read as the escape.
QByteArray indexBytes(int nvIndex)
{
    if (nvIndex >= 0 && nvIndex < longIndexEscape)
        return QByteArray(1, char(nvIndex));
    return bytesOf({longIndexEscape, nvIndex >> 8, nvIndex});
}

} // namespace

ManagementMessage ManagementMessage::nvFetch(int nvIndex)
{
    return {NvFetch, indexBytes(nvIndex)};
}

ManagementMessage ManagementMessage::readMemory(MemoryMode mode, int address, int count)
{
    // The field order (mode, address high, address low, count) is the order memoryRequest reads
    // back.
    return {ReadMemory, bytesOf({mode, address >> 8, address, count})};
}

ManagementMessage ManagementMessage::writeMemory(MemoryMode mode, int address, QByteArray bytes,
                                                 WriteForm form)
{
    // The count is taken from the size of `bytes`, so it agrees with the data that memoryRequest
    // checks it against.
    QByteArray data = bytesOf({mode, address >> 8, address, int(bytes.size()), form});
    data += bytes;
    return {WriteMemory, data};
}

ManagementMessage ManagementMessage::statusResponse(int nodeState, int modelNumber)
{
    QByteArray data(statusSize, '\0'); // five 16-bit error counters and the reset cause: all clear
    // Bytes 0 to 10 stay zero; the node state, version, error log and model fill bytes 11 to 14 of
    // the 15.
    data[11] = char(nodeState);
    data[12] = char(0); // protocol version
    data[13] = char(0); // error log: no error
    data[14] = char(modelNumber);
    // success turns QueryStatus 0x51 into 0x31.
    return success(QueryStatus, data);
}

ManagementMessage ManagementMessage::nvFetchResponse(int nvIndex, const QByteArray &value)
{
    return success(NvFetch, indexBytes(nvIndex) + value);
}

std::optional<int> ManagementMessage::fetchIndex() const
{
    if (data.isEmpty())
        return std::nullopt;
    const quint8 first = quint8(data[0]);
    if (first != longIndexEscape)
        return first;
    if (data.size() < 3)
        return std::nullopt;
    return (quint8(data[1]) << 8) | quint8(data[2]);
}

QByteArray ManagementMessage::fetchedValue() const
{
    if (data.isEmpty())
        return QByteArray();
    // The value starts after the 1-byte or 3-byte index; an escape with too few bytes leaves
    // nothing, since mid past the end gives an empty array.
    return data.mid(quint8(data[0]) == longIndexEscape ? 3 : 1);
}

std::optional<ManagementMessage::MemoryRequest> ManagementMessage::memoryRequest() const
{
    const bool write = code == WriteMemory;
    // A read must be exactly 4 bytes long; a write needs at least 5 bytes, and then exactly
    // `count` bytes after the form byte.
    if ((code != ReadMemory && !write) || data.size() < (write ? 5 : 4))
        return std::nullopt;
    MemoryRequest request;
    request.mode = MemoryMode(quint8(data[0]));
    request.address = (quint8(data[1]) << 8) | quint8(data[2]);
    request.count = quint8(data[3]);
    if (write) {
        request.form = WriteForm(quint8(data[4]));
        request.bytes = data.mid(5);
        if (request.bytes.size() != request.count)
            return std::nullopt;
    } else if (data.size() != 4) {
        return std::nullopt;
    }
    return request;
}

QByteArray ManagementMessage::encode() const
{
    return char(code) + data;
}

std::optional<ManagementMessage> ManagementMessage::parse(QByteArrayView apdu)
{
    // A first byte with bit 0x80 set marks a network variable message, so only codes below 0x80
    // parse here.
    if (apdu.isEmpty() || NvMessage::isNvMessage(apdu))
        return std::nullopt;
    return ManagementMessage{quint8(apdu[0]), apdu.sliced(1).toByteArray()};
}

} // namespace lontalk
