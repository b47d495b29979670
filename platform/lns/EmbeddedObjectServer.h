#pragma once

#include "DeviceLink.h"
#include "LnsObjectServer.h"
#include "platform/lns/admin/FaultInjector.h"

#include <memory>

namespace lns {

class ServerCore;
class SimulationEngine;

// The object server of this platform: the LNS objects over the network database, with a simulated
// controller behind every device of the controller's program ID, or, for a network on a LonTalk/IP
// channel, the devices that answer on it (docs/lonip.md). The database is the SQLite file
// "<LonWorks>/ObjectServer/lns.db", or the site server the machine is set to (DatabaseLocation), which
// several technicians' machines share. A remote open reaches the same database. Events are raised on
// the thread that created the server; on a site server, other processes' changes raise OnRefresh as
// soon as they are announced.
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
    QString databaseFile() const; // empty on a site server
    QString databaseDescription() const;
    // Statements that waited for the site server's answer on this server's connection so far (0 on the
    // embedded file): what an operation costs on a slow link, in round trips.
    qint64 databaseRoundTrips() const;
    // Failures on demand; shared with every process on the same database.
    FaultInjector &faults();
    // The simulation: tick interval (ms), simulated seconds per second, noise, full refresh every n ticks.
    SimulationEngine &simulation();
    // Monitoring over LonTalk/IP channels (tick interval, refresh), and what the channels counted.
    DeviceLink &channelMonitoring();
    LinkStatistics channelStatistics() const;
    // The longest time between two deliveries of a monitored variable of the device while it answers
    // (the monitoring's refresh, or a round of polls of its channel); 0 when none is promised.
    int valuePeriodMs(const AppDevicePtr &device) const;

signals:
    // The connection to the site server was lost (text: why) or made again; once it is back, what the
    // server shows is read again and every monitored value delivered anew.
    void connectionChanged(bool connected, const QString &text);
    // A call started waiting for the site server with events running (true), and that wait ended (false).
    // Meanwhile every other call that needs the database is refused as busy.
    void siteServerWaiting(bool waiting);

private:
    std::shared_ptr<ServerCore> m_core;
};

} // namespace lns
