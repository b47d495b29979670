/*
 * Polls the monitored network variables of devices on LonTalk/IP channels on a timer and turns
 * each answer into the object server's update or error events. tick() groups the active points of
 * m_core.monitors by device, queues one poll per point on the device's channel, and the reply
 * callback passes the value to answered(). m_waiting keeps at most one poll per point queued or in
 * flight, and m_refreshPending marks points whose next answer is delivered even when unchanged.
 * The shared m_alive flag lets callbacks that are still queued find the monitor gone and return.
 */
#include "LonIpMonitor.h"

#include "LonIpAccess.h"
#include "platform/catalog/ValueCodec.h"
#include "platform/lns/LnsObjectServer.h"
#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/ServerCore.h"
#include "platform/lontalk/ManagementMessage.h"

#include <cmath>
#include <limits>

namespace lns {

using lontalk::LonIpChannel;

LonIpMonitor::LonIpMonitor(ServerCore &core, ObjectServer &server, LonIpAccess &access)
    : m_core(core), m_server(&server), m_access(access)
{
    // Default tick of 500 ms; setInterval() can change it.
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &LonIpMonitor::tick);
}

// Callbacks still queued on a channel see this flag, or its expiry, and return without touching
// the destroyed monitor.
LonIpMonitor::~LonIpMonitor()
{
    *m_alive = false;
}

void LonIpMonitor::monitorsChanged()
{
    // The timer runs only while the server is open and at least one point is active.
    bool any = false;
    for (const MonitorPoint &point : std::as_const(m_core.monitors))
        any = any || point.active();
    if (any && m_core.open) {
        if (!m_timer.isActive())
            m_timer.start();
    } else {
        m_timer.stop();
    }
}

void LonIpMonitor::stop()
{
    m_timer.stop();
    // Cleared so that a restart polls every point again instead of waiting for answers to polls
    // queued before the stop.
    m_waiting.clear();
    m_refreshPending.clear();
}

void LonIpMonitor::tick()
{
    if (!m_core.open)
        return;
    ++m_ticks;
    // With m_refreshTicks 10, ticks 10, 20, 30 and so on are refresh ticks; 0 or less turns
    // refreshes off.
    const bool refresh = m_refreshTicks > 0 && m_ticks % quint64(m_refreshTicks) == 0;
    // Grouping by device means the target and channel are looked up once for all of a device's
    // points.
    QHash<qint64, QList<Key>> byDevice;
    for (auto it = m_core.monitors.cbegin(); it != m_core.monitors.cend(); ++it) {
        if (!it->active())
            continue;
        byDevice[it->deviceId].append(it.key());
        if (refresh)
            m_refreshPending.insert(it.key());
    }
    const std::weak_ptr<bool> alive = m_alive;
    for (auto it = byDevice.cbegin(); it != byDevice.cend(); ++it) {
        try {
            const auto target = m_access.target(it.key());
            if (!target)
                continue; // not on a channel: the embedded simulation answers for it
            // Only the first point's system is checked, and the result holds for all of the
            // device's points.
            const MonitorPoint &first = m_core.monitors[it->first()];
            if (!target->endpoint.online || !m_core.openSystems.contains(first.systemId))
                continue;
            LonIpChannel &channel = m_access.channel(*target);
            for (const Key &key : *it) {
                const MonitorPoint &point = m_core.monitors[key];
                // Edit-held points are not polled, and a point whose last poll has not been
                // answered is not queued a second time.
                if (point.editHold || m_waiting.contains(key))
                    continue;
                m_waiting.insert(key);
                const bool output = point.output;
                const int index = point.nvIndex;
                const int size = point.size;
                // Outputs are polled with LonIpAccess::pollFor, and inputs are read with an
                // nvFetch management message.
                const QByteArray request = output ? LonIpAccess::pollFor(index)
                                                  : lontalk::ManagementMessage::nvFetch(index).encode();
                channel.send(
                    target->device, LonIpChannel::Service::Request, request,
                    LonIpChannel::Urgency::Background,
                    [this, alive, key, index, output](const LonIpChannel::Result &result) {
                        if (alive.expired() || !*alive.lock())
                            return;
                        // Removed before the outcome is checked, so a cancelled or failed poll is
                        // queued again on the next tick.
                        m_waiting.remove(key);
                        // A cancelled poll delivers nothing and reports no error, and any pending
                        // refresh stays marked.
                        if (result.outcome == LonIpChannel::Outcome::Cancelled)
                            return;
                        std::optional<QByteArray> raw;
                        if (result.outcome == LonIpChannel::Outcome::Answered)
                            raw = LonIpAccess::valueOf(result.reply, index, output);
                        // No answer, or an answer valueOf cannot read, becomes an empty array,
                        // which answered() reports as a read error.
                        answered(key, raw.value_or(QByteArray()));
                    },
                    LonIpAccess::valueAnswer(index, output, size));
            }
        } catch (const LnsError &) {
            // The database is busy or the channel cannot be opened: the next tick tries again.
        }
    }
}

int LonIpMonitor::valuePeriodMs(qint64 deviceId) const
{
    if (m_refreshTicks <= 0)
        return 0;
    // For example, 500 ms × 10 ticks gives 5000 ms.
    const qint64 refresh = qint64(m_timer.interval()) * m_refreshTicks;
    std::optional<LonIpDirectory::Channel> channel;
    try {
        if (const auto target = m_access.target(deviceId))
            channel = m_access.directory().channel(target->endpoint.networkId);
    } catch (const LnsError &) {
    }
    if (!channel || channel->budget <= 0)
        return 0;
    // The points of this process; other processes on the channel take their share of it as well.
    qint64 polls = 0;
    for (const MonitorPoint &point : std::as_const(m_core.monitors))
        polls += point.active() ? 1 : 0;
    // Each poll takes 1000 / budget ms of the channel; 20 active points at budget 30 give
    // ceil(666.7) = 667, so the result is 5667.
    const qint64 round = qint64(std::ceil(polls * 1000.0 / channel->budget));
    return int(std::min<qint64>(refresh + round, std::numeric_limits<int>::max()));
}

void LonIpMonitor::answered(const Key &key, const QByteArray &raw)
{
    // Taken out before the checks below, so a refresh mark never outlives the answer it was
    // waiting for.
    const bool refresh = m_refreshPending.remove(key);
    const auto it = m_core.monitors.find(key);
    // Points removed, stopped or edit-held meanwhile, and a closed server, get no event.
    if (it == m_core.monitors.end() || !it->active() || it->editHold || !m_core.open)
        return;
    MonitorPoint &point = *it;
    QString text;
    int error = 0;
    try {
        // An injected fault throws here and is reported like a failed read.
        m_core.faults().check("NetworkVariable.Update");
        // No answer, or an answer without the variable's value: it cannot be read.
        if (raw.isEmpty() || raw.size() != point.size)
            throw LnsError(errors::NvReadFailed,
                           QStringLiteral("%1: the device does not answer with its value").arg(point.name));
        // Unchanged bytes keep the text they were last shown as.
        text = point.delivered && raw == point.lastRaw
                   ? point.lastText
                   : m_core.codec(point.programId).format(point.type, raw);
    } catch (const LnsError &e) {
        error = e.number();
    }
    // Copies: a handler may remove the point while the event is still being delivered.
    const int tag = point.tag;
    const QString name = point.name;
    if (error) {
        // A point failing on ticks 3, 4 and 5 reports once, on tick 3, and again only on a refresh
        // tick.
        const bool report = !point.failing || refresh;
        point.failing = true;
        if (report && m_server)
            emit m_server->OnNvUpdateError(tag, error);
        return;
    }
    point.failing = false;
    // Stored even when no event follows, so the next identical answer reuses lastText without
    // formatting.
    point.lastRaw = raw;
    // Unchanged text is delivered only the first time and on a refresh.
    if (point.delivered && !refresh && text == point.lastText)
        return;
    point.delivered = true;
    point.lastText = text;
    // The handler may switch monitoring or close the server: nothing is touched after it.
    if (m_server)
        emit m_server->OnNvUpdate(tag, text, name);
}

} // namespace lns
