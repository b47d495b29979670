// Registration that cannot be done, as an installer meets it: zx01 /regplugin and /deregplugin run as
// processes against a registry store or a data folder that refuses them, as a whole or in one step.
// Nothing is half written, an earlier installation keeps its record and its activation file, one line on
// standard error names the cause, and the exit code says it failed. A registration killed at any moment
// leaves the whole record or none of it, and never an activation file without the record.
#include "platform/core/LnsPaths.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/TempLnsRoot.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <sqlite3.h>

namespace {

const QString kKey = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\KELM Zephyrax01");
constexpr int kRecordSize = 10;

// The environment of an installer's run: no display, the test's LNS_ROOT and data folder.
QProcessEnvironment installer()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

QString activationFile(const QProcessEnvironment &environment)
{
    return environment.value(QStringLiteral("XDG_DATA_HOME")) +
           QStringLiteral("/dbus-1/services/ZX01.LNSPlugInAPI.service");
}

// The plug-in's record as "name=data" lines, in the store's order; empty when there is none.
QStringList record()
{
    QStringList lines;
    for (const RegistryStore::Value &value : RegistryStore().values(RegistryStore::LocalMachine, kKey))
        lines.append(value.name + QLatin1Char('=') + QString::fromUtf8(value.data));
    return lines;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs SQL on the store behind its interface's back, for faults only the file itself can hold.
void storeSql(const QString &sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(LnsPaths::registryFile()).constData(), &db), SQLITE_OK);
    char *message = nullptr;
    const int result = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    const QString reason = QString::fromUtf8(message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(result, SQLITE_OK) << qPrintable(reason);
}

// Takes out what storeSql put into the store: every trigger and the table a commit trips over.
void removeStoreFaults()
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(LnsPaths::registryFile()).constData(), &db), SQLITE_OK);
    QStringList drops{QStringLiteral("DROP TABLE IF EXISTS commit_guard")};
    sqlite3_stmt *triggers = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'trigger'", -1, &triggers, nullptr);
    while (sqlite3_step(triggers) == SQLITE_ROW)
        drops.append(
            QStringLiteral("DROP TRIGGER \"%1\"")
                .arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(triggers, 0)))));
    sqlite3_finalize(triggers);
    sqlite3_close(db);
    storeSql(drops.join(QStringLiteral("; ")));
}

class RegistrationFailureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(ToolRun::run(QStringLiteral("lns"), {QStringLiteral("setup")}).exitCode, 0);
    }

    // An earlier registration of version 0.9 with its activation file, as another installation left it.
    void olderInstallation()
    {
        const ToolRun server =
            ToolRun::runIn(installer(), QStringLiteral("zx01"), {QStringLiteral("/regserver")});
        ASSERT_EQ(server.exitCode, 0) << qPrintable(server.errText());
        ASSERT_TRUE(QFile::exists(activationFile(installer())));
        const ToolRun set = ToolRun::run(
            QStringLiteral("lns"), {QStringLiteral("reg"), QStringLiteral("set"), QStringLiteral("HKLM"),
                                    kKey, QStringLiteral("Version"), QStringLiteral("0.9")});
        ASSERT_EQ(set.exitCode, 0) << qPrintable(set.errText());
        ASSERT_EQ(ToolRun::run(QStringLiteral("lns"),
                               {QStringLiteral("reg"), QStringLiteral("set"), QStringLiteral("HKLM"), kKey,
                                QString(), QStringLiteral("ZX01.LNSPlugInAPI")})
                      .exitCode,
                  0);
    }

    TempLnsRoot root;
};

// One way the platform refuses a registration: what it arranges, and what the line on standard error
// says of it.
struct Refusal
{
    const char *name;
    std::function<void(QProcessEnvironment &, std::unique_ptr<RegistryStore> &)> arrange;
    const char *cause;
    bool refusesDeregistration; // the record's removal is refused as well
    bool corrupt = false;       // the store file is no store: it must stay byte for byte as it was
};

} // namespace

TEST_F(RegistrationFailureTest, ARefusedRegistrationWritesNothingAndSaysWhy)
{
    const QString store = LnsPaths::registryFile();
    const QList<Refusal> refusals = {
        {"store locked by another writer",
         [](QProcessEnvironment &, std::unique_ptr<RegistryStore> &holder) {
             holder = std::make_unique<RegistryStore>();
             ASSERT_TRUE(holder->begin()) << qPrintable(holder->errorText());
         },
         "is in use by another program", true},
        {"read-only store",
         [&](QProcessEnvironment &, std::unique_ptr<RegistryStore> &) {
             ASSERT_TRUE(
                 QFile::setPermissions(store, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
         },
         "is read-only", true},
        {"corrupt store",
         [&](QProcessEnvironment &, std::unique_ptr<RegistryStore> &) {
             for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
                 QFile::remove(store + suffix);
             QFile file(store);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(QByteArray(8192, 'x'));
         },
         "cannot be used", true, true},
        // Nothing can make a folder below /proc, whoever asks: the automation server's registration fails.
        {"read-only data folder",
         [](QProcessEnvironment &environment, std::unique_ptr<RegistryStore> &) {
             environment.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/proc/zx01-no-data"));
         },
         "the automation server could not be registered: cannot create the folder /proc/zx01-no-data", false},
        // One value of the record is refused, the others would go in: none of them may stay.
        {"store that refuses the Version value",
         [](QProcessEnvironment &, std::unique_ptr<RegistryStore> &) {
             for (const char *event : {"INSERT", "UPDATE"})
                 storeSql(QStringLiteral("CREATE TRIGGER refuse_version_%1 BEFORE %1 ON reg_value "
                                         "WHEN NEW.folded = 'version' "
                                         "BEGIN SELECT RAISE(ABORT, 'the Version value is refused'); END")
                              .arg(QLatin1String(event)));
         },
         "the Version value is refused", false},
        // Every write goes through and the commit fails: a deferred reference that nothing satisfies.
        {"store that refuses the commit",
         [](QProcessEnvironment &, std::unique_ptr<RegistryStore> &) {
             storeSql(QStringLiteral("CREATE TABLE commit_guard(key INTEGER REFERENCES reg_key(id) "
                                     "DEFERRABLE INITIALLY DEFERRED)"));
             for (const char *event : {"INSERT", "UPDATE"})
                 storeSql(QStringLiteral("CREATE TRIGGER break_commit_%1 AFTER %1 ON reg_value "
                                         "BEGIN INSERT INTO commit_guard VALUES (-1); END")
                              .arg(QLatin1String(event)));
         },
         "FOREIGN KEY constraint failed", false},
    };
    for (const Refusal &refusal : refusals) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(std::string(refusal.name) + (earlier ? ", over an older record" : ", first time"));
            ASSERT_TRUE(QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner));
            ToolRun::run(QStringLiteral("lns"),
                         {QStringLiteral("reg"), QStringLiteral("delete"), QStringLiteral("HKLM"), kKey});
            QFile::remove(activationFile(installer()));
            if (earlier)
                olderInstallation();
            const QStringList before = record();
            QProcessEnvironment environment = installer();
            std::unique_ptr<RegistryStore> holder;
            refusal.arrange(environment, holder);
            const bool activationBefore = QFile::exists(activationFile(environment));
            const QByteArray activationBytesBefore = fileBytes(activationFile(environment));
            // Read only when no store is open here: closing a file of the store in this process would
            // drop the locks the process holds on it.
            const QByteArray bytesBefore = refusal.corrupt ? fileBytes(store) : QByteArray();

            const ToolRun reg =
                ToolRun::runIn(environment, QStringLiteral("zx01"), {QStringLiteral("/regplugin")});
            EXPECT_EQ(reg.exitCode, 1);
            EXPECT_EQ(reg.errText().count(QLatin1Char('\n')), 1) << qPrintable(reg.errText());
            EXPECT_TRUE(reg.errText().startsWith(QStringLiteral("zx01: nothing was registered: ")))
                << qPrintable(reg.errText());
            EXPECT_TRUE(reg.errText().contains(QLatin1String(refusal.cause))) << qPrintable(reg.errText());
            EXPECT_TRUE(reg.outText().isEmpty()) << qPrintable(reg.outText());
            EXPECT_EQ(QFile::exists(activationFile(environment)), activationBefore);
            EXPECT_TRUE(fileBytes(activationFile(environment)) == activationBytesBefore);
            if (refusal.corrupt) {
                EXPECT_TRUE(fileBytes(store) == bytesBefore) << "the file was written";
            }

            if (refusal.refusesDeregistration) {
                // Not taken for a missing record: the run says what stood in its way.
                const ToolRun dereg = ToolRun::runIn(environment, QStringLiteral("zx01"),
                                                     {QStringLiteral("/deregplugin /deregmode:-1")});
                EXPECT_EQ(dereg.exitCode, 1);
                EXPECT_EQ(dereg.errText().count(QLatin1Char('\n')), 1) << qPrintable(dereg.errText());
                EXPECT_TRUE(dereg.errText().contains(QLatin1String(refusal.cause)))
                    << qPrintable(dereg.errText());
                EXPECT_TRUE(dereg.outText().startsWith(QStringLiteral(
                    "LNS Device Plug-in: Plug-in KELM Zephyrax01 could not be deregistered / ")))
                    << qPrintable(dereg.outText());
                EXPECT_FALSE(dereg.outText().contains(QStringLiteral("does not exisit")));
            }

            holder.reset();
            ASSERT_TRUE(QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner));
            if (refusal.corrupt) {
                // The corrupt file is left as it was; a fresh store takes its place for the next case.
                QFile::remove(store);
                ASSERT_EQ(ToolRun::run(QStringLiteral("lns"), {QStringLiteral("setup")}).exitCode, 0);
            } else {
                EXPECT_EQ(record(), before);
            }
            removeStoreFaults();
        }
    }
}

TEST_F(RegistrationFailureTest, ANetworkLeftAsItWasIsNamedAndTheRunFails)
{
    ASSERT_EQ(ToolRun::run(QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("demo")}).exitCode,
              0);
    // Lab2's system opens neither in engineered mode nor with its interface; Lab3 is cleaned.
    ASSERT_EQ(ToolRun::run(QStringLiteral("lns"),
                           {QStringLiteral("db"), QStringLiteral("fault"), QStringLiteral("System.Open"),
                            QStringLiteral("4203"), QStringLiteral("System busy"), QStringLiteral("--times"),
                            QStringLiteral("2")})
                  .exitCode,
              0);
    const ToolRun dereg =
        ToolRun::runIn(installer(), QStringLiteral("zx01"), {QStringLiteral("/deregplugin")});
    EXPECT_EQ(dereg.exitCode, 1);
    EXPECT_EQ(dereg.errText(),
              QStringLiteral("zx01: the plug-in's commands were not removed from the network "
                             "Lab2: its system could not be opened (System busy)\n"));
}

TEST_F(RegistrationFailureTest, AKilledRegistrationLeavesTheWholeRecordOrNone)
{
    const QProcessEnvironment environment = installer();
    // One run undisturbed gives the span over which the kills are spread.
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(ToolRun::runIn(environment, QStringLiteral("zx01"), {QStringLiteral("/regplugin")}).exitCode,
              0);
    const qint64 span = timer.elapsed();
    ASSERT_EQ(record().size(), kRecordSize);
    ASSERT_TRUE(QFile::exists(activationFile(environment)));
    const QStringList whole = record();

    constexpr int Runs = 40;
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE(run);
        ToolRun::run(QStringLiteral("lns"),
                     {QStringLiteral("reg"), QStringLiteral("delete"), QStringLiteral("HKLM"), kKey});
        QFile::remove(activationFile(environment));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(ToolRun::program(QStringLiteral("zx01")), {QStringLiteral("/regplugin")});
        ASSERT_TRUE(process.waitForStarted());
        // The kills fall evenly over a whole run, from its start to a little past its end.
        const int delay = static_cast<int>(span * run / (Runs - 4));
        // A run that ended before its kill has no process id any more; kill(0) would hit the test's own
        // process group.
        QTimer::singleShot(delay, &process, [&process] {
            if (const qint64 pid = process.processId(); pid > 0)
                ::kill(pid_t(pid), SIGKILL);
        });
        ZX_TRY_VERIFY(process.state() == QProcess::NotRunning, 60000);
        const QStringList after = record();
        if (!after.isEmpty() && after != whole)
            ADD_FAILURE() << "a record of " << after.size()
                          << " values: " << qPrintable(after.join(QLatin1Char(' ')));
        // The bus could start a plug-in that no director finds; a run of the killed registration that
        // outlived it would write the file later still.
        if (QFile::exists(activationFile(environment)) && after != whole)
            ADD_FAILURE() << "an activation file without the record";
    }
}
