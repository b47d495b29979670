#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace lontalk {

// The application data of a network variable message: `1 d s s s s s s`, the selector's low byte, then
// the value. d names the direction of the variable on the receiving side: an update goes to an input
// (0); a poll asks an output (1) and its response, going back to the poller's input, has d = 0. A
// response without a value says that the variable cannot be read.
struct NvMessage
{
    static constexpr int maxSelector = 0x3FFF;

    bool output = false;
    int selector = 0; // 0..0x3FFF
    QByteArray value;

    // The selector of a variable that is not bound: they count down from 0x3FFF by index.
    static int unboundSelector(int nvIndex) { return maxSelector - nvIndex; }
    static int indexOfUnboundSelector(int selector) { return maxSelector - selector; }

    static NvMessage update(int selector, QByteArray value) { return {false, selector, std::move(value)}; }
    static NvMessage poll(int selector) { return {true, selector, QByteArray()}; }
    // The answer to this poll.
    NvMessage pollResponse(QByteArray value) const { return {!output, selector, std::move(value)}; }

    static bool isNvMessage(QByteArrayView apdu) { return !apdu.isEmpty() && (quint8(apdu[0]) & 0x80); }
    QByteArray encode() const;
    // nullopt when the data is not a network variable message (or is shorter than its selector).
    static std::optional<NvMessage> parse(QByteArrayView apdu);

    bool operator==(const NvMessage &other) const = default;
};

} // namespace lontalk
