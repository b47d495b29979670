#pragma once

#include "FaultInjector.h"
#include "InterfaceCache.h"
#include "NetworkDatabase.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <map>
#include <memory>

class ResourceSet;
class ValueCodec;

namespace lns {

class SimulationEngine;
class LonIpAccess;
class LonIpMonitor;

// A network variable that the plug-in asked to monitor (by device and network variable index).
struct MonitorPoint
{
    qint64 deviceId = 0;
    qint64 systemId = 0;
    int nvIndex = 0;
    QString name;
    QString type; // the variable's type, size and direction, and the device's program ID, for
    int size = 0; // formatting what a channel's device answers
    bool output = false;
    QString programId;
    int tag = 0;
    bool switchOn = false;
    bool editHold = false;
    QString lastText;   // the value last delivered
    QByteArray lastRaw; // the bytes lastText was formatted from
    bool delivered = false;
    bool failing = false; // the last read failed

    bool active() const { return tag != 0 && switchOn; }
};

// The state one embedded object server shares with the objects it hands out: the database, what is
// open, the monitored points and the value formats by program ID. Objects keep it alive; when the
// server is closed they fail with an error instead of touching anything.
class ServerCore
{
public:
    explicit ServerCore(QString lonWorksFolder, QString databaseFile);
    ~ServerCore();

    const QString &lonWorksFolder() const { return m_lonWorksFolder; }
    NetworkDatabase &db(); // opened on first use
    FaultInjector &faults();
    InterfaceCache &interfaces();
    // The LonTalk/IP channels of networks that are on one.
    LonIpAccess &lonip();
    // Ends every transaction and closes the channels, if any were opened.
    void closeChannels();

    // Gates of every operation: what must be open, then the fault table ("Object.Operation").
    void enter(const char *operation);
    void enterNetwork(const char *operation, qint64 networkId);
    void enterSystem(const char *operation, qint64 systemId);

    // The value formats of a program ID: its catalogued resource set, if any, and the codec over it.
    const ValueCodec &codec(const QString &programId);
    void resetFormats();

    bool open = false;
    bool preOpen = false;
    bool remote = false;
    int accessFlags = 0;
    qint64 activeInterface = 0;
    QSet<qint64> openNetworks;
    QSet<qint64> openSystems;
    QHash<qint64, qint64> openSettingsInterface; // system → network interface (0: engineered mode)
    QHash<QPair<qint64, int>, MonitorPoint> monitors;
    SimulationEngine *sim = nullptr;        // owned by the server object; null once it is gone
    LonIpMonitor *channelMonitor = nullptr; // the same

private:
    struct Format
    {
        std::unique_ptr<ResourceSet> set;
        std::unique_ptr<ValueCodec> codec;
    };

    QString m_lonWorksFolder;
    QString m_databaseFile;
    std::unique_ptr<NetworkDatabase> m_db;
    std::unique_ptr<FaultInjector> m_faults;
    std::unique_ptr<InterfaceCache> m_interfaces;
    std::unique_ptr<LonIpAccess> m_lonip;
    std::map<QString, Format> m_formats;
};

using ServerCorePtr = std::shared_ptr<ServerCore>;

} // namespace lns
