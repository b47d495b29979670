#pragma once

#include "LonIpAccess.h"
#include "LonIpMonitor.h"
#include "platform/lns/DeviceLink.h"

namespace lns {

class ObjectServer;
class ServerCore;

// The devices of networks on a LonTalk/IP channel: reads and writes are transactions with the device
// (LonIpAccess), monitoring polls it (LonIpMonitor). A write is sent to an online device, which must
// acknowledge it before the database keeps it.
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
    LinkStatistics statistics() const override;

    LonIpAccess &access() { return m_access; }

private:
    LonIpAccess::Target targetOf(qint64 deviceId);

    LonIpAccess m_access;
    LonIpMonitor m_monitor;
};

} // namespace lns
