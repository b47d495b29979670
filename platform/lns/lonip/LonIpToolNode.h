#pragma once

#include <QHash>
#include <QString>

namespace lns {

class NetworkDatabase;

// The LonTalk address a process uses on a network's channel, held while its channel is open. A device
// behind an IP-852 router knows a tool only by its subnet/node and tells a retry from new work by the
// source address and transaction number alone, so two tool processes on one address would see a fresh
// transaction of the second taken for a retry of the first's: acknowledged, and never applied. So each
// process takes a node of its own: the channel's node, else the next lower one that no device of the
// network has and no other process holds. A node is held by a lock that ends with its process (a lock
// file beside the network database, an advisory lock on the site server). The transaction numbers its
// holder used last with each device are kept with the node in the database (lonip_tool_nodes), so the
// next process on that node goes on from them; a node whose holder ended without leaving them is not
// taken again until a device's receive timer is surely over.
class LonIpToolNode
{
public:
    // How long a node whose last numbers are unknown stays unused: longer than any receive timer.
    static constexpr qint64 unknownNumbersHoldMs = 30000;

    // Takes a node of the subnet from `first` downwards. Throws LnsError (4291) when none is free.
    LonIpToolNode(NetworkDatabase &db, qint64 networkId, int subnet, int first);
    // Gives the node back; without release() its numbers are left unknown.
    ~LonIpToolNode();
    LonIpToolNode(const LonIpToolNode &) = delete;
    LonIpToolNode &operator=(const LonIpToolNode &) = delete;

    int node() const { return m_node; }
    // The last transaction number used with each device (subnet * 256 + node) by the node's last holders.
    const QHash<int, int> &numbers() const { return m_numbers; }
    // Gives the node back with the last numbers this process used.
    void release(const QHash<int, int> &numbers);

    static QString encode(const QHash<int, int> &numbers);
    static QHash<int, int> decode(const QString &text);

private:
    bool lock(int node);
    void unlock();
    void leave(const QString &numbers);

    NetworkDatabase &m_db;
    qint64 m_networkId = 0;
    int m_node = 0;
    int m_lockFile = -1; // the embedded file's lock; -1 on the site server
    bool m_held = false;
    QHash<int, int> m_numbers;
};

} // namespace lns
