#pragma once

#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace lns {

class LonIpAccess;
class ObjectServer;
class ServerCore;

// Monitoring of the network variables of devices on a LonTalk/IP channel: every tick, each monitored
// variable of an online device whose system is open that has no poll waiting is polled again, in the
// channel's background queue (paced to its budget, the devices in turn). Answers raise the same events,
// by the same rules, as the embedded simulation does: OnNvUpdate when the text changed (and for every
// variable on each refresh-th tick), OnNvUpdateError(tag, 4241) once when a variable starts failing
// (no answer, or an answer without a value) and again on a refresh; nothing while EditHold is set.
class LonIpMonitor : public QObject
{
    Q_OBJECT
public:
    LonIpMonitor(ServerCore &core, ObjectServer &server, LonIpAccess &access);
    ~LonIpMonitor() override;

    void setInterval(int ms) { m_timer.setInterval(std::max(0, ms)); }
    void setRefreshTicks(int ticks) { m_refreshTicks = ticks; }
    // The longest time between two deliveries of a monitored variable of the device that answers: a
    // refresh delivers it at its next answer, and polls of every monitored variable of the channel take
    // their turn within its budget; 0 without a refresh or for a device on no channel.
    int valuePeriodMs(qint64 deviceId) const;
    // Monitoring was switched somewhere: run only while something is monitored.
    void monitorsChanged();
    void stop();
    void tick();

private:
    using Key = QPair<qint64, int>;
    // raw empty: no answer, or an answer without the value.
    void answered(const Key &key, const QByteArray &raw);

    ServerCore &m_core;
    QPointer<ObjectServer> m_server; // it may go while objects of the server are still held
    LonIpAccess &m_access;
    QTimer m_timer;
    int m_refreshTicks = 10;
    quint64 m_ticks = 0;
    QSet<Key> m_waiting;        // polls queued or in flight
    QSet<Key> m_refreshPending; // delivered at their next answer, changed or not
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lns
