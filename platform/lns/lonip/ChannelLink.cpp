/*
 * Turns object-server requests on a device into LonTalk/IP transactions through LonIpAccess and
 * maps their outcomes to LnsError codes. Each operation first resolves the device's target,
 * throwing when its network is on no channel; writes pass their outcome through written(), which
 * returns only when the device holds the value. Monitoring calls go to the monitor, which is built
 * on this same access object.
 */
#include "ChannelLink.h"

#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/ServerCore.h"

namespace lns {

// m_access is declared before m_monitor, so it is already constructed when the monitor is given
// it.
ChannelLink::ChannelLink(ServerCore &core, ObjectServer &server)
    : m_access(core.db()), m_monitor(core, server, m_access)
{}

ChannelLink::~ChannelLink()
{
    // Stops polling before the monitor and access members are destroyed.
    m_monitor.stop();
}

bool ChannelLink::reaches(qint64 deviceId)
{
    return m_access.target(deviceId).has_value();
}

bool ChannelLink::sendsWrites(qint64 deviceId)
{
    const auto target = m_access.target(deviceId);
    // A device on a channel but not online is reached, yet its writes are not sent.
    return target && target->endpoint.online;
}

LonIpAccess::Target ChannelLink::targetOf(qint64 deviceId)
{
    auto target = m_access.target(deviceId);
    if (!target)
        throw LnsError(errors::ChannelFailed, QStringLiteral("The device is on no LonTalk/IP channel"));
    return *target;
}

std::optional<QByteArray> ChannelLink::readNv(qint64 deviceId, const NvAddress &nv)
{
    // Asked of the device: an output by a poll, an input by a fetch.
    const std::optional<QByteArray> raw = m_access.readNv(targetOf(deviceId), nv.index, nv.output, nv.size);
    // An empty answer (the device said it cannot be read) also fails the size check, unless the
    // variable's size is zero.
    if (!raw || raw->size() != nv.size)
        throw LnsError(errors::NvReadFailed,
                       raw ? QStringLiteral("%1: the device cannot read it").arg(nv.name)
                           : QStringLiteral("%1: the device does not answer").arg(nv.name));
    return raw;
}

void ChannelLink::written(LonIpAccess::WriteOutcome outcome, const QString &name)
{
    switch (outcome) {
    case LonIpAccess::WriteOutcome::Acknowledged:
        return;
    case LonIpAccess::WriteOutcome::AppliedUnacknowledged:
        // The device holds the value: the database takes it, and the lost acknowledgement is counted.
        ++m_lostAcknowledgements;
        return;
    case LonIpAccess::WriteOutcome::NotApplied:
        throw LnsError(errors::NoAcknowledgement,
                       QStringLiteral("%1: not applied; the device keeps its value").arg(name));
    case LonIpAccess::WriteOutcome::Unknown:
        // Unknown falls out of the switch to the throw below, as would any outcome not listed.
        break;
    }
    throw LnsError(
        errors::DeviceValueUnknown,
        QStringLiteral("%1: the device neither acknowledged the value nor answered when it was read "
                       "back; its value is unknown")
            .arg(name));
}

void ChannelLink::writeNv(qint64 deviceId, const NvAddress &nv, const QByteArray &raw)
{
    written(m_access.writeNv(targetOf(deviceId), nv.index, raw), nv.name);
}

void ChannelLink::writeConfiguration(qint64 deviceId, int offset, const QByteArray &raw, const QString &name)
{
    written(m_access.writeValueFile(targetOf(deviceId), offset, raw), name);
}

std::optional<bool> ChannelLink::test(qint64 deviceId)
{
    return m_access.test(targetOf(deviceId));
}

void ChannelLink::stop()
{
    // The monitor goes first, so it starts no transaction on channels about to close.
    m_monitor.stop();
    // Waiting calls end (cancelled), the captures are written.
    m_access.closeAll();
}

LinkStatistics ChannelLink::statistics() const
{
    const lontalk::LonIpChannel::Statistics s = m_access.statistics();
    return {s.sent,      s.retries, s.answered,   s.unanswered,          s.received,
            s.malformed, s.foreign, s.unexpected, m_lostAcknowledgements};
}

} // namespace lns
