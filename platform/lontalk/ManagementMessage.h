#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace lontalk {

// The application data of network management and diagnostic messages: a code, then its data.
// Requests use 0x60 | command (management) or 0x50 | command (diagnostics); a response carries
// 0x20 | command on success and 0x00 | command on failure (0x31 and 0x11 for a status query).
struct ManagementMessage
{
    enum Code : quint8 {
        QueryStatus = 0x51, // diagnostics: the device's status (counters, state, model)
        ReadMemory = 0x6D,  // mode, address (2 bytes), count
        WriteMemory = 0x6E, // mode, address (2 bytes), count, form, data
        NvFetch = 0x73,     // index (1 byte, or 0xFF and 2 bytes)
    };
    // Addressing modes of memory access, and the form of a write.
    enum MemoryMode : quint8 {
        Absolute = 0,
        ReadOnlyRelative = 1,
        ConfigRelative = 2,
        StatisticsRelative = 3
    };
    enum WriteForm : quint8 { NoAction = 0, ConfigChecksum = 4 };
    static constexpr int statusSize = 15; // the data of a status query's response

    quint8 code = 0;
    QByteArray data;

    static bool isRequestCode(quint8 code) { return code >= 0x50 && code <= 0x7F; }
    static quint8 successCode(quint8 request) { return quint8((request & 0x1F) | 0x20); }
    static quint8 failureCode(quint8 request) { return quint8(request & 0x1F); }

    static ManagementMessage queryStatus() { return {QueryStatus, QByteArray()}; }
    static ManagementMessage nvFetch(int nvIndex);
    static ManagementMessage readMemory(MemoryMode mode, int address, int count);
    static ManagementMessage writeMemory(MemoryMode mode, int address, QByteArray bytes, WriteForm form);
    // Answers to a request with this code.
    static ManagementMessage success(quint8 request, QByteArray data = QByteArray())
    {
        return {successCode(request), std::move(data)};
    }
    static ManagementMessage failure(quint8 request) { return {failureCode(request), QByteArray()}; }
    // A status query's answer: the error counters zero, the node state (2 unconfigured, 4 configured,
    // 6 hard off-line; 0x08 set when soft off-line), the protocol version and the model number.
    static ManagementMessage statusResponse(int nodeState, int modelNumber);
    // An NV fetch's answer: the index as it was asked, then the value.
    static ManagementMessage nvFetchResponse(int nvIndex, const QByteArray &value);

    // The variable index of an NV fetch request or response; nullopt when the data is too short.
    std::optional<int> fetchIndex() const;
    // The value of an NV fetch response (what follows the index).
    QByteArray fetchedValue() const;

    // The fields of a memory read or write request; nullopt when they are incomplete or the count does
    // not match the data.
    struct MemoryRequest
    {
        MemoryMode mode = Absolute;
        int address = 0;
        int count = 0;
        WriteForm form = NoAction;
        QByteArray bytes;
    };
    std::optional<MemoryRequest> memoryRequest() const;

    QByteArray encode() const;
    // nullopt for empty data or a network variable message.
    static std::optional<ManagementMessage> parse(QByteArrayView apdu);

    bool operator==(const ManagementMessage &other) const = default;
};

} // namespace lontalk
