/*
 * Stores each network's LonTalk/IP channel and each device's own IP address and port, and builds
 * the specs that simulated devices on a channel are started from. The channel queries share
 * channelColumns and channelOf, and the endpoint queries share endpointColumns and endpointOf, so
 * each column list must stay in step with its reader. Every write is checked first and refused
 * with an LnsError of errors::ChannelFailed. Channel writes also raise a shared counter so that
 * other processes on the same database see the change. servedDevices first collects the device
 * rows, then loads each device's variables, input values and configuration properties.
 */
#include "LonIpDirectory.h"

#include "platform/catalog/ValueCodec.h"
#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/database/NetworkDatabase.h"
#include "platform/lns/database/SharedCounter.h"
#include "platform/lns/simulation/SimulationEngine.h"

namespace lns {

namespace {

// Columns of a device's place on the channel: the network, its LonTalk address and domain, its IP
// address (its own, else the channel's prefix and its node) and port, and whether it is online.
constexpr const char *endpointColumns =
    "s.network_id, d.subnet_id, d.node_id, s.domain, COALESCE(a.address, c.device_prefix || '.' || "
    "d.node_id), "
    "COALESCE(a.port, 1628), d.state, d.commission_status, s.network_mode";

LonIpDirectory::Endpoint endpointOf(const SqlStatement &row, int first)
{
    LonIpDirectory::Endpoint endpoint;
    endpoint.networkId = row.integer(first);
    endpoint.subnet = int(row.integer(first + 1));
    endpoint.node = int(row.integer(first + 2));
    // The domain is stored as hex text: "1A" becomes the single byte 0x1A.
    endpoint.domain = QByteArray::fromHex(row.text(first + 3).toLatin1());
    endpoint.address = QHostAddress(row.text(first + 4));
    endpoint.port = quint16(row.integer(first + 5));
    endpoint.online =
        row.integer(first + 6) == 4 && row.integer(first + 7) != 0 && row.integer(first + 8) != 1;
    return endpoint;
}

// The positions 0..8 follow the column order of channelColumns, so changing one means changing the
// other.
LonIpDirectory::Channel channelOf(const SqlStatement &row)
{
    LonIpDirectory::Channel channel;
    channel.networkId = row.integer(0);
    channel.network = row.text(1);
    channel.address = row.text(2);
    channel.devicePrefix = row.text(3);
    channel.subnet = int(row.integer(4));
    channel.node = int(row.integer(5));
    channel.budget = row.real(6);
    channel.timeoutMs = int(row.integer(7));
    channel.retries = int(row.integer(8));
    return channel;
}

constexpr const char *channelColumns =
    "SELECT c.network_id, n.name, c.address, c.device_prefix, c.subnet, c.node, "
    "c.budget, c.timeout_ms, c.retries FROM lonip_channels c "
    "JOIN networks n ON n.id = c.network_id";

// A text counts only if QHostAddress parses it as IPv4 and prints it back identically, so only the
// exact dotted form passes.
bool isIpv4(const QString &text)
{
    const QHostAddress address(text);
    return address.protocol() == QAbstractSocket::IPv4Protocol && address.toString() == text;
}

[[noreturn]] void refuse(const QString &what)
{
    throw LnsError(errors::ChannelFailed, what);
}

} // namespace

std::optional<LonIpDirectory::Channel> LonIpDirectory::channel(qint64 networkId) const
{
    // Built once per process and reused on every call.
    static const QByteArray sql = QByteArray(channelColumns) + " WHERE c.network_id = ?";
    auto row = m_db.prepare(sql.constData());
    row.bind(networkId);
    if (!row.next())
        return std::nullopt;
    return channelOf(row);
}

QList<LonIpDirectory::Channel> LonIpDirectory::channels() const
{
    static const QByteArray sql = QByteArray(channelColumns) + " ORDER BY n.id";
    auto rows = m_db.prepare(sql.constData());
    QList<Channel> list;
    while (rows.next())
        list.append(channelOf(rows));
    return list;
}

std::optional<LonIpDirectory::Endpoint> LonIpDirectory::endpoint(qint64 deviceId) const
{
    static const QByteArray sql = QByteArrayLiteral("SELECT ") + endpointColumns +
                                  " FROM devices d JOIN subsystems ss ON d.subsystem_id = ss.id "
                                  "JOIN systems s ON ss.system_id = s.id "
                                  "JOIN lonip_channels c ON c.network_id = s.network_id "
                                  "LEFT JOIN lonip_addresses a ON a.device_id = d.id WHERE d.id = ?";
    auto row = m_db.prepare(sql.constData());
    row.bind(deviceId);
    if (!row.next())
        return std::nullopt;
    return endpointOf(row, 0);
}

void LonIpDirectory::setChannel(const Channel &channel)
{
    if (!isIpv4(channel.address))
        refuse(QStringLiteral("'%1' is not an IPv4 address").arg(channel.address));
    // Adding ".1" turns a valid three-number prefix into a full address. Later a device's node
    // number takes the place of that last number.
    if (!isIpv4(channel.devicePrefix + QStringLiteral(".1")))
        refuse(QStringLiteral("'%1' is not the first three numbers of an IPv4 address")
                   .arg(channel.devicePrefix));
    if (channel.subnet < 1 || channel.subnet > 255 || channel.node < 1 || channel.node > 127)
        refuse(QStringLiteral("subnet %1 node %2 is no LonTalk address (subnet 1..255, node 1..127)")
                   .arg(channel.subnet)
                   .arg(channel.node));
    // `!(budget > 0)` also refuses NaN, because every comparison with NaN is false.
    if (!(channel.budget > 0) || channel.timeoutMs < 1 || channel.retries < 0 || channel.retries > 15)
        refuse(QStringLiteral("a budget above 0, a timeout of at least 1 ms and 0..15 retries are needed"));
    // This is an upsert keyed on network_id, so a network has at most one channel and a second
    // call replaces all of its columns.
    m_db.prepare(
            "INSERT INTO lonip_channels(network_id, address, device_prefix, subnet, node, budget, "
            "timeout_ms, retries) VALUES(?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(network_id) DO UPDATE SET "
            "address = excluded.address, device_prefix = excluded.device_prefix, subnet = excluded.subnet, "
            "node = excluded.node, budget = excluded.budget, timeout_ms = excluded.timeout_ms, "
            "retries = excluded.retries")
        .bind(channel.networkId)
        .bind(channel.address)
        .bind(channel.devicePrefix)
        .bind(channel.subnet)
        .bind(channel.node)
        .bind(channel.budget)
        .bind(channel.timeoutMs)
        .bind(channel.retries)
        .exec();
    channelsChanged();
}

void LonIpDirectory::removeChannel(qint64 networkId)
{
    m_db.prepare("DELETE FROM lonip_channels WHERE network_id = ?").bind(networkId).exec();
    channelsChanged();
}

// The lambda captures the database file path rather than `this`, so when it runs it does not
// depend on this directory object.
void LonIpDirectory::channelsChanged()
{
    // Object servers of every process that opened the database learn of it from one memory read,
    // without asking the database before each write.
    m_db.afterCommit([file = m_db.file()] { SharedCounter(file, SharedCounter::Channels).raise(); });
}

void LonIpDirectory::setDeviceAddress(qint64 deviceId, const QString &address, quint16 port)
{
    // Deleting the row makes endpoint fall back to the channel prefix, the node and port 1628.
    if (address.isEmpty()) {
        m_db.prepare("DELETE FROM lonip_addresses WHERE device_id = ?").bind(deviceId).exec();
        return;
    }
    // Port 0 is refused along with any address that is not IPv4.
    if (!isIpv4(address) || port == 0)
        refuse(QStringLiteral("'%1:%2' is not an IPv4 address and port").arg(address).arg(port));
    m_db.prepare("INSERT INTO lonip_addresses(device_id, address, port) VALUES(?, ?, ?) "
                 "ON CONFLICT(device_id) DO UPDATE SET address = excluded.address, port = excluded.port")
        .bind(deviceId)
        .bind(address)
        .bind(int(port))
        .exec();
}

// When onlyDeviceId is 0, the query returns every device on the network. It is bound twice so that
// `? = 0 OR d.id = ?` can test it both ways. Columns 0..4 are device fields and the endpoint
// starts at column 5.
QList<LonIpDevice::Spec>
LonIpDirectory::servedDevices(qint64 networkId, qint64 onlyDeviceId,
                              const std::function<const ValueCodec &(const QString &)> &codecOf) const
{
    static const QByteArray sql =
        QByteArrayLiteral("SELECT d.id, n.name || '/' || ss.name || '/' || d.name, d.program_id, "
                          "COALESCE(d.template_id, 0), d.test_answers, ") +
        endpointColumns +
        " FROM devices d JOIN subsystems ss ON d.subsystem_id = ss.id JOIN systems s ON ss.system_id = s.id "
        "JOIN networks n ON n.id = s.network_id JOIN lonip_channels c ON c.network_id = n.id "
        "LEFT JOIN lonip_addresses a ON a.device_id = d.id WHERE n.id = ? AND (? = 0 OR d.id = ?) ORDER BY "
        "d.id";
    QList<LonIpDevice::Spec> specs;
    QList<qint64> templates;
    {
        auto rows = m_db.prepare(sql.constData());
        rows.bind(networkId).bind(onlyDeviceId).bind(onlyDeviceId);
        while (rows.next()) {
            // Only simulated controllers with a LonTalk address (a device never commissioned has none).
            if (!SimulationEngine::isSimulated(rows.text(2)) || rows.integer(6) < 1 || rows.integer(7) < 1)
                continue;
            LonIpDevice::Spec spec;
            spec.deviceId = rows.integer(0);
            spec.name = rows.text(1);
            spec.programId = rows.text(2);
            spec.answers = rows.integer(4) != 0;
            const Endpoint endpoint = endpointOf(rows, 5);
            spec.address = endpoint.address;
            spec.port = endpoint.port;
            spec.subnet = endpoint.subnet;
            spec.node = endpoint.node;
            spec.domain = endpoint.domain;
            // Column 11 is the endpoint's state column, at offset 6 from 5.
            spec.nodeState = int(rows.integer(11));
            specs.append(spec);
            // templates stays parallel to specs by index. A device without a template gets
            // template 0, so its variable and property queries below match nothing.
            templates.append(rows.integer(3));
        }
    }
    for (qsizetype i = 0; i < specs.size(); ++i) {
        LonIpDevice::Spec &spec = specs[i];
        const ValueCodec &codec = codecOf(spec.programId);
        auto nvs = m_db.prepare(
            "SELECT nv_index, name, type_name, size, direction FROM template_nvs WHERE template_id = ?");
        nvs.bind(templates[i]);
        while (nvs.next())
            spec.nvs.insert(int(nvs.integer(0)),
                            {nvs.text(1), nvs.text(2), int(nvs.integer(3)), nvs.integer(4) != 0});
        // Kind 0 rows hold input variable values keyed by nv index. Kind 1 rows, joined below,
        // hold configuration properties keyed by cp_key.
        auto values = m_db.prepare("SELECT key, raw FROM datapoint_values WHERE device_id = ? AND kind = 0");
        values.bind(spec.deviceId);
        while (values.next())
            spec.inputValues.insert(int(values.integer(0)), values.blob(1));
        // An input with no stored value gets the codec's default for its type if that default has
        // the right size, and zeros otherwise. LonIpDevice::value falls back the same way.
        for (auto it = spec.nvs.cbegin(); it != spec.nvs.cend(); ++it) {
            if (it->output || spec.inputValues.contains(it.key()))
                continue;
            const QByteArray fallback = codec.defaultValue(it->type);
            spec.inputValues.insert(it.key(),
                                    fallback.size() == it->size ? fallback : QByteArray(it->size, '\0'));
        }
        // Ordering by cp_key sets the order of the value file, and LonIpDevice::reconfigure slices
        // the file back into properties by their sizes in that order.
        auto cps = m_db.prepare(
            "SELECT c.name, c.type_name, c.size, COALESCE(v.raw, c.default_raw) FROM template_cps c "
            "LEFT JOIN datapoint_values v ON v.device_id = ? AND v.kind = 1 AND v.key = c.cp_key "
            "WHERE c.template_id = ? ORDER BY c.cp_key");
        cps.bind(spec.deviceId).bind(templates[i]);
        while (cps.next()) {
            // The value file holds each property at its type's size, whatever was stored.
            QByteArray raw = cps.blob(3);
            // resize pads with zeros or cuts off the end. Stored bytes "AB CD EF" with a size of 2
            // become "AB CD", so every later property keeps its offset.
            raw.resize(cps.integer(2), '\0');
            spec.configProperties.append({cps.text(0), cps.text(1), raw});
        }
    }
    return specs;
}

// Only answers and nodeState are re-read. The address, variables and properties keep what
// servedDevices loaded.
void LonIpDirectory::refresh(LonIpDevice::Spec &spec) const
{
    auto row = m_db.prepare("SELECT test_answers, state FROM devices WHERE id = ?");
    row.bind(spec.deviceId);
    if (!row.next()) {
        spec.answers = false; // removed from the database: it no longer answers
        return;
    }
    spec.answers = row.integer(0) != 0;
    spec.nodeState = int(row.integer(1));
}

} // namespace lns
