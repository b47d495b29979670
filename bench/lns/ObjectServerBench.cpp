// Figures of the embedded object server, each against raw SQLite doing the same row work on the same
// database file in the same run (paired rounds, medians; each by wall clock, by the thread's CPU time and by
// instructions where they can be counted, goals judged by CPU time when the machine is busier than its
// cores):
//  - CP reads per second (ConfigProperty.Value) against a prepared read of the same value row;
//  - CP writes per second (ConfigProperty.setValue) against a prepared write of the same row;
//  - NV updates delivered per second (16 monitored, tick interval 0) against a bare event source doing the
//    same work per tick with raw SQLite: a timer of interval 0 that asks the database whether another
//    process changed it, reads the 3 input rows, steps a flow towards its setpoint, formats the 13 output
//    texts and emits the 16 updates as signals;
// and the time to import Zx01.xif. Runs on a temporary LNS root.
//   bin/lns_bench [rounds]
#include "bench/support/PairedRounds.h"

#include "platform/catalog/ResourceInstaller.h"
#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/lns/admin/NetworkAdmin.h"
#include "platform/lns/database/NetworkDatabase.h"
#include "platform/lns/simulation/SimulationEngine.h"
#include "platform/xif/XfbFile.h"
#include "platform/xif/XifReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sqlite3.h>

using namespace lns;

namespace {

constexpr qint64 kSetVmaxKey = 0x1000001e; // UCPTsetVmax

struct Session
{
    std::unique_ptr<EmbeddedObjectServer> server;
    SystemPtr system;
    AppDevicePtr hood7;
};

Session open(const QString &lonWorks)
{
    Session s;
    s.server = std::make_unique<EmbeddedObjectServer>(lonWorks);
    s.server->Open();
    const auto network = s.server->Networks()->Item(QStringLiteral("Lab2"));
    network->Open();
    s.system = network->Systems()->Item(1);
    s.system->Open();
    s.hood7 = s.system->Subsystems()
                  ->ItemByName(QStringLiteral("Floor3"))
                  ->AppDevices()
                  ->ItemByName(QStringLiteral("Hood7"));
    return s;
}

// The baseline: a connection of its own to the network database, with the statements prepared once.
class RawDatabase
{
public:
    explicit RawDatabase(const QString &file)
    {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 10000);
        // The settings the object server's connection uses (WAL is a property of the file).
        sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(m_db, "SELECT id FROM devices WHERE name = 'Hood7'", -1, &m_statement, nullptr);
        if (sqlite3_step(m_statement) == SQLITE_ROW)
            m_device = sqlite3_column_int64(m_statement, 0);
        sqlite3_finalize(m_statement);
        sqlite3_prepare_v2(m_db,
                           "SELECT kind, key FROM datapoint_values WHERE device_id = ? ORDER BY kind, key",
                           -1, &m_statement, nullptr);
        sqlite3_bind_int64(m_statement, 1, m_device);
        while (sqlite3_step(m_statement) == SQLITE_ROW)
            m_rows.push_back({sqlite3_column_int(m_statement, 0), sqlite3_column_int64(m_statement, 1)});
        sqlite3_finalize(m_statement);
        sqlite3_prepare_v2(m_db,
                           "SELECT raw FROM datapoint_values WHERE device_id = ? AND kind = ? AND key = ?",
                           -1, &m_read, nullptr);
        sqlite3_prepare_v2(m_db,
                           "INSERT INTO datapoint_values(device_id, kind, key, raw) VALUES(?, ?, ?, ?) "
                           "ON CONFLICT(device_id, kind, key) DO UPDATE SET raw = excluded.raw",
                           -1, &m_write, nullptr);
        sqlite3_prepare_v2(m_db, "PRAGMA data_version", -1, &m_version, nullptr);
    }
    ~RawDatabase()
    {
        sqlite3_finalize(m_read);
        sqlite3_finalize(m_write);
        sqlite3_finalize(m_version);
        sqlite3_close(m_db);
    }

    size_t rowCount() const { return m_rows.size(); }

    // One prepared read of a value row; the bytes are copied out, as any reader would.
    QByteArray read(int kind, qint64 key)
    {
        sqlite3_bind_int64(m_read, 1, m_device);
        sqlite3_bind_int(m_read, 2, kind);
        sqlite3_bind_int64(m_read, 3, key);
        QByteArray raw;
        if (sqlite3_step(m_read) == SQLITE_ROW)
            raw = QByteArray(static_cast<const char *>(sqlite3_column_blob(m_read, 0)),
                             sqlite3_column_bytes(m_read, 0));
        sqlite3_reset(m_read);
        return raw;
    }

    // Whether another connection changed the file since the last question (the number changes).
    int dataVersion()
    {
        sqlite3_step(m_version);
        const int version = sqlite3_column_int(m_version, 0);
        sqlite3_reset(m_version);
        return version;
    }

    void write(int kind, qint64 key, const QByteArray &raw)
    {
        sqlite3_bind_int64(m_write, 1, m_device);
        sqlite3_bind_int(m_write, 2, kind);
        sqlite3_bind_int64(m_write, 3, key);
        sqlite3_bind_blob(m_write, 4, raw.constData(), static_cast<int>(raw.size()), SQLITE_TRANSIENT);
        sqlite3_step(m_write);
        sqlite3_reset(m_write);
    }

private:
    struct Row
    {
        int kind;
        qint64 key;
    };
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    sqlite3_stmt *m_read = nullptr;
    sqlite3_stmt *m_write = nullptr;
    sqlite3_stmt *m_version = nullptr;
    qint64 m_device = 0;
    std::vector<Row> m_rows;
};

// The plainest source of what a monitored device delivers per tick: the database asked whether another
// process changed it, the 3 input rows read, a flow stepped towards its setpoint, the 13 output texts
// formatted, and 16 updates emitted.
class BareNvSource : public QObject
{
    Q_OBJECT
public:
    explicit BareNvSource(RawDatabase &raw) : m_raw(raw)
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, &BareNvSource::tick);
    }
    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }

signals:
    void OnNvUpdate(int tag, const QString &text, const QString &name);

private:
    void tick()
    {
        m_raw.dataVersion();
        QString texts[16];
        for (int input = 0; input < 3; ++input)
            texts[input] = QString::fromLatin1(m_raw.read(0, input).toHex());
        m_flow += (300 - m_flow) * 0.1;
        for (int output = 3; output < 16; ++output)
            texts[output] = QString::number(m_flow + output, 'f', output % 3);
        for (int tag = 0; tag < 16; ++tag)
            emit OnNvUpdate(tag + 1, texts[tag], QString());
    }

    RawDatabase &m_raw;
    QTimer m_timer;
    double m_flow = 0;
};

template <typename Work> Sample ratePerSecond(int count, Work work)
{
    const WorkProbe probe;
    for (int i = 0; i < count; ++i)
        work(i);
    return probe.finish(count);
}

void cpFigures(const QString &lonWorks, RawDatabase &raw, int rounds)
{
    Session s = open(lonWorks);
    const auto cp = s.hood7->Interface()->ConfigProperties()->ItemByKey(kSetVmaxKey);
    constexpr int kOperations = 4000;
    cp->setValue(QStringLiteral("300"));
    const QByteArray stored = raw.read(1, kSetVmaxKey);

    std::printf("CP read (UCPTsetVmax of Hood7), reads per second:\n");
    const PairedFigures reads = runPairedSamples(
        rounds, [&] { return ratePerSecond(kOperations, [&](int) { cp->Value(); }); },
        [&] { return ratePerSecond(kOperations, [&](int) { raw.read(1, kSetVmaxKey); }); }, true);
    printFigures("object server ConfigProperty.Value", "raw SQLite: prepared read of the same row", "/s", 0,
                 reads);
    printGoal("object server / raw SQLite", reads, 0.8, false);

    std::printf("CP write (UCPTsetVmax of Hood7), writes per second:\n");
    const QStringList texts{QStringLiteral("300"), QStringLiteral("301")};
    QByteArray other = stored;
    if (!other.isEmpty())
        other[other.size() - 1] = static_cast<char>(other.at(other.size() - 1) ^ 1);
    const PairedFigures writes = runPairedSamples(
        rounds, [&] { return ratePerSecond(kOperations / 4, [&](int i) { cp->setValue(texts[i % 2]); }); },
        [&] {
            return ratePerSecond(kOperations / 4,
                                 [&](int i) { raw.write(1, kSetVmaxKey, i % 2 ? other : stored); });
        },
        true);
    printFigures("object server ConfigProperty.setValue", "raw SQLite: prepared write of the same row", "/s",
                 0, writes);
    printGoal("object server / raw SQLite", writes, 0.9, false);
    cp->setValue(QStringLiteral("300"));
}

void nvFigures(const QString &lonWorks, RawDatabase &raw, int rounds)
{
    Session s = open(lonWorks);
    SimulationEngine &sim = s.server->simulation();
    sim.setInterval(0);
    sim.setRefreshTicks(1); // every tick delivers all sixteen values
    quint64 updates = 0;
    QObject::connect(s.server.get(), &ObjectServer::OnNvUpdate, s.server.get(),
                     [&updates](int, const QString &, const QString &) { ++updates; });
    const auto nvs = s.hood7->Interface()->NetworkVariables();
    for (int i = 0; i < 16; ++i) {
        nvs->ItemByKey(i + 3)->setMonitorTag(i + 1);
        nvs->ItemByKey(i + 3)->setMonitorSwitch(true);
    }
    auto delivered = [&] {
        updates = 0;
        const WorkProbe probe;
        QEventLoop loop;
        QTimer::singleShot(400, &loop, &QEventLoop::quit);
        loop.exec();
        return probe.finish(double(updates));
    };
    BareNvSource bare(raw);
    quint64 bareUpdates = 0;
    QObject::connect(&bare, &BareNvSource::OnNvUpdate, &bare,
                     [&bareUpdates](int, const QString &, const QString &) { ++bareUpdates; });
    auto bareDelivered = [&] {
        bareUpdates = 0;
        const WorkProbe probe;
        bare.start();
        QEventLoop loop;
        QTimer::singleShot(400, &loop, &QEventLoop::quit);
        loop.exec();
        bare.stop();
        return probe.finish(double(bareUpdates));
    };
    std::printf("NV updates delivered (16 monitored on Hood7, tick interval 0), updates per second:\n");
    const PairedFigures result = runPairedSamples(rounds, delivered, bareDelivered, true);
    printFigures("object server OnNvUpdate",
                 "bare source: raw SQLite reads, 13 texts formatted, 16 signals per tick", "/s", 0, result);
    printGoal("object server / bare source", result, 0.8, false);
}

void importTime(const QString &lonWorks, const QString &xif)
{
    Session s = open(lonWorks);
    const auto templates = s.system->TemplateLibrary()->deviceTemplates();
    const auto added = templates->Add(QStringLiteral("Bench"), 1);
    const int rounds = 50;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rounds; ++i)
        added->Import(xif);
    const double ms = clock.nsecsElapsed() / 1e6 / rounds;
    clock.restart();
    for (int i = 0; i < rounds; ++i)
        XfbFile::write(XifReader::read(xif), XfbFile::pathFor(xif));
    const double convertMs = clock.nsecsElapsed() / 1e6 / rounds;
    std::printf("Import of Zx01.xif (from its XFB): %.2f ms\n", ms);
    std::printf("Conversion of Zx01.xif to XFB: %.2f ms\n", convertMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    printLoadHeader("lns_bench");
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    QTemporaryDir root;
    qputenv("LNS_ROOT", QFile::encodeName(root.path()));
    const QString lonWorks = root.path() + QStringLiteral("/LonWorks");
    QDir().mkpath(lonWorks);
    installResourceFiles(lonWorks);
    NetworkAdmin admin(lonWorks);
    const QString source = qEnvironmentVariable("ZX_SOURCE_DIR", QStringLiteral(ZX_SOURCE_DIR));
    admin.createDemoSite(source + QStringLiteral("/resources/Zx01.xif"));
    const QString xif = lonWorks + QStringLiteral("/ObjectServer/Import/Zx01.xif");

    {
        // Stored rows for the baselines to read: the first 16 CPs of Hood7 written with their own values.
        Session s = open(lonWorks);
        const auto cps = s.hood7->Interface()->ConfigProperties();
        for (int i = 0; i < 16; ++i) {
            const auto cp = cps->ItemByKey(0x10000000 + i);
            cp->setValue(cp->Value());
        }
    }
    RawDatabase raw(NetworkDatabase::defaultFile(lonWorks));
    if (raw.rowCount() == 0) {
        std::fprintf(stderr, "lns_bench: Hood7 has no stored values\n");
        return 1;
    }
    cpFigures(lonWorks, raw, rounds);
    nvFigures(lonWorks, raw, rounds);
    importTime(lonWorks, xif);
    return 0;
}

#include "ObjectServerBench.moc"
