#pragma once

#include "SimulatedController.h"
#include "platform/lns/DeviceLink.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <map>
#include <optional>

namespace lns {

class ObjectServer;
class ServerCore;

// The simulated controllers behind the devices of the controller's program ID, and the delivery of
// monitored network variables. A QTimer on the thread of the object server steps every device that has
// monitored points, polls the database for changes made by other processes (inputs, configuration,
// device state) and raises OnNvUpdate for changed values (all values on every refresh-th tick) and
// OnNvUpdateError for values that cannot be read. Values are delivered only while the device is online:
// state 4, commissioned, and its system not off-net. As a DeviceLink it is asked last: devices another
// link reaches (a network on a channel) are left to that link.
//
// On a site server several machines watch the same devices: only the process holding a device's lease
// computes it and publishes its outputs (sim_outputs); the others show what it published, so every
// window shows the same values. Announced changes raise OnRefresh at once instead of at the next tick.
class SimulationEngine : public QObject, public DeviceLink
{
    Q_OBJECT
public:
    SimulationEngine(ServerCore &core, ObjectServer &server);
    ~SimulationEngine() override;

    // The program ID whose devices are simulated.
    static QString simulatedProgramId() { return QStringLiteral("9000B3500A040440"); }
    static bool isSimulated(const QString &programId);

    // Tick interval in ms (500 by default; 0 ticks whenever the event loop is idle).
    void setInterval(int ms) override;
    int interval() const { return m_timer.interval(); }
    // Simulated seconds per real second (1 by default); tests speed the model up.
    void setTimeScale(double scale) { m_timeScale = scale; }
    // Measurement noise on the flow (on by default).
    void setNoise(bool on) { m_noise = on; }
    // Every n-th tick delivers all monitored values, changed or not (10 by default; 0: never).
    void setRefreshTicks(int ticks) override { m_refreshTicks = ticks; }
    // Every value is delivered on each refresh-th tick.
    int valuePeriodMs(qint64) const override { return m_refreshTicks > 0 ? interval() * m_refreshTicks : 0; }

    // The current value of an output network variable of a simulated device; nullopt when the
    // simulation has none (not a simulated device, unknown variable).
    std::optional<QByteArray> outputRaw(qint64 deviceId, int nvIndex);
    // The stored configuration or inputs of a device changed in this process.
    void invalidate(qint64 deviceId);
    // Monitoring was switched somewhere: run the timer only while something is monitored.
    void monitorsChanged() override;
    // The object server closed: stop and forget the simulated state.
    void stop() override;

    // One tick, as the timer runs it.
    void tick();

    // Another process's change was announced: devices are read again and OnRefresh is raised (from the
    // event loop), as a tick does when it finds a change.
    void externalChange() override;
    // The connection to the site server was lost or made again; once it is back, every monitored value
    // is delivered again.
    void connectionChanged(bool connected) override;

    // As a link it reaches every device no other link does (it is asked last); the simulated controller
    // follows what the database keeps, so no write is sent to it, and its outputs are its own.
    bool reaches(qint64) override { return true; }
    bool sendsWrites(qint64) override { return false; }
    std::optional<QByteArray> readNv(qint64 deviceId, const NvAddress &nv) override;
    void writeNv(qint64, const NvAddress &, const QByteArray &) override {}
    void writeConfiguration(qint64, int, const QByteArray &, const QString &) override {}
    std::optional<bool> test(qint64) override { return std::nullopt; }
    void stored(qint64 deviceId) override { invalidate(deviceId); }

private:
    struct DeviceSim
    {
        explicit DeviceSim(qint64 deviceId) : id(deviceId), controller(quint32(deviceId * 7919 + 17)) {}
        qint64 id = 0;
        QString programId;
        qint64 templateId = -1;
        bool simulated = false;
        bool online = false;
        bool onChannel = false;
        bool dirty = true;
        bool exists = true;
        SimulatedController controller;
        bool leased = false;              // this process computes it for everyone (site server)
        bool holderSilent = false;        // the process that computes it has gone silent
        QHash<int, QByteArray> published; // the outputs as last published
        QHash<int, QByteArray> shared;    // the outputs another process published (not leased)
    };

    DeviceSim &device(qint64 deviceId);
    void load(DeviceSim &sim);
    void step(DeviceSim &sim);
    // Brings the outputs up to now: computed here, or (on a site server, when another process holds the
    // device's lease) as that process published them.
    void advance(DeviceSim &sim);
    void publish(DeviceSim &sim);
    // False when nothing is published for the device.
    bool readPublished(DeviceSim &sim);
    // An output as shown here: published by the lease holder, else computed by this process.
    std::optional<QByteArray> outputOf(const DeviceSim &sim, int nvIndex) const;
    // Gives up the leases of the devices not in keep.
    void releaseLeases(const QSet<qint64> &keep = {});
    bool monitored(qint64 deviceId) const;
    void announceRefresh();
    // With version, the stored value's row version (0: none stored) for an input.
    QByteArray currentRaw(DeviceSim &sim, int nvIndex, qint64 *version = nullptr);

    ServerCore &m_core;
    QPointer<ObjectServer> m_server; // it may go while objects of the server are still held
    QTimer m_timer;
    std::map<qint64, DeviceSim> m_devices;
    double m_timeScale = 1.0;
    bool m_noise = true;
    int m_refreshTicks = 10;
    quint64 m_ticks = 0;
    qint64 m_dataVersion = -1;
    bool m_refreshQueued = false;
};

} // namespace lns
