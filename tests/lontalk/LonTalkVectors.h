#pragma once

#include <QByteArray>
#include <QList>

// Datagrams of one exchange between a tool (subnet 1, node 126) and a hood controller (subnet 1, node
// 12) in domain 0x01, written out byte for byte, CRCs computed apart from the codec under test.
struct LonTalkVector
{
    const char *name;
    const char *hex;
    bool fromDevice; // the hood sent it
};

inline const QList<LonTalkVector> &lonTalkVectors()
{
    static const QList<LonTalkVector> vectors = {
        // poll of nvoV_act (index 14, selector 0x3FF1), request 3, and its response 350 l/s
        {"poll", "0020010100000000000000000000000100000000001901fe018c0103fff1ea59", false},
        {"poll response", "00220101000000000000000000000001000000000019018c01fe0123bff1015eb149", true},
        // acknowledged update of nviSimultan_lev (index 5, selector 0x3FFA) to 100 %, and its ACK
        {"update", "0022010100000000000000000000000200000000000901fe018c0104bffa4e207070", false},
        {"ack", "001e0101000000000000000000000002000000000009018c01fe0124d066", true},
        // NV fetch of index 3 and its response
        {"fetch", "0020010100000000000000000000000300000000001901fe018c01057303c951", false},
        {"fetch response", "00220101000000000000000000000003000000000019018c01fe012533030001fbdf", true},
        // status query and its response: configured, model 128
        {"status", "001f010100000000000000000000000400000000001901fe018c010651c557", false},
        {"status response",
         "002e0101000000000000000000000004000000000019018c01fe012631000000000000000000000004000080d421",
         true},
        // memory write of 2 bytes at 0x4000 (configuration checksum form) and its response
        {"write memory", "0026010100000000000000000000000500000000001901fe018c01076e004000020404005a17",
         false},
        {"write memory response", "001f0101000000000000000000000005000000000019018c01fe01272e1e39", true},
    };
    return vectors;
}

inline QByteArray vectorBytes(const LonTalkVector &vector)
{
    return QByteArray::fromHex(vector.hex);
}
