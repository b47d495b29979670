#pragma once

#include "LonIpDevice.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace lns {

class NetworkDatabase;

// Where the LonTalk/IP channel of a network and its devices are, as the network database keeps them:
// a network is on a channel when it has a row in lonip_channels (the tool's own address and LonTalk
// node, the pacing budget, the timeout and retries of a transaction); a device's IP address is its own
// row in lonip_addresses, or else the channel's device prefix followed by its node number (prefix
// "127.0.0", node 12: 127.0.0.12), always on port 1628 unless its row says otherwise.
class LonIpDirectory
{
public:
    struct Channel
    {
        qint64 networkId = 0;
        QString network; // the name, when listed
        QString address = QStringLiteral("127.0.0.1");
        QString devicePrefix = QStringLiteral("127.0.0");
        int subnet = 1;
        int node = 126;
        double budget = 30;
        int timeoutMs = 400;
        int retries = 3;
    };
    struct Endpoint
    {
        qint64 networkId = 0;
        QHostAddress address;
        quint16 port = 1628;
        int subnet = 0;
        int node = 0;
        QByteArray domain;
        bool online = false; // state 4, commissioned, network not off-net
    };

    explicit LonIpDirectory(NetworkDatabase &db) : m_db(db) {}

    std::optional<Channel> channel(qint64 networkId) const;
    QList<Channel> channels() const;
    // nullopt when the device's network is on no channel (or the device is gone).
    std::optional<Endpoint> endpoint(qint64 deviceId) const;
    // The network's channel with these settings, or no channel (the embedded simulation answers).
    // Settings that cannot work (an address that is no IPv4 address, a prefix that is not three
    // numbers, a node outside 1..127, a budget of 0) throw LnsError and change nothing.
    void setChannel(const Channel &channel);
    void removeChannel(qint64 networkId);
    // The device's own address; an empty address goes back to the channel's rule.
    void setDeviceAddress(qint64 deviceId, const QString &address, quint16 port);

    // What the devices of the simulated program ID of a network (or the one device) that have a LonTalk
    // address need to answer on the channel: their address, interface, stored configuration and inputs.
    // onlyDeviceId 0 serves them all. The codec gives the defaults of values never written.
    QList<LonIpDevice::Spec>
    servedDevices(qint64 networkId, qint64 onlyDeviceId,
                  const std::function<const ValueCodec &(const QString &)> &codecOf) const;
    // Whether the device answers and the state it reports, read again for a serving process (its
    // physical inputs come from NetworkAdmin::inputs).
    void refresh(LonIpDevice::Spec &spec) const;

private:
    // Raises the shared channels counter once the change is committed.
    void channelsChanged();

    NetworkDatabase &m_db;
};

} // namespace lns
