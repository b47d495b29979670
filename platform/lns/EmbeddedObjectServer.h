#pragma once

#include "FaultInjector.h"
#include "LnsObjectServer.h"
#include "platform/lontalk/LonIpChannel.h"

#include <memory>

namespace lns {

class ServerCore;
class SimulationEngine;
class LonIpMonitor;

// The object server of this platform: the LNS objects over the SQLite network database
// "<LonWorks>/ObjectServer/lns.db", with a simulated controller behind every device of the
// controller's program ID, or, for a network on a LonTalk/IP channel, the devices that answer on it
// (docs/lonip.md). A remote open reaches the same database. Events are raised on the thread that
// created the server.
class EmbeddedObjectServer : public ObjectServer
{
    Q_OBJECT
public:
    // The LonWorks folder from the "LonWorks Path" registry value (or the default folder).
    explicit EmbeddedObjectServer(QObject *parent = nullptr);
    explicit EmbeddedObjectServer(const QString &lonWorksFolder, QObject *parent = nullptr);
    ~EmbeddedObjectServer() override;

    bool IsOpen() const override;
    void Open() override;
    void Close() override;
    bool PreOpenFlag() const override;
    void setPreOpenFlag(bool flag) override;
    bool RemoteFlag() const override;
    void setRemoteFlag(bool remote) override;
    int AccessFlags() const override;
    void setAccessFlags(int flags) override;
    NetworkInterfacesPtr NetworkInterfaces() const override;
    NetworkInterfacePtr ActiveNetworkInterface() const override;
    void setActiveNetworkInterface(const NetworkInterfacePtr &networkInterface) override;
    NetworksPtr Networks() const override;
    ComponentAppsPtr componentApps() const override;

    // Not part of LNS: for tools, tests and benchmarks.
    QString lonWorksFolder() const;
    QString databaseFile() const;
    // Failures on demand; shared with every process on the same database.
    FaultInjector &faults();
    // The simulation: tick interval (ms), simulated seconds per second, noise, full refresh every n ticks.
    SimulationEngine &simulation();
    // Monitoring over LonTalk/IP channels (tick interval, refresh), and what the channels counted.
    LonIpMonitor &channelMonitoring();
    lontalk::LonIpChannel::Statistics channelStatistics() const;

private:
    std::shared_ptr<ServerCore> m_core;
    std::unique_ptr<SimulationEngine> m_simulation;
    std::unique_ptr<LonIpMonitor> m_channelMonitor;
};

} // namespace lns
