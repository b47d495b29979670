#include "LonIpToolNode.h"

#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/database/NetworkDatabase.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lns {

namespace {

// The class of the site server's advisory locks on tool nodes (two 32-bit keys: class, and network and
// node); the simulation leases use 0x5A5801.
constexpr int nodeLockClass = 0x5A5802;

} // namespace

LonIpToolNode::LonIpToolNode(NetworkDatabase &db, qint64 networkId, int subnet, int first)
    : m_db(db), m_networkId(networkId)
{
    QSet<int> devices;
    {
        auto rows =
            m_db.prepare("SELECT d.node_id FROM devices d JOIN subsystems ss ON d.subsystem_id = ss.id "
                         "JOIN systems s ON ss.system_id = s.id WHERE s.network_id = ? AND "
                         "d.subnet_id = ?");
        rows.bind(networkId).bind(subnet);
        while (rows.next())
            devices.insert(int(rows.integer(0)));
    }
    for (int node = first; node >= 1; --node) {
        if (devices.contains(node) || !lock(node))
            continue;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        bool known = false;
        bool left = false;
        QString numbers;
        qint64 releasedAt = 0;
        {
            // Read and let go before any write: a read still open on the embedded file would turn a write
            // that meets another process's into "database is locked" at once, without the busy wait.
            auto row = m_db.prepare("SELECT numbers, released_at FROM lonip_tool_nodes WHERE network_id = ? "
                                    "AND node = ?");
            row.bind(networkId).bind(node);
            if (row.next()) {
                known = true;
                // No numbers: its holder ended without leaving them (it crashed); empty: left unknown.
                left = !row.isNull(0);
                numbers = row.text(0);
                releasedAt = row.integer(1);
            }
        }
        if (known) {
            if (!left) {
                m_node = node;
                m_held = true;
                leave(QString());
                continue;
            }
            if (numbers.isEmpty() && now - releasedAt < unknownNumbersHoldMs) {
                unlock();
                continue;
            }
            m_numbers = decode(numbers);
        }
        m_node = node;
        m_held = true;
        m_db.prepare(
                "INSERT INTO lonip_tool_nodes(network_id, node, numbers, released_at) VALUES(?, ?, NULL, ?) "
                "ON CONFLICT(network_id, node) DO UPDATE SET numbers = NULL")
            .bind(networkId)
            .bind(node)
            .bind(now)
            .exec();
        return;
    }
    throw LnsError(
        errors::ChannelFailed,
        QStringLiteral("No LonTalk node of subnet %1 is free for this tool: every node from %2 down is a "
                       "device's or held by another process")
            .arg(subnet)
            .arg(first));
}

LonIpToolNode::~LonIpToolNode()
{
    if (m_held)
        leave(QString());
}

void LonIpToolNode::release(const QHash<int, int> &numbers)
{
    if (m_held)
        leave(encode(numbers));
}

void LonIpToolNode::leave(const QString &numbers)
{
    try {
        m_db.prepare(
                "UPDATE lonip_tool_nodes SET numbers = ?, released_at = ? WHERE network_id = ? AND node = ?")
            .bind(numbers.isNull() ? QStringLiteral("") : numbers)
            .bind(QDateTime::currentMSecsSinceEpoch())
            .bind(m_networkId)
            .bind(m_node)
            .exec();
    } catch (const LnsError &) {
        // The database is gone: the row still says held, and the next holder treats its numbers as unknown.
    }
    unlock();
}

bool LonIpToolNode::lock(int node)
{
    if (m_db.isServer()) {
        auto statement = m_db.prepare("SELECT pg_try_advisory_lock(?, ?)");
        statement.bind(nodeLockClass).bind(qint64(m_networkId * 128 + node));
        if (!statement.next() || statement.integer(0) == 0)
            return false;
        m_node = node;
        return true;
    }
    const QByteArray path =
        QStringLiteral("%1-lonip-%2-%3.lock").arg(m_db.file()).arg(m_networkId).arg(node).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_lockFile = fd;
    m_node = node;
    return true;
}

void LonIpToolNode::unlock()
{
    m_held = false;
    if (m_lockFile >= 0) {
        ::close(m_lockFile);
        m_lockFile = -1;
        return;
    }
    if (!m_db.isServer())
        return;
    try {
        m_db.prepare("SELECT pg_advisory_unlock(?, ?)")
            .bind(nodeLockClass)
            .bind(qint64(m_networkId * 128 + m_node))
            .exec();
    } catch (const LnsError &) {
        // A lost connection has ended the lock already.
    }
}

QString LonIpToolNode::encode(const QHash<int, int> &numbers)
{
    // "subnet.node:number" per device, in a stable order; "-" for none, so that a node left with no
    // numbers is told from one whose numbers are unknown (empty).
    QList<int> keys = numbers.keys();
    std::sort(keys.begin(), keys.end());
    QStringList parts;
    for (int key : std::as_const(keys))
        parts << QStringLiteral("%1.%2:%3").arg(key >> 8).arg(key & 0xFF).arg(numbers.value(key));
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QLatin1Char(' '));
}

QHash<int, int> LonIpToolNode::decode(const QString &text)
{
    QHash<int, int> numbers;
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype dot = part.indexOf(QLatin1Char('.'));
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        if (dot < 0 || colon < dot)
            continue;
        bool ok1 = false, ok2 = false, ok3 = false;
        const int subnet = part.left(dot).toInt(&ok1);
        const int node = part.mid(dot + 1, colon - dot - 1).toInt(&ok2);
        const int number = part.mid(colon + 1).toInt(&ok3);
        if (ok1 && ok2 && ok3 && subnet >= 0 && subnet < 256 && node >= 0 && node < 256 && number >= 0 &&
            number < 16)
            numbers.insert(subnet << 8 | node, number);
    }
    return numbers;
}

} // namespace lns
