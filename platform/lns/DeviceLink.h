#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace lns {

// A network variable as a link needs to know it.
struct NvAddress
{
    int index = 0;
    QString name; // for messages
    int size = 0;
    bool output = false;
    QString programId; // the device's
};

// What a link's channels counted (zero for a link without one).
struct LinkStatistics
{
    quint64 sent = 0; // request datagrams, retries included
    quint64 retries = 0;
    quint64 answered = 0;
    quint64 unanswered = 0; // transactions that ended without an answer
    quint64 received = 0;   // datagrams read
    quint64 malformed = 0;  // refused by the codec
    quint64 foreign = 0;    // from an address and port that is no device in flight
    quint64 unexpected = 0; // from a device, but no answer to its transaction in flight
    // Writes the device applied although their acknowledgement was lost (seen by reading them back).
    quint64 lostAcknowledgements = 0;
};

// How values reach the devices: the embedded simulation computes them from what the network database
// keeps; a LonTalk/IP channel asks the devices that answer on it. The object model asks the server for
// the link that reaches a device (ServerCore::link) and never asks which kind it is. The row-version
// check of a write runs before a link is asked to send it. A link may run events while it waits (a
// channel does): hold nothing across a call that a nested call could delete.
class DeviceLink
{
public:
    virtual ~DeviceLink() = default;

    // Whether this link carries the device.
    virtual bool reaches(qint64 deviceId) = 0;
    // Whether a write is sent to the device before the database keeps it (then the device must take
    // it); false where the device follows what the database keeps.
    virtual bool sendsWrites(qint64 deviceId) = 0;

    // A network variable's value as the device has it; nullopt when the stored value is the current
    // one. Throws LnsError (4241) when the device cannot be read.
    virtual std::optional<QByteArray> readNv(qint64 deviceId, const NvAddress &nv) = 0;
    // An acknowledged update of an input; returns when the device holds the value (acknowledged, or
    // read back after a lost acknowledgement), throws LnsError 4242 when it does not, 4243 when that
    // cannot be learnt (the database then keeps its value, which the device may no longer hold).
    virtual void writeNv(qint64 deviceId, const NvAddress &nv, const QByteArray &raw) = 0;
    // A configuration value written at its offset in the device's configuration value file; returns and
    // throws as writeNv.
    virtual void writeConfiguration(qint64 deviceId, int offset, const QByteArray &raw,
                                    const QString &name) = 0;
    // The device's answer to a test; nullopt when the link has none of its own (the stored one holds).
    virtual std::optional<bool> test(qint64 deviceId) = 0;

    // What the database keeps of the device (configuration, inputs) was changed by this process.
    virtual void stored(qint64 deviceId) = 0;
    // Monitoring was switched somewhere, or the server opened: deliver while something is monitored.
    virtual void monitorsChanged() = 0;
    // The server closed: stop delivering, end waiting transactions, forget what was computed.
    virtual void stop() = 0;
    // Another process's change was announced.
    virtual void externalChange() {}
    // The connection to the site server was lost or made again.
    virtual void connectionChanged(bool connected) { Q_UNUSED(connected); }

    // Monitoring's pace: the tick in ms, and every n-th tick delivering every value (0: never).
    virtual void setInterval(int ms) = 0;
    virtual void setRefreshTicks(int ticks) = 0;
    // The longest time between two deliveries of a monitored variable of the device that answers (its
    // refresh, or longer where the link cannot poll that fast); 0 where the link promises none.
    virtual int valuePeriodMs(qint64 deviceId) const
    {
        Q_UNUSED(deviceId);
        return 0;
    }
    virtual LinkStatistics statistics() const { return {}; }
};

class ObjectServer;
class ServerCore;

// What a module that holds a link exports, by a C name so it is found by name: the link is made with
// new and owned by the caller.
using DeviceLinkCreateFunction = DeviceLink *(*)(ServerCore &core, ObjectServer &server);
constexpr const char *DeviceLinkCreateSymbol = "zx_device_link_create";

} // namespace lns
