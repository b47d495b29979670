/*
 * Serves the simulated devices of one network, or one device, on the network's LonTalk/IP channel
 * and keeps them in step with the database. start() resolves the path, requires a channel, builds
 * one LonIpDevice per spec from the directory and opens each. reload() then pushes inputs,
 * answering and node state into the devices. The timer calls poll(), which reloads only when the
 * database's data version has moved since the last check.
 */
#include "LonIpServer.h"

#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/admin/NetworkAdmin.h"

namespace lns {

LonIpServer::LonIpServer(NetworkAdmin &admin, Options options, QObject *parent)
    : QObject(parent), m_admin(admin), m_options(options),
      m_formats(admin.lonWorksFolder(), DatabaseLocation::configured(admin.lonWorksFolder())),
      m_directory(admin.db())
{
    connect(&m_timer, &QTimer::timeout, this, &LonIpServer::poll);
}

LonIpServer::~LonIpServer() = default;

void LonIpServer::start(const QString &path)
{
    // A single part is taken as a network name; anything longer is resolved as a device path,
    // which also gives its network.
    const QStringList parts = path.split(QLatin1Char('/'));
    qint64 networkId = 0;
    qint64 deviceId = 0;
    if (parts.size() == 1) {
        networkId = m_admin.networkId(parts[0]);
    } else {
        const NetworkAdmin::DeviceRef device = m_admin.findDevice(path);
        networkId = device.networkId;
        deviceId = device.deviceId;
    }
    // Checked before any device is built, so a network without a channel fails with no socket
    // opened.
    if (!m_directory.channel(networkId))
        throw LnsError(errors::NotFound,
                       QStringLiteral("Network '%1' is on no LonTalk/IP channel (lns db channel %1 lonip)")
                           .arg(parts[0]));
    const QList<LonIpDevice::Spec> specs = m_directory.servedDevices(
        networkId, deviceId,
        [this](const QString &programId) -> const ValueCodec & { return m_formats.codec(programId); });
    if (specs.isEmpty())
        throw LnsError(errors::NotFound, QStringLiteral("'%1' has no simulated device to serve").arg(path));
    for (const LonIpDevice::Spec &spec : specs) {
        auto device = std::make_unique<LonIpDevice>(spec, m_formats.codec(spec.programId), m_options.device);
        QString error;
        // A device whose address cannot be opened stops start() with ChannelFailed and the
        // device's own error text.
        if (!device->open(&error))
            throw LnsError(errors::ChannelFailed, error);
        m_devices.push_back(std::move(device));
    }
    // Gives every device its current inputs and answering before the first poll.
    reload();
    // Recorded after the first reload, so poll() reloads only for changes committed later.
    m_dataVersion = m_admin.db().dataVersion();
    m_timer.start(m_options.pollMs);
}

QStringList LonIpServer::report() const
{
    QStringList lines;
    for (const auto &device : m_devices) {
        const LonIpDevice::Spec &spec = device->spec();
        const LonIpDevice::Statistics &s = device->statistics();
        // Duplicates are retries that were answered again; ", silent" marks a device that does not
        // answer.
        lines << QStringLiteral(
                     "%1 at %2:%3 (subnet %4 node %5): received %6, lost %7, malformed %8, ignored %9, "
                     "retries answered again %10, answered %11, answers lost %12, updates %13%14")
                     .arg(spec.name, spec.address.toString())
                     .arg(spec.port)
                     .arg(spec.subnet)
                     .arg(spec.node)
                     .arg(s.received)
                     .arg(s.lost)
                     .arg(s.malformed)
                     .arg(s.ignored)
                     .arg(s.duplicates)
                     .arg(s.answered)
                     .arg(s.lostAnswers)
                     .arg(s.updates)
                     .arg(spec.answers ? QString() : QStringLiteral(", silent"));
    }
    return lines;
}

void LonIpServer::reload()
{
    for (const auto &device : m_devices) {
        // A copy is refreshed, and only its answering, node state and the inputs read by device ID
        // are handed to the device.
        LonIpDevice::Spec spec = device->spec();
        m_directory.refresh(spec);
        NetworkAdmin::DeviceRef ref;
        ref.deviceId = spec.deviceId;
        device->setInputs(m_admin.inputs(ref));
        device->setAnswers(spec.answers);
        device->setNodeState(spec.nodeState);
    }
}

void LonIpServer::poll()
{
    try {
        // An unchanged data version means no process has committed anything since the last check,
        // so nothing is read.
        const qint64 version = m_admin.db().dataVersion();
        if (version == m_dataVersion)
            return;
        // Stored before reload(), so a reload that throws is not repeated until the version moves
        // again.
        m_dataVersion = version;
        reload();
    } catch (const LnsError &) {
        // The database is busy: the next check tries again.
    }
}

} // namespace lns
