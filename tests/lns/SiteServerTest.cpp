// Several technicians' processes on one site server: changes announced to the others, the simulation
// computed once for everyone, lock waits that end, a server that goes away and comes back; the schema's
// versions; and the command-line tools that choose and show the database, on either engine.
#include "LnsTestSite.h"

#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/database/NetworkDatabase.h"
#include "platform/lns/simulation/SimulationEngine.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WaitFor.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <thread>

using namespace lns;

namespace {

constexpr int setVmax = 0x1000001e; // UCPTsetVmax
const QString hood7 = QStringLiteral("Lab2/Floor3/Hood7");

ConfigPropertyPtr vmaxOf(const LnsTestSite::Session &session)
{
    return session.device(QStringLiteral("Hood7"))->Interface()->ConfigProperties()->ItemByKey(setVmax);
}

template <typename F> LnsError errorOf(F &&call)
{
    try {
        call();
    } catch (const LnsError &e) {
        return e;
    }
    ADD_FAILURE() << "no LnsError was thrown";
    return LnsError(0, QString());
}

ToolRun runLns(const QStringList &args)
{
    return ToolRun::run(QStringLiteral("lns"), args);
}

// A connection of a process that is not ours, to hold locks.
class RawConnection
{
public:
    explicit RawConnection(const QString &connection) : m_conn(PQconnectdb(connection.toUtf8().constData()))
    {
        EXPECT_EQ(PQstatus(m_conn), CONNECTION_OK) << PQerrorMessage(m_conn);
    }
    ~RawConnection() { PQfinish(m_conn); }
    // Runs statements; the value of the first row's first column of the last one.
    QString run(const char *sql)
    {
        PGresult *result = PQexec(m_conn, sql);
        const ExecStatusType status = PQresultStatus(result);
        EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            << sql << ": " << PQerrorMessage(m_conn);
        const QString value = PQntuples(result) > 0 ? QString::fromUtf8(PQgetvalue(result, 0, 0)) : QString();
        PQclear(result);
        return value;
    }
    PGconn *handle() const { return m_conn; }

private:
    PGconn *m_conn;
};

void monitor(const AppDevicePtr &device, const char *name, int tag)
{
    const auto nv = device->Interface()->NetworkVariables()->ItemByName(QLatin1String(name));
    nv->setMonitorTag(tag);
    nv->setMonitorSwitch(true);
}

QStringList delivered(const QSignalSpy &spy, int tag)
{
    QStringList texts;
    for (const QList<QVariant> &update : spy) {
        if (update.value(0).toInt() == tag)
            texts.append(update.value(1).toString());
    }
    return texts;
}

} // namespace

TEST(SiteServerTest, AChangeInOneProcessReachesTheOthersOnRefreshButNotItsOwn)
{
    LnsTestSite site(LnsTestSite::Engine::SiteServer);
    auto first = site.open();
    auto second = site.open();
    QSignalSpy firstRefreshes(first.server.get(), &ObjectServer::OnRefresh);
    QSignalSpy secondRefreshes(second.server.get(), &ObjectServer::OnRefresh);

    vmaxOf(first)->setValue(QStringLiteral("410"));
    ZX_TRY_VERIFY(secondRefreshes.size() >= 1, 10000);
    EXPECT_EQ(vmaxOf(second)->Value(), QStringLiteral("410")) << "read at once, nothing kept";

    vmaxOf(second)->setValue(QStringLiteral("420"));
    ZX_TRY_VERIFY(firstRefreshes.size() >= 1, 10000);
    EXPECT_EQ(firstRefreshes.size(), 1) << "its own change before was no news to the first process";

    // A process of its own: the command-line tool.
    const int before = secondRefreshes.size();
    const ToolRun set = runLns({QStringLiteral("db"), QStringLiteral("value"), QStringLiteral("set"), hood7,
                                QStringLiteral("UCPTsetVmax"), QStringLiteral("430")});
    ASSERT_EQ(set.exitCode, 0) << qPrintable(set.errText());
    ZX_TRY_VERIFY(secondRefreshes.size() > before, 10000);
    EXPECT_EQ(vmaxOf(first)->Value(), QStringLiteral("430"));
}

TEST(SiteServerTest, OneProcessComputesASimulatedDeviceAndEveryWindowShowsItsValues)
{
    LnsTestSite site(LnsTestSite::Engine::SiteServer);
    auto first = site.open();
    auto second = site.open();
    constexpr int flowTag = 12;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (LnsTestSite::Session *session : {&first, &second}) {
        SimulationEngine &sim = session->server->simulation();
        sim.setInterval(20);
        sim.setNoise(true); // each process's own model would give values of its own
        monitor(session->device(QStringLiteral("Hood7")), "nvoV_act", flowTag);
        spies.push_back(std::make_unique<QSignalSpy>(session->server.get(), &ObjectServer::OnNvUpdate));
    }
    // Which processes hold the device's lease and beat lately.
    RawConnection watcher(site.server()->connectionString());
    const qint64 device = site.admin().findDevice(hood7).deviceId;
    const QByteArray holders = "SELECT count(*) FROM sim_leases WHERE beat > clock_timestamp() - interval "
                               "'2 s' AND device_id = " +
                               QByteArray::number(device);

    // Once both deliver, whatever one shows the other has shown: one model, computed once.
    ZX_TRY_VERIFY(delivered(*spies[0], flowTag).size() >= 3 && delivered(*spies[1], flowTag).size() >= 3,
                  20000);
    EXPECT_EQ(watcher.run(holders.constData()), QStringLiteral("1"));
    for (const auto &spy : spies)
        spy->clear();
    ZX_TRY_VERIFY(delivered(*spies[0], flowTag).size() >= 8 && delivered(*spies[1], flowTag).size() >= 8,
                  20000);
    const QStringList a = delivered(*spies[0], flowTag);
    const QStringList b = delivered(*spies[1], flowTag);
    const auto within = [](const QStringList &part, const QStringList &whole) {
        return std::all_of(part.begin(), part.end(),
                           [&](const QString &text) { return whole.contains(text); });
    };
    EXPECT_TRUE(within(a, b) || within(b, a))
        << qPrintable(a.join(QLatin1Char(' '))) << " | " << qPrintable(b.join(QLatin1Char(' ')));

    // The first process goes away: the second computes (or goes on computing), and its values move.
    first.server.reset();
    spies[1]->clear();
    const auto distinct = [&] {
        const QStringList texts = delivered(*spies[1], flowTag);
        return QSet<QString>(texts.begin(), texts.end()).size();
    };
    ZX_TRY_VERIFY(distinct() >= 2, 20000);
    EXPECT_EQ(watcher.run(holders.constData()), QStringLiteral("1"));
}

TEST(SiteServerScriptTest, StartsWithoutSbinOnThePathAndAFailedStartLeavesNoFolder)
{
    const QString script = TempLnsRoot::sourceDir() + QStringLiteral("/scripts/site-server");
    QTemporaryDir scratch;
    // A service's or a user's PATH without /usr/sbin, where runuser lives.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    const auto run = [&](const QStringList &args, QString *errors = nullptr) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(script, args);
        const bool finished = process.waitForFinished(180000);
        if (errors)
            *errors = QString::fromLocal8Bit(process.readAllStandardError());
        return finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };

    const QString record = scratch.filePath(QStringLiteral("record"));
    QString errors;
    ASSERT_EQ(run({QStringLiteral("start"), QStringLiteral("--record"), record}, &errors), 0)
        << qPrintable(errors);
    QFile recorded(record);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QString folder = QString::fromLocal8Bit(recorded.readAll()).trimmed();
    EXPECT_EQ(run({QStringLiteral("status"), folder}), 0);
    EXPECT_EQ(run({QStringLiteral("stop"), QStringLiteral("--record"), record}, &errors), 0)
        << qPrintable(errors);
    EXPECT_FALSE(QFileInfo::exists(folder));

    // A folder whose socket path would be too long: refused, and the folders made for it are gone.
    const QString made = scratch.filePath(QStringLiteral("new"));
    const QString tooLong = made + QLatin1Char('/') + QString(90, QLatin1Char('x'));
    EXPECT_EQ(run({QStringLiteral("start"), tooLong}, &errors), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("too long"))) << qPrintable(errors);
    EXPECT_FALSE(QFileInfo::exists(made));
    EXPECT_TRUE(QFileInfo::exists(scratch.path())) << "what was there before stays";
}

TEST(SiteServerTest, ALockHeldPastTheLockTimeoutFailsWithADatabaseErrorThatSaysSo)
{
    LnsTestSite site(LnsTestSite::Engine::SiteServer);
    site.server()->select(QStringLiteral("options='-c lock_timeout=200'"));
    auto session = site.open();
    const auto cp = vmaxOf(session);
    cp->setValue(QStringLiteral("300")); // Hood7 gets a row of its own to lock

    RawConnection other(site.server()->connectionString());
    other.run("BEGIN; SELECT raw FROM datapoint_values WHERE kind = 1 AND key = 268435486 FOR UPDATE");
    const LnsError row = errorOf([&] { cp->setValue(QStringLiteral("310")); });
    // The product's own sentence, not only the server's words ("canceling statement due to lock timeout").
    const QString lockSentence =
        QStringLiteral("another user's change holds a lock on this data, and the lock "
                       "timeout ran out; nothing was changed");
    EXPECT_EQ(row.number(), errors::DatabaseError);
    EXPECT_TRUE(row.description().contains(lockSentence)) << qPrintable(row.description());
    other.run("ROLLBACK");

    // A change that is a transaction waits for a row lock just as long; one that changes other rows
    // meanwhile does not wait at all.
    NetworkAdmin admin(site.lonWorks());
    other.run("BEGIN; UPDATE systems SET network_mode = network_mode");
    const LnsError transaction = errorOf([&] { admin.setNetworkMode(QStringLiteral("Lab2"), 1); });
    EXPECT_EQ(transaction.number(), errors::DatabaseError);
    EXPECT_TRUE(transaction.description().contains(lockSentence)) << qPrintable(transaction.description());
    session.system->componentApps()->Add(QStringLiteral("A"), QStringLiteral("P.A"), 7);
    other.run("ROLLBACK");

    // Once the other lets go, both go through, and nothing of the failed ones was written.
    EXPECT_EQ(cp->Value(), QStringLiteral("300"));
    EXPECT_EQ(admin.networkMode(QStringLiteral("Lab2")), 0);
    EXPECT_EQ(session.system->componentApps()->Count(), 1);
    cp->setValue(QStringLiteral("310"));
    admin.setNetworkMode(QStringLiteral("Lab2"), 1);
    EXPECT_EQ(cp->Value(), QStringLiteral("310"));
    EXPECT_EQ(admin.networkMode(QStringLiteral("Lab2")), 1);
}

TEST(SiteServerTest, AWriterHoldsOnlyItsRowsAndATransactionItsClientLeftIdleEndsWithinSeconds)
{
    LnsTestSite site(LnsTestSite::Engine::SiteServer);
    auto session = site.open();
    const auto cp = vmaxOf(session);
    cp->setValue(QStringLiteral("300")); // Hood7 gets a row of its own

    // Another technician's change, its transaction still open, as when their link went silent in it.
    NetworkDatabase other(DatabaseLocation::server(site.server()->connectionString()));
    auto open = std::make_unique<NetworkDatabase::Transaction>(other);
    other.execute("UPDATE datapoint_values SET row_version = row_version WHERE kind = 1 AND key = 268435486");

    // It holds that row and nothing else: opening the database, and changing other rows, wait for
    // nothing (a lock wait would end with the lock timeout's error, here after a second, well before
    // the server ends the other's transaction).
    site.server()->select(QStringLiteral("options='-c lock_timeout=1s'"));
    auto second = site.open();
    second.system->componentApps()->Add(QStringLiteral("A"), QStringLiteral("P.A"), 7);
    EXPECT_EQ(session.system->componentApps()->Count(), 1);

    // The server ends the idle transaction after a few seconds, well inside the lock timeout: the row
    // can be written again, and the other's change is gone.
    cp->setValue(QStringLiteral("310"));
    EXPECT_EQ(vmaxOf(second)->Value(), QStringLiteral("310"));
    const LnsError ended = errorOf([&] { open->commit(); });
    EXPECT_EQ(ended.number(), errors::DatabaseError);
    EXPECT_TRUE(ended.description().contains(QStringLiteral("site server")))
        << qPrintable(ended.description());
    open.reset();
    // Its process connects again and goes on.
    const auto readsAgain = [&] {
        try {
            return other.counter("schema_version") == NetworkDatabase::SchemaVersion;
        } catch (const LnsError &) {
            return false;
        }
    };
    ZX_TRY_VERIFY(readsAgain(), 10000);
}

TEST(SiteServerTest, ADeadlockWithAnotherChangeFailsWithADatabaseErrorThatSaysSo)
{
    LnsTestSite site(LnsTestSite::Engine::SiteServer);
    NetworkDatabase db(DatabaseLocation::server(
        site.server()->connectionString(QStringLiteral("options='-c deadlock_timeout=100'"))));
    NetworkAdmin admin(site.lonWorks());
    RawConnection other(site.server()->connectionString());
    RawConnection watcher(site.server()->connectionString());
    other.run("BEGIN; UPDATE systems SET network_mode = network_mode");

    // The other process asks for the network's row once our change, which holds it, waits for its row:
    // a cycle.
    std::thread cycle([&] {
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() &&
               watcher.run("SELECT count(*) FROM pg_locks WHERE NOT granted").toInt() == 0)
            QThread::msleep(10);
        PQsendQuery(other.handle(), "UPDATE networks SET name = name");
        while (PGresult *result = PQgetResult(other.handle()))
            PQclear(result);
    });
    const LnsError deadlock = errorOf([&] {
        NetworkDatabase::Transaction transaction(db);
        db.execute("UPDATE networks SET name = name");
        db.execute("UPDATE systems SET network_mode = 1");
        transaction.commit();
    });
    cycle.join();
    EXPECT_EQ(deadlock.number(), errors::DatabaseError);
    EXPECT_TRUE(deadlock.description().contains(
        QStringLiteral("deadlock with another user's change; this change was undone")))
        << qPrintable(deadlock.description());
    other.run("ROLLBACK");
    EXPECT_EQ(admin.networkMode(QStringLiteral("Lab2")), 0) << "the change was undone";
    admin.setNetworkMode(QStringLiteral("Lab2"), 1);
    EXPECT_EQ(admin.networkMode(QStringLiteral("Lab2")), 1);
}

TEST(SiteServerTest, AServerStoppedAndStartedAgainMidSessionIsReconnectedAndNothingConfirmedIsLost)
{
    // A cluster of this test's own: stopping the run's shared one would disturb the other tests.
    QTemporaryDir records;
    const QString record = records.filePath(QStringLiteral("record"));
    const QString script = TempLnsRoot::sourceDir() + QStringLiteral("/scripts/site-server");
    const auto runScript = [&](const QStringList &args) {
        QProcess process;
        process.start(script, args);
        const bool finished = process.waitForFinished(180000);
        EXPECT_TRUE(finished && process.exitCode() == 0)
            << qPrintable(args.join(QLatin1Char(' '))) << ": " << process.readAllStandardError().constData();
        return finished && process.exitCode() == 0;
    };
    ASSERT_TRUE(runScript({QStringLiteral("start"), QStringLiteral("--record"), record}));
    QFile recorded(record);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QString folder = QString::fromLocal8Bit(recorded.readAll()).trimmed();
    struct Cleanup
    {
        std::function<void()> run;
        ~Cleanup() { run(); }
    } cleanup{[&] { runScript({QStringLiteral("stop"), QStringLiteral("--record"), record}); }};

    LnsTestSite site(QStringLiteral("host=%1 user=postgres dbname=site").arg(folder));
    auto session = site.open();
    QSignalSpy connection(session.server.get(), &EmbeddedObjectServer::connectionChanged);
    QSignalSpy refreshes(session.server.get(), &ObjectServer::OnRefresh);
    const auto cp = vmaxOf(session);
    cp->setValue(QStringLiteral("350")); // confirmed: committed before the server goes

    ASSERT_TRUE(runScript({QStringLiteral("crash"), folder}));
    ZX_TRY_VERIFY(!connection.isEmpty(), 20000);
    ASSERT_EQ(connection.first().size(), 2);
    EXPECT_FALSE(connection.first().at(0).toBool());
    EXPECT_FALSE(connection.first().at(1).toString().isEmpty()) << "says why";
    const LnsError down = errorOf([&] { cp->Value(); });
    EXPECT_EQ(down.number(), errors::DatabaseError);
    EXPECT_TRUE(down.description().contains(QStringLiteral("site server"))) << qPrintable(down.description());

    ASSERT_TRUE(runScript({QStringLiteral("start"), folder}));
    ZX_TRY_VERIFY(connection.size() >= 2 && connection.last().value(0).toBool(), 30000);
    ZX_TRY_VERIFY(!refreshes.isEmpty(), 10000); // what it shows is read again
    EXPECT_EQ(cp->Value(), QStringLiteral("350"));
    cp->setValue(QStringLiteral("360"));
    EXPECT_EQ(vmaxOf(site.open())->Value(), QStringLiteral("360"));
}

TEST(NetworkDatabaseSchemaTest, AFileOfTheFirstVersionIsBroughtUpToDateAndANewerOneIsLeftAlone)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lns.db"));
    {
        NetworkDatabase db(file);
        db.execute("INSERT INTO networks(name) VALUES('Lab2');"
                   "INSERT INTO systems(network_id, name, domain, folder_path) VALUES(1, 'Lab2', '01', '/');"
                   "INSERT INTO subsystems(system_id, name) VALUES(1, 'Floor3');"
                   "INSERT INTO devices(subsystem_id, name, program_id) VALUES(1, 'Hood7', 'P');"
                   "INSERT INTO datapoint_values(device_id, kind, key, raw) VALUES(1, 1, 7, x'2A');");
        // As the first version left it: no row versions.
        for (const char *table : {"templates", "template_cps", "lonmark_objects", "devices",
                                  "datapoint_values", "component_apps", "sim_inputs"})
            db.execute(QByteArray("ALTER TABLE ") + table + " DROP COLUMN row_version");
        db.execute("UPDATE meta SET value = 1 WHERE key = 'schema_version'");
    }
    {
        NetworkDatabase db(file);
        EXPECT_EQ(db.counter("schema_version"), NetworkDatabase::SchemaVersion);
        auto row = db.prepare("SELECT raw, row_version FROM datapoint_values WHERE device_id = 1");
        ASSERT_TRUE(row.next());
        EXPECT_EQ(row.blob(0), QByteArray("\x2A"));
        EXPECT_EQ(row.integer(1), 1);
        db.execute("UPDATE meta SET value = 99 WHERE key = 'schema_version'");
    }
    try {
        NetworkDatabase db(file);
        ADD_FAILURE() << "a database of a newer version was opened";
    } catch (const LnsError &e) {
        EXPECT_EQ(e.number(), errors::DatabaseError);
        EXPECT_TRUE(e.description().contains(QStringLiteral("schema version 99")))
            << qPrintable(e.description());
    }
}

TEST(NetworkDatabaseSchemaTest, TheSiteServerGetsTheNewestSchemaOnceAndAnnouncesChangesToTheOthersOnly)
{
    TestSiteServer server;
    ASSERT_TRUE(server.isReady());
    const DatabaseLocation location = DatabaseLocation::server(server.connectionString());
    NetworkDatabase first(location);
    NetworkDatabase second(location); // finds it made
    EXPECT_EQ(second.counter("schema_version"), NetworkDatabase::SchemaVersion);
    EXPECT_TRUE(second.isServer());
    EXPECT_TRUE(second.description().startsWith(QStringLiteral("PostgreSQL site server")))
        << qPrintable(second.description());
    const qint64 firstBefore = first.dataVersion();
    const qint64 secondBefore = second.dataVersion();
    second.prepare("INSERT INTO networks(name) VALUES(?)").bind(QStringLiteral("Lab2")).exec();
    ZX_TRY_VERIFY(first.dataVersion() != firstBefore, 10000);
    EXPECT_EQ(second.dataVersion(), secondBefore) << "its own change is no news to it";
}

// The command-line tools on either database.
class DatabaseCliTest : public ::testing::TestWithParam<LnsTestSite::Engine>
{
protected:
    LnsTestSite site{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseCliTest,
                         ::testing::Values(LnsTestSite::Engine::EmbeddedFile,
                                           LnsTestSite::Engine::SiteServer),
                         [](const ::testing::TestParamInfo<LnsTestSite::Engine> &info) {
                             return info.param == LnsTestSite::Engine::EmbeddedFile ? "EmbeddedFile"
                                                                                    : "SiteServer";
                         });

TEST_P(DatabaseCliTest, ValueGetAndSetWithExpectRefuseALostUpdate)
{
    const auto value = [](const QStringList &args) {
        return runLns(QStringList{QStringLiteral("db"), QStringLiteral("value")} + args);
    };
    const ToolRun initial = value({QStringLiteral("get"), hood7, QStringLiteral("UCPTsetVmax")});
    ASSERT_EQ(initial.exitCode, 0) << qPrintable(initial.errText());
    EXPECT_EQ(initial.outText(), QStringLiteral("300\n"));

    const ToolRun set =
        value({QStringLiteral("set"), hood7, QStringLiteral("UCPTsetVmax"), QStringLiteral("410")});
    ASSERT_EQ(set.exitCode, 0) << qPrintable(set.errText());
    EXPECT_EQ(set.outText(), QStringLiteral("Lab2/Floor3/Hood7 UCPTsetVmax: 410\n"));

    const ToolRun expected =
        value({QStringLiteral("set"), hood7, QStringLiteral("UCPTsetVmax"), QStringLiteral("420"),
               QStringLiteral("--expect"), QStringLiteral("410")});
    EXPECT_EQ(expected.exitCode, 0) << qPrintable(expected.errText());
    const ToolRun stale = value({QStringLiteral("set"), hood7, QStringLiteral("UCPTsetVmax"),
                                 QStringLiteral("430"), QStringLiteral("--expect"), QStringLiteral("410")});
    EXPECT_EQ(stale.exitCode, 1);
    EXPECT_TRUE(stale.errText().contains(QStringLiteral("error 4260")) &&
                stale.errText().contains(QStringLiteral("another user changed the value; it is now 420")))
        << qPrintable(stale.errText());
    EXPECT_EQ(value({QStringLiteral("get"), hood7, QStringLiteral("UCPTsetVmax")}).outText(),
              QStringLiteral("420\n"));

    // Network variables by name as well; names that are neither fail with their name.
    const QString mode = QStringLiteral("0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(value({QStringLiteral("set"), hood7, QStringLiteral("nviMode"), mode}).exitCode, 0);
    EXPECT_EQ(value({QStringLiteral("get"), hood7, QStringLiteral("nviMode")}).outText(),
              mode + QLatin1Char('\n'));
    const ToolRun unknown = value({QStringLiteral("get"), hood7, QStringLiteral("nviNothing")});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.errText().contains(QStringLiteral("nviNothing"))) << qPrintable(unknown.errText());
}

TEST_P(DatabaseCliTest, InfoSaysWhichDatabaseIsUsed)
{
    const ToolRun info = runLns({QStringLiteral("db"), QStringLiteral("info")});
    ASSERT_EQ(info.exitCode, 0) << qPrintable(info.errText());
    EXPECT_TRUE(info.outText().contains(GetParam() == LnsTestSite::Engine::EmbeddedFile
                                            ? QStringLiteral("network database: embedded file ")
                                            : QStringLiteral("network database: PostgreSQL site server ")))
        << qPrintable(info.outText());
    EXPECT_TRUE(info.outText().contains(QStringLiteral("schema version: 2"))) << qPrintable(info.outText());
}

TEST(SiteSetupTest, SetupPointsTheMachineAtTheServerAndBackWithoutEverKeepingAPassword)
{
    TempLnsRoot root;
    TestSiteServer server;
    ASSERT_TRUE(server.isReady());
    const auto setup = [](const QString &connection) {
        return runLns({QStringLiteral("setup"), QStringLiteral("--server"), connection});
    };
    const auto setting = [] { return runLns({QStringLiteral("db"), QStringLiteral("info")}).outText(); };
    for (const QString &secret : {server.connectionString(QStringLiteral("password=secret")),
                                  QStringLiteral("postgresql://postgres:secret@localhost/site")}) {
        const ToolRun refused = setup(secret);
        EXPECT_EQ(refused.exitCode, 2) << qPrintable(secret);
        EXPECT_TRUE(refused.errText().contains(QStringLiteral("~/.pgpass"))) << qPrintable(refused.errText());
    }
    const ToolRun unreachable = setup(QStringLiteral("host=/nonexistent/socket dbname=site"));
    EXPECT_EQ(unreachable.exitCode, 1);
    EXPECT_TRUE(unreachable.errText().contains(QStringLiteral("the setting was not changed")))
        << qPrintable(unreachable.errText());
    EXPECT_TRUE(setting().contains(QStringLiteral("not set (the embedded file)"))) << qPrintable(setting());

    const ToolRun chosen = setup(server.connectionString());
    ASSERT_EQ(chosen.exitCode, 0) << qPrintable(chosen.errText());
    EXPECT_TRUE(chosen.outText().contains(QStringLiteral("network database: PostgreSQL site server")))
        << qPrintable(chosen.outText());
    EXPECT_TRUE(setting().contains(QStringLiteral("= ") + server.connectionString()))
        << qPrintable(setting());
    EXPECT_FALSE(setting().contains(QStringLiteral("secret")));

    const ToolRun back = setup(QString());
    ASSERT_EQ(back.exitCode, 0) << qPrintable(back.errText());
    EXPECT_TRUE(setting().contains(QStringLiteral("network database: embedded file")))
        << qPrintable(setting());

    // Neither a string that cannot be read nor a setting written by hand repeats a password.
    const ToolRun unreadable = setup(QStringLiteral("host='dbhost password=secret"));
    EXPECT_EQ(unreadable.exitCode, 2);
    EXPECT_FALSE(unreadable.errText().contains(QStringLiteral("secret"))) << qPrintable(unreadable.errText());
    TestSiteServer::selectServer(server.connectionString(QStringLiteral("password=secret")));
    const ToolRun info = runLns({QStringLiteral("db"), QStringLiteral("info")});
    EXPECT_EQ(info.exitCode, 0) << qPrintable(info.errText());
    EXPECT_FALSE(info.outText().contains(QStringLiteral("secret")) ||
                 info.errText().contains(QStringLiteral("secret")))
        << qPrintable(info.outText());
}
