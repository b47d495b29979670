#pragma once

#include "LonIpAccess.h"
#include "LonIpMonitor.h"
#include "platform/lns/DeviceLink.h"

namespace lns {

class ObjectServer;
class ServerCore;

// The devices of networks on a LonTalk/IP channel: reads and writes are transactions with the device
// (LonIpAccess), monitoring polls it (LonIpMonitor). A write is sent to an online device, and the
// database keeps it once the device holds it: acknowledged, or read back after the acknowledgement was
// lost. A write the device does not hold throws 4242; one whose outcome cannot be learnt throws 4243.
class ChannelLink : public DeviceLink
{
public:
    ChannelLink(ServerCore &core, ObjectServer &server);
    ~ChannelLink() override;

    bool reaches(qint64 deviceId) override;
    bool sendsWrites(qint64 deviceId) override;
    std::optional<QByteArray> readNv(qint64 deviceId, const NvAddress &nv) override;
    void writeNv(qint64 deviceId, const NvAddress &nv, const QByteArray &raw) override;
    void writeConfiguration(qint64 deviceId, int offset, const QByteArray &raw, const QString &name) override;
    std::optional<bool> test(qint64 deviceId) override;
    void stored(qint64) override {}
    void monitorsChanged() override { m_monitor.monitorsChanged(); }
    void stop() override;
    void setInterval(int ms) override { m_monitor.setInterval(ms); }
    void setRefreshTicks(int ticks) override { m_monitor.setRefreshTicks(ticks); }
    int valuePeriodMs(qint64 deviceId) const override { return m_monitor.valuePeriodMs(deviceId); }
    LinkStatistics statistics() const override;

    LonIpAccess &access() { return m_access; }

private:
    LonIpAccess::Target targetOf(qint64 deviceId);
    // Returns when the device holds the value, else throws what it holds.
    void written(LonIpAccess::WriteOutcome outcome, const QString &name);

    LonIpAccess m_access;
    LonIpMonitor m_monitor;
    quint64 m_lostAcknowledgements = 0;
};

} // namespace lns
