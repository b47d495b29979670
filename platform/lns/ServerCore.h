#pragma once

#include "platform/lns/DeviceLink.h"
#include "platform/lns/admin/FaultInjector.h"
#include "platform/lns/admin/InterfaceCache.h"
#include "platform/lns/database/NetworkDatabase.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ResourceSet;
class ValueCodec;

namespace lns {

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

// A row whose version a process keeps: a device's data point value (device, kind, key), a template's
// configuration property default (template, key), or a component application (id).
struct VersionedRow
{
    enum Table { DataPoint, TemplateCp, ComponentApp };
    Table table = DataPoint;
    qint64 a = 0;
    qint64 b = 0;
    qint64 c = 0;

    friend bool operator==(const VersionedRow &, const VersionedRow &) = default;
    friend size_t qHash(const VersionedRow &row, size_t seed = 0)
    {
        return qHashMulti(seed, int(row.table), row.a, row.b, row.c);
    }
};

// The state one embedded object server shares with the objects it hands out: the database, what is
// open, the monitored points and the value formats by program ID. Objects keep it alive; when the
// server is closed they fail with an error instead of touching anything.
class ServerCore
{
public:
    ServerCore(QString lonWorksFolder, DatabaseLocation location);
    ~ServerCore();

    const QString &lonWorksFolder() const { return m_lonWorksFolder; }
    NetworkDatabase &db(); // opened on first use
    const DatabaseLocation &location() const { return m_location; }
    FaultInjector &faults();
    InterfaceCache &interfaces();
    // The link that reaches the device: the first of the links that does; null when none does.
    DeviceLink *link(qint64 deviceId);
    // Told to every link: what the database keeps of the device changed in this process; monitoring
    // was switched.
    void stored(qint64 deviceId);
    void monitorsChanged();

    // Gates of every operation: what must be open, then the fault table ("Object.Operation").
    void enter(const char *operation);
    void enterNetwork(const char *operation, qint64 networkId);
    void enterSystem(const char *operation, qint64 systemId);

    // The value formats of a program ID: its catalogued resource set, if any, and the codec over it.
    const ValueCodec &codec(const QString &programId);
    void resetFormats();

    // The version of a row this process last read or wrote; a write that started from it goes through
    // only while the row still has it (another user's write in between raises it).
    std::optional<qint64> seenVersion(const VersionedRow &row) const;
    // A row never read by this process has none: a write of it goes through whatever is stored.
    void noteVersion(const VersionedRow &row, qint64 version) { m_versions.insert(row, version); }

    // Told when the connection to the site server is lost and made again (set by the server object).
    std::function<void(bool connected, const QString &text)> onConnection;
    // Told when a call starts and ends waiting for the site server with events running.
    std::function<void(bool waiting)> onWait;

    bool open = false;
    bool preOpen = false;
    bool remote = false;
    int accessFlags = 0;
    qint64 activeInterface = 0;
    QSet<qint64> openNetworks;
    QSet<qint64> openSystems;
    QHash<qint64, qint64> openSettingsInterface; // system → network interface (0: engineered mode)
    QHash<QPair<qint64, int>, MonitorPoint> monitors;
    // How values reach the devices, asked in this order (given by the server object). They live as long
    // as this state: a call waiting on a device returns into a link that is still there.
    std::vector<std::unique_ptr<DeviceLink>> links;

private:
    struct Format
    {
        std::unique_ptr<ResourceSet> set;
        std::unique_ptr<ValueCodec> codec;
    };

    QString m_lonWorksFolder;
    DatabaseLocation m_location;
    QHash<VersionedRow, qint64> m_versions;
    std::unique_ptr<NetworkDatabase> m_db;
    bool m_connecting = false; // the database is being opened (events may run meanwhile)
    std::unique_ptr<FaultInjector> m_faults;
    std::unique_ptr<InterfaceCache> m_interfaces;
    std::map<QString, Format> m_formats;
};

using ServerCorePtr = std::shared_ptr<ServerCore>;

} // namespace lns
