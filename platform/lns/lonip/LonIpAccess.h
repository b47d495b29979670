#pragma once

#include "LonIpBudgetShare.h"
#include "LonIpDirectory.h"
#include "LonIpToolNode.h"
#include "platform/lontalk/LonIpChannel.h"

#include <QHash>
#include <QPointer>
#include <map>
#include <memory>

namespace lns {

class NetworkDatabase;

// The object server's LonTalk/IP channels, one per network that is on a channel, opened on first use
// and closed with the object server; and the transactions the object's operations need: an output is
// read by an NV poll, an input by an NV fetch, an input written by an acknowledged NV update, a
// configuration property by a memory write into the device's configuration value file, and
// AppDevice::Test by a status query. Each channel sends from a LonTalk node this process holds while it
// is open (LonIpToolNode). The channel of a process can write its traffic to a pcap file: the
// environment variable LNS_LONIP_CAPTURE names it.
class LonIpAccess
{
public:
    struct Target
    {
        LonIpDirectory::Endpoint endpoint;
        lontalk::LonIpChannel::Device device;
    };

    explicit LonIpAccess(NetworkDatabase &db) : m_db(db), m_directory(db) {}
    ~LonIpAccess();

    // The device's place on its network's channel; nullopt when its network is on none.
    std::optional<Target> target(qint64 deviceId);
    const LonIpDirectory &directory() const { return m_directory; }
    // Its network's channel, opened when needed; throws LnsError when it cannot be opened.
    lontalk::LonIpChannel &channel(const Target &target);
    // Closes every channel (their transactions end, cancelled).
    void closeAll();
    // Statistics summed over the open channels.
    lontalk::LonIpChannel::Statistics statistics() const;

    // Waits for one transaction with events running. Never keep a reference to a channel across it.
    // Throws LnsError (4201) when the object server closed during the wait.
    lontalk::LonIpChannel::Result transact(const Target &target, lontalk::LonIpChannel::Service service,
                                           const QByteArray &apdu, lontalk::LonIpChannel::Accept accept = {});

    // The value of a network variable: a poll (outputs) or a fetch (inputs). nullopt when the device
    // does not answer; an empty value when it answered that the variable cannot be read.
    // A value of another size than `size` (when it is known, >= 0) answers nothing.
    std::optional<QByteArray> readNv(const Target &target, int nvIndex, bool output, int size = -1);
    // How a write ended. A write whose last attempt went unanswered may still have been applied (only the
    // acknowledgement was lost), so the value is then read back from the device: the outcome is what the
    // device holds, or Unknown when the read-back went unanswered too.
    enum class WriteOutcome {
        Acknowledged,
        AppliedUnacknowledged, // no acknowledgement, but the device holds the new value
        NotApplied,            // refused, or read back with another value
        Unknown                // neither the write nor the read-back was answered
    };
    // An acknowledged update, read back by an NV fetch when no ACK came.
    WriteOutcome writeNv(const Target &target, int nvIndex, const QByteArray &value);
    // A memory write into the configuration value file, read back by a memory read when no answer came.
    WriteOutcome writeValueFile(const Target &target, int offset, const QByteArray &bytes);
    // A status query; true when the device answered.
    bool test(const Target &target);

    static QByteArray pollFor(int nvIndex);
    // What answers a poll (output) or an NV fetch (input) of the variable: the response of its selector
    // and direction, or the fetch of its index, whose value has the variable's size (when size >= 0) or
    // none (it cannot be read). Anything else is a stray the channel drops.
    static lontalk::LonIpChannel::Accept valueAnswer(int nvIndex, bool output, int size);
    // What answers a management command: its failure, or its success with dataSize bytes (any when < 0).
    static lontalk::LonIpChannel::Accept commandAnswer(quint8 code, int dataSize);
    // The value in a poll's response (or in an NV fetch's); nullopt when the reply is no such answer.
    static std::optional<QByteArray> valueOf(const lontalk::LonFrame &reply, int nvIndex, bool output);

private:
    // Where the processes of this machine share the network's channel budget.
    QString budgetFile(qint64 networkId) const;
    // Gives the channel's node back with the transaction numbers it used.
    void release(qint64 networkId, const lontalk::LonIpChannel &channel);

    NetworkDatabase &m_db;
    LonIpDirectory m_directory;
    std::map<qint64, QPointer<lontalk::LonIpChannel>> m_channels;
    std::map<qint64, std::unique_ptr<LonIpToolNode>> m_nodes; // the node each channel sends from
    // On a site server, each channel's share of its budget among the machines.
    std::map<qint64, std::unique_ptr<LonIpBudgetShare>> m_shares;
    // Where devices are, kept until another connection commits: the object server itself never moves
    // a device, a channel or a device's state, the tools that do so use connections of their own.
    QHash<qint64, std::optional<Target>> m_targets;
    qint64 m_targetsVersion = -1;
};

} // namespace lns
