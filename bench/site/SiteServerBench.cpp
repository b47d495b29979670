// Figures of the network database on a PostgreSQL site server, each beside its baseline from the same
// run. The server is a private cluster started for the run by scripts/site-server (reached over its unix
// socket, and through a loopback link of the tests' own that delays each way by 10 ms, a site Wi-Fi's
// 20 ms round trip), or a real server given with --conninfo (or ZX_SITE_BENCH_CONNINFO): an empty
// database the bench may fill with the demo site.
//  - session start: SendCommand(13) until the 37 CP raw fields are filled and monitoring is on, on the
//    site server, against a bare libpq read of the same 37 values in one statement on an open connection
//    (goal <= 2 x), and against the same session on the embedded file; the sessions run in two helper
//    processes of this program (one per site), asked in turn, so all three are measured in interleaved
//    rounds. The round trips a session start waits for are printed beside;
//  - time from a commit in another process to OnRefresh here, median and 99th percentile over the
//    changes (goal: p99 <= 20 ms), beside the time to the same notification on a bare libpq connection
//    that waits on its socket in a thread of its own;
//  - CP reads and writes per second through the object server against raw libpq prepared statements
//    doing the same row work.
// Run: dbus-run-session -- bin/site_bench [--conninfo CONNINFO] [rounds] [changes]
#include "bench/support/PairedRounds.h"
#include "bench/support/SiblingTools.h"

#include "host/LNSPlugInAPI.h"
#include "host/Session.h"
#include "host/ShutDown.h"
#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/ui/ScriptedPrompts.h"
#include "tests/support/TestLinkProxy.h"
#include "window/fMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <libpq-fe.h>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kCpCount = 37;
constexpr qint64 kSetVmaxKey = 0x1000001e; // UCPTsetVmax
const QString kHood7 = QStringLiteral("Lab2/Floor3/Hood7");

// One clock for every process of the run.
qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double elapsedMs(const QElapsedTimer &clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * double(values.size())));
    return values[at];
}

// --- Helper process: device sessions on the site of its LNS_ROOT, one per line asked for. ---

bool sessionReady(const fMain &window)
{
    for (int position = 0; position < kCpCount; ++position) {
        const QString text = window.txtCp(position)->text();
        if (text.isEmpty() || text.endsWith(QLatin1Char(':')))
            return false;
    }
    return window.MonitoringOn;
}

int serveSessions()
{
    ScriptedPrompts prompts;
    PromptService::install(&prompts);
    ShutDown::setProcessEnd([] {});
    LNSPlugInAPI api;
    api.setNetworkName(QStringLiteral("Lab2"));
    fMain &window = *Session::instance().MainWindow();
    const auto *server = qobject_cast<const lns::EmbeddedObjectServer *>(window.lcaOS());
    // A session's time in ms (-1: it failed) and the round trips it waited for.
    const auto session = [&] {
        window.MonitoringOn = false;
        const qint64 before = server ? server->databaseRoundTrips() : 0;
        QElapsedTimer clock;
        clock.start();
        api.SendCommand(13, 7, kHood7);
        const double ms = elapsedMs(clock);
        const qint64 roundTrips = (server ? server->databaseRoundTrips() : 0) - before;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return std::to_string(sessionReady(window) && prompts.requests().isEmpty() ? ms : -1) + " " +
               std::to_string(roundTrips);
    };
    std::string line;
    while (std::getline(std::cin, line) && line == "session") {
        std::cout << session() << std::endl;
    }
    ShutDown::EndPlugIn();
    return 0;
}

// The parent's end of a helper process.
class SessionHelper
{
public:
    bool start(const QString &root)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LNS_ROOT"), root);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--sessions")});
        return m_process.waitForStarted() && session() > 0; // the first loads what later ones reuse
    }
    // One session's time in ms; -1 when it failed.
    double session()
    {
        m_process.write("session\n");
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(120000))
                return -1;
        }
        const QList<QByteArray> fields = m_process.readLine().trimmed().split(' ');
        lastRoundTrips = fields.value(1).toLongLong();
        return fields.value(0).toDouble();
    }
    // The round trips to the site server the last session waited for.
    qint64 lastRoundTrips = 0;
    ~SessionHelper()
    {
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(20000))
            m_process.kill();
    }

private:
    QProcess m_process;
};

// --- Baselines on a bare libpq connection. ---

class BareConnection
{
public:
    explicit BareConnection(const QString &connection) : m_conn(PQconnectdb(connection.toUtf8().constData()))
    {}
    ~BareConnection() { PQfinish(m_conn); }
    bool ok() const { return PQstatus(m_conn) == CONNECTION_OK; }
    PGconn *handle() const { return m_conn; }
    bool prepare(const char *name, const char *sql)
    {
        PGresult *result = PQprepare(m_conn, name, sql, 0, nullptr);
        const bool done = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        return done;
    }
    // Runs a prepared statement (the first binaryFirst parameters binary, the others text); the first
    // value of the first row as text.
    QByteArray run(const char *name, const std::vector<QByteArray> &parameters, int binaryFirst = 0)
    {
        std::vector<const char *> values;
        std::vector<int> lengths;
        std::vector<int> formats;
        for (size_t i = 0; i < parameters.size(); ++i) {
            values.push_back(parameters[i].constData());
            lengths.push_back(static_cast<int>(parameters[i].size()));
            formats.push_back(i < size_t(binaryFirst) ? 1 : 0);
        }
        PGresult *result = PQexecPrepared(m_conn, name, static_cast<int>(values.size()), values.data(),
                                          lengths.data(), formats.data(), 0);
        QByteArray value;
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0)
            value = QByteArray(PQgetvalue(result, 0, 0), PQgetlength(result, 0, 0));
        else if (PQresultStatus(result) != PGRES_COMMAND_OK)
            value = "error";
        PQclear(result);
        return value;
    }
    // Runs a prepared statement with text parameters; the rows it returned (-1: it failed).
    int rows(const char *name, const std::vector<QByteArray> &parameters)
    {
        std::vector<const char *> values;
        for (const QByteArray &parameter : parameters)
            values.push_back(parameter.constData());
        PGresult *result =
            PQexecPrepared(m_conn, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
        const int count = PQresultStatus(result) == PGRES_TUPLES_OK ? PQntuples(result) : -1;
        PQclear(result);
        return count;
    }
    QByteArray query(const char *sql)
    {
        PGresult *result = PQexec(m_conn, sql);
        const QByteArray value = PQntuples(result) > 0 ? QByteArray(PQgetvalue(result, 0, 0)) : QByteArray();
        PQclear(result);
        return value;
    }

private:
    PGconn *m_conn;
};

// --- Commits in another process: this program with --writer. ---

// Writes UCPTsetVmax of Hood7 `count` times, a commit every 10 ms, and prints the time each was sent.
int writeChanges(const QString &connection, int count)
{
    BareConnection db(connection);
    if (!db.ok() ||
        // Hood7 may still read the template's default, with no row of its own yet.
        !db.prepare("write", "INSERT INTO datapoint_values(device_id, kind, key, raw) "
                             "SELECT id, 1, $2::bigint, $1::bytea FROM devices WHERE name = 'Hood7' "
                             "ON CONFLICT(device_id, kind, key) DO UPDATE SET raw = excluded.raw, "
                             "row_version = datapoint_values.row_version + 1"))
        return 1;
    for (int i = 0; i < count; ++i) {
        const QByteArray raw(1, char(i % 2));
        const qint64 sent = monotonicNs();
        if (db.run("write", {raw, QByteArray::number(kSetVmaxKey)}, 1) == "error")
            return 1;
        std::printf("%lld\n", static_cast<long long>(sent));
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

int refreshLatency(const QString &connection, const QString &lonWorks, int changes)
{
    lns::EmbeddedObjectServer server(lonWorks);
    server.Open();
    std::vector<qint64> refreshed;
    QObject::connect(&server, &lns::ObjectServer::OnRefresh, &server,
                     [&refreshed] { refreshed.push_back(monotonicNs()); });

    // The baseline: a connection of its own that listens and waits on its socket in a thread.
    BareConnection listener(connection);
    listener.query("LISTEN lns_changes");
    std::vector<qint64> notified;
    std::atomic<bool> stop{false};
    std::thread waiter([&] {
        pollfd socket{PQsocket(listener.handle()), POLLIN, 0};
        while (!stop) {
            if (poll(&socket, 1, 50) <= 0)
                continue;
            PQconsumeInput(listener.handle());
            while (PGnotify *notify = PQnotifies(listener.handle())) {
                notified.push_back(monotonicNs());
                PQfreemem(notify);
            }
        }
    });

    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--writer"), connection, QString::number(changes)});
    QEventLoop loop;
    QObject::connect(&writer, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(changes * 50 + 60000, &loop, &QEventLoop::quit);
    loop.exec();
    // The last announcements may still be on their way.
    QElapsedTimer grace;
    grace.start();
    while ((refreshed.size() < size_t(changes) || notified.size() < size_t(changes)) &&
           grace.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    stop = true;
    waiter.join();

    std::vector<qint64> committed;
    for (const QByteArray &line : writer.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            committed.push_back(line.toLongLong());
    }
    // Each commit to the first arrival after it (announcements close together may arrive as one).
    const auto latencies = [&committed](const std::vector<qint64> &arrivals, size_t &missing) {
        std::vector<double> ms;
        size_t next = 0;
        missing = 0;
        for (qint64 commit : committed) {
            while (next < arrivals.size() && arrivals[next] < commit)
                ++next;
            if (next == arrivals.size())
                ++missing;
            else
                ms.push_back(double(arrivals[next] - commit) / 1e6);
        }
        return ms;
    };
    size_t refreshMissing = 0;
    size_t notifyMissing = 0;
    const std::vector<double> toRefresh = latencies(refreshed, refreshMissing);
    const std::vector<double> toNotify = latencies(notified, notifyMissing);
    if (committed.size() != size_t(changes) || refreshMissing || notifyMissing) {
        std::fprintf(stderr,
                     "site_bench: %zu of %d commits made; %zu without OnRefresh, %zu without notification\n",
                     committed.size(), changes, refreshMissing, notifyMissing);
        return 1;
    }
    std::printf("Commit sent in another process until OnRefresh here, over %d changes (%zu OnRefresh), ms:\n",
                changes, refreshed.size());
    std::printf("  %-68s %8.2f median %8.2f p99\n",
                "object server OnRefresh (socket watched on the event loop)", medianOf(toRefresh),
                percentile(toRefresh, 0.99));
    std::printf("  %-68s %8.2f median %8.2f p99\n", "bare libpq LISTEN, a thread waiting in poll()",
                medianOf(toNotify), percentile(toNotify, 0.99));
    std::printf("goal (p99 <= 20 ms): %s\n", percentile(toRefresh, 0.99) <= 20 ? "met" : "not met");
    std::fflush(stdout);
    return 0;
}

template <typename Work> double ratePerSecond(int count, Work work)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i)
        work(i);
    return count / (static_cast<double>(clock.nsecsElapsed()) / 1e9);
}

int cpFigures(const QString &connection, const QString &lonWorks, int rounds)
{
    lns::EmbeddedObjectServer server(lonWorks);
    server.Open();
    const auto network = server.Networks()->Item(QStringLiteral("Lab2"));
    network->Open();
    const auto system = network->Systems()->Item(1);
    system->Open();
    const auto cp = system->Subsystems()
                        ->ItemByName(QStringLiteral("Floor3"))
                        ->AppDevices()
                        ->ItemByName(QStringLiteral("Hood7"))
                        ->Interface()
                        ->ConfigProperties()
                        ->ItemByKey(kSetVmaxKey);
    cp->setValue(QStringLiteral("300"));

    BareConnection raw(connection);
    const QByteArray device = raw.query("SELECT id FROM devices WHERE name = 'Hood7'");
    if (!raw.prepare("read",
                     "SELECT raw FROM datapoint_values WHERE device_id = $1 AND kind = 1 AND key = $2") ||
        !raw.prepare("write", "UPDATE datapoint_values SET raw = $1, row_version = row_version + 1 "
                              "WHERE device_id = $2 AND kind = 1 AND key = $3")) {
        std::fprintf(stderr, "site_bench: the baseline's statements cannot be prepared\n");
        return 1;
    }
    const QByteArray key = QByteArray::number(kSetVmaxKey);
    constexpr int kOperations = 1000;
    std::printf("CP read (UCPTsetVmax of Hood7) on the site server, reads per second:\n");
    printPaired("object server ConfigProperty.Value", "raw libpq: prepared read of the same row", "/s", 0,
                runPaired(
                    rounds, [&] { return ratePerSecond(kOperations, [&](int) { cp->Value(); }); },
                    [&] {
                        return ratePerSecond(kOperations, [&](int) { raw.run("read", {device, key}); });
                    }));
    const QStringList texts{QStringLiteral("300"), QStringLiteral("301")};
    const QByteArray stored = raw.run("read", {device, key});
    std::printf("CP write (UCPTsetVmax of Hood7) on the site server, writes per second:\n");
    printPaired(
        "object server ConfigProperty.setValue (checked against the version read)",
        "raw libpq: prepared write of the same row", "/s", 0,
        runPaired(
            rounds,
            [&] {
                cp->Value(); // the technician's read the write starts from
                return ratePerSecond(kOperations / 4, [&](int i) { cp->setValue(texts[i % 2]); });
            },
            [&] {
                return ratePerSecond(kOperations / 4, [&](int) { raw.run("write", {stored, device, key}); });
            }));
    return 0;
}

// link: how the connection reaches the server, for the heading.
int sessionFigures(const QString &connection, const QString &serverRoot, const QString &fileRoot, int rounds,
                   const char *link)
{
    SessionHelper onServer;
    SessionHelper onFile;
    if (!onServer.start(serverRoot) || !onFile.start(fileRoot)) {
        std::fprintf(stderr, "site_bench: a session helper did not start or its first session failed\n");
        return 1;
    }
    BareConnection bare(connection);
    const QByteArray ids = bare.query("SELECT id || ',' || template_id FROM devices WHERE name = 'Hood7'");
    const QList<QByteArray> parts = ids.split(',');
    // The way a program that only wants the values reads them: the 37 of the device in one statement.
    if (!bare.ok() || parts.size() != 2 ||
        !bare.prepare("cps", "SELECT c.cp_key, COALESCE(v.raw, c.default_raw) "
                             "FROM template_cps c LEFT JOIN datapoint_values v "
                             "ON v.device_id = $1 AND v.kind = 1 AND v.key = c.cp_key "
                             "WHERE c.template_id = $2")) {
        std::fprintf(stderr, "site_bench: the bare read cannot be prepared\n");
        return 1;
    }
    const auto bareRead = [&] {
        QElapsedTimer clock;
        clock.start();
        const bool found = bare.rows("cps", {parts[0], parts[1]}) == kCpCount;
        return found ? elapsedMs(clock) : -1;
    };
    std::vector<double> server;
    std::vector<double> baseline;
    std::vector<double> file;
    std::vector<double> roundTrips;
    bool failed = false;
    for (int round = 0; round < rounds; ++round) {
        // The order turns each round, so none always runs on a warmer machine.
        const std::function<void()> steps[] = {[&] {
                                                   server.push_back(onServer.session());
                                                   roundTrips.push_back(double(onServer.lastRoundTrips));
                                               },
                                               [&] { baseline.push_back(bareRead()); },
                                               [&] { file.push_back(onFile.session()); }};
        for (int step = 0; step < 3; ++step)
            steps[(step + round) % 3]();
        failed = failed || server.back() < 0 || baseline.back() < 0 || file.back() < 0;
    }
    if (failed) {
        std::fprintf(stderr, "site_bench: a session or a bare read failed\n");
        return 1;
    }
    const PairedResult againstBare = pairedOf(server, baseline);
    std::printf("Session start: SendCommand(13) until 37 CP raw fields are filled and monitoring is on,\n"
                "on the site server %s (wall-clock):\n",
                link);
    printPaired("SendCommand(13) on Lab2/Floor3/Hood7, site server",
                "bare libpq read of the same 37 CP values in one statement", " ms", 2, againstBare);
    std::printf(
        "  round trips to the site server a session start waits for: %.0f (median; the bare read: 1)\n",
        medianOf(roundTrips));
    std::printf("goal (<= 2 x the bare read): %s\n", againstBare.ratio <= 2 ? "met" : "not met");
    printPaired("SendCommand(13) on Lab2/Floor3/Hood7, site server",
                "SendCommand(13) on Lab2/Floor3/Hood7, embedded file", " ms", 2, pairedOf(server, file));
    return 0;
}

// Starts a private cluster for the run; its folder (where its unix socket is), empty on failure.
QString startCluster(const QString &record)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral(ZX_SOURCE_DIR "/scripts/site-server"),
                 {QStringLiteral("start"), QStringLiteral("--record"), record});
    if (!script.waitForFinished(300000) || script.exitCode() != 0)
        return QString();
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(file.readAll()).trimmed();
}

void stopCluster(const QString &record)
{
    QProcess::execute(QStringLiteral(ZX_SOURCE_DIR "/scripts/site-server"),
                      {QStringLiteral("stop"), QStringLiteral("--record"), record});
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    printLoadHeader("site_bench");
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QStringLiteral("--sessions"))
        return serveSessions();
    if (args.value(0) == QStringLiteral("--writer"))
        return writeChanges(args.value(1), args.value(2).toInt());
    QString given = qEnvironmentVariable("ZX_SITE_BENCH_CONNINFO");
    if (args.value(0) == QStringLiteral("--conninfo")) {
        given = args.value(1);
        args = args.mid(2);
    }
    const int rounds = args.isEmpty() ? 15 : std::max(1, args[0].toInt());
    const int changes = args.size() > 1 ? std::max(10, args[1].toInt()) : 1000;

    QTemporaryDir work;
    const QString record = work.filePath(QStringLiteral("site-server.record"));
    QString cluster;
    QString connection = given;
    if (given.isEmpty()) {
        cluster = startCluster(record);
        if (cluster.isEmpty()) {
            std::fprintf(stderr, "site_bench: the site server cannot start (scripts/site-server)\n");
            return 1;
        }
        connection = QStringLiteral("host=%1 user=postgres dbname=site").arg(cluster);
    }
    const QString serverRoot = work.filePath(QStringLiteral("server-site"));
    const QString fileRoot = work.filePath(QStringLiteral("file-site"));
    SiblingTools::useSite(fileRoot);
    bool ready = SiblingTools::makeDemoSite();
    SiblingTools::useSite(serverRoot);
    ready = ready &&
            SiblingTools::runLns({QStringLiteral("setup"), QStringLiteral("--server"), connection}) &&
            SiblingTools::runLns({QStringLiteral("db"), QStringLiteral("demo")});
    int status = 1;
    if (!ready) {
        std::fprintf(stderr, "site_bench: the demo sites cannot be made\n");
    } else {
        const QString lonWorks = serverRoot + QStringLiteral("/LonWorks");
        status = sessionFigures(connection, serverRoot, fileRoot, rounds,
                                cluster.isEmpty() ? "given with --conninfo" : "over its unix socket");
        if (status == 0 && !cluster.isEmpty()) {
            // The same through a link that delays each way by 10 ms: the site Wi-Fi's round trip.
            TestLinkProxy link(cluster);
            link.setDelay(10);
            const QString slow = connection + QLatin1Char(' ') + link.keywords();
            const QString slowRoot = work.filePath(QStringLiteral("server-site-20ms"));
            SiblingTools::useSite(slowRoot);
            status =
                link.isReady() &&
                        SiblingTools::runLns({QStringLiteral("setup"), QStringLiteral("--server"), slow})
                    ? sessionFigures(slow, slowRoot, fileRoot, rounds, "through a link of 20 ms round trip")
                    : 1;
            SiblingTools::useSite(serverRoot);
        }
        if (status == 0)
            status = refreshLatency(connection, lonWorks, changes);
        if (status == 0)
            status = cpFigures(connection, lonWorks, rounds);
    }
    if (!cluster.isEmpty())
        stopCluster(record);
    return status;
}
