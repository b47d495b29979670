// The network database's kept statements, the cost of the fault check, and the kept device interfaces.
#include "LnsTestSite.h"

#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/admin/FaultInjector.h"
#include "platform/lns/admin/InterfaceCache.h"
#include "platform/lns/database/NetworkDatabase.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lns;

namespace {

// The statements a connection holds prepared for this text.
QList<sqlite3_stmt *> preparedFor(sqlite3 *db, const char *sql)
{
    QList<sqlite3_stmt *> found;
    for (sqlite3_stmt *statement = sqlite3_next_stmt(db, nullptr); statement;
         statement = sqlite3_next_stmt(db, statement)) {
        if (qstrcmp(sqlite3_sql(statement), sql) == 0)
            found.append(statement);
    }
    return found;
}

// How many statements a connection runs while it lives.
class StatementsRun
{
public:
    explicit StatementsRun(sqlite3 *db) : m_db(db)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StatementsRun::traced, this);
    }
    ~StatementsRun() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    int count() const { return m_count; }

private:
    static int traced(unsigned, void *self, void *, void *)
    {
        ++static_cast<StatementsRun *>(self)->m_count;
        return 0;
    }
    sqlite3 *m_db;
    int m_count = 0;
};

class NetworkDatabaseTest : public ::testing::Test
{
protected:
    QString file() const { return m_dir.filePath(QStringLiteral("ObjectServer/lns.db")); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(NetworkDatabaseTest, StatementsArePreparedOnceAndLentOneUserAtATime)
{
    NetworkDatabase db(file());
    db.execute("CREATE TABLE t(v INTEGER); INSERT INTO t VALUES(1); INSERT INTO t VALUES(2);");
    const char *sql = "SELECT v FROM t ORDER BY v";
    for (int i = 0; i < 50; ++i) {
        auto statement = db.prepare(sql);
        ASSERT_TRUE(statement.next());
        EXPECT_EQ(statement.integer(0), 1);
    }
    const QList<sqlite3_stmt *> kept = preparedFor(db.handle(), sql);
    ASSERT_EQ(kept.size(), 1) << "kept prepared after use";
    EXPECT_EQ(sqlite3_stmt_status(kept.first(), SQLITE_STMTSTATUS_RUN, 0), 50)
        << "one statement ran 50 times";
    EXPECT_FALSE(sqlite3_stmt_busy(kept.first())) << "reset after use";

    // The same text while the kept statement is in use (a nested query) gets one of its own.
    auto outer = db.prepare(sql);
    ASSERT_TRUE(outer.next());
    {
        auto inner = db.prepare(sql);
        ASSERT_TRUE(inner.next());
        ASSERT_TRUE(inner.next());
        EXPECT_EQ(inner.integer(0), 2);
    }
    ASSERT_TRUE(outer.next());
    EXPECT_EQ(outer.integer(0), 2) << "the nested query did not disturb the outer one";
    EXPECT_EQ(preparedFor(db.handle(), sql).size(), 1) << "the nested one was not kept";
}

TEST_F(NetworkDatabaseTest, AKeptStatementHoldsNoOldSnapshot)
{
    NetworkDatabase db(file());
    db.execute("CREATE TABLE t(v INTEGER); INSERT INTO t VALUES(1); INSERT INTO t VALUES(2);");
    const char *sql = "SELECT max(v) FROM t";
    {
        auto statement = db.prepare(sql);
        ASSERT_TRUE(statement.next()); // left with a row pending
        EXPECT_EQ(statement.integer(0), 2);
    }
    NetworkDatabase other(file());
    other.execute("INSERT INTO t VALUES(3)");
    auto statement = db.prepare(sql);
    ASSERT_TRUE(statement.next());
    EXPECT_EQ(statement.integer(0), 3) << "another connection's commit is seen";
}

TEST_F(NetworkDatabaseTest, WithNothingArmedTheFaultCheckAsksTheDatabaseNothing)
{
    NetworkDatabase db(file());
    FaultInjector faults(db);
    faults.check("System.Open"); // the first check reads the (empty) table
    StatementsRun run(db.handle());
    for (int i = 0; i < 100; ++i)
        faults.check("System.Open");
    EXPECT_EQ(run.count(), 0);

    // Armed through another connection, as another process does: seen by the very next check.
    NetworkDatabase otherDb(file());
    FaultInjector other(otherDb);
    other.arm(QStringLiteral("System.Open"), 4242, QStringLiteral("Busy"), 1);
    EXPECT_THROW(faults.check("System.Open"), LnsError);
    faults.check("System.Open"); // it fired once
    other.clear();
    faults.check("System.Open");
    StatementsRun quiet(db.handle());
    faults.check("System.Open");
    EXPECT_EQ(quiet.count(), 0) << "quiet again once the table is empty";
}

TEST_F(NetworkDatabaseTest, WithoutTheSharedCounterFaultsAreStillSeen)
{
    // A folder where the counter's file would be: it cannot be mapped, and checks ask the database.
    ASSERT_TRUE(QDir().mkpath(file() + QStringLiteral("-faults")));
    NetworkDatabase db(file());
    FaultInjector faults(db);
    faults.check("AppDevice.Test");
    NetworkDatabase otherDb(file());
    FaultInjector other(otherDb);
    other.arm(QStringLiteral("AppDevice.Test"), 7, QStringLiteral("No answer"));
    try {
        faults.check("AppDevice.Test");
        ADD_FAILURE() << "the armed fault was not seen";
    } catch (const LnsError &e) {
        EXPECT_EQ(e.number(), 7);
    }
    other.clear();
    faults.check("AppDevice.Test");
}

TEST(InterfaceCacheTest, InterfacesAreReadOnceAndAgainWhenAnotherProcessChangesThem)
{
    LnsTestSite site;
    auto session = site.open();
    const auto device = session.device(QStringLiteral("Hood7"));
    const auto cps = device->Interface()->ConfigProperties();
    const auto nvs = device->Interface()->NetworkVariables();
    const int setVmax = 0x1000001e;
    ASSERT_EQ(cps->ItemByKey(setVmax)->Name(), QStringLiteral("UCPTsetVmax"));
    ASSERT_EQ(nvs->ItemByName(QStringLiteral("nvoV_act"))->Name(), QStringLiteral("nvoV_act"));

    // A change that does not say so is not seen: the interface is kept.
    NetworkDatabase &other = site.admin().db();
    other.execute("UPDATE template_cps SET name = 'Renamed' WHERE cp_key = 268435486");
    other.execute("UPDATE template_nvs SET name = 'nvoRenamed' WHERE name = 'nvoV_act'");
    EXPECT_EQ(cps->ItemByKey(setVmax)->Name(), QStringLiteral("UCPTsetVmax"));

    // Said through the shared counter, as an import or a removal does: seen by the next lookup.
    InterfaceCache::changed(other);
    EXPECT_EQ(cps->ItemByKey(setVmax)->Name(), QStringLiteral("Renamed"));
    EXPECT_EQ(nvs->ItemByName(QStringLiteral("nvoRenamed"))->Name(), QStringLiteral("nvoRenamed"));
    EXPECT_THROW(nvs->ItemByName(QStringLiteral("nvoV_act")), LnsError);

    // An import says so by itself.
    device->DeviceTemplate()->Import(site.lonWorks() + QStringLiteral("/ObjectServer/Import/Zx01.xif"));
    EXPECT_EQ(cps->ItemByKey(setVmax)->Name(), QStringLiteral("UCPTsetVmax"));
    EXPECT_EQ(nvs->ItemByName(QStringLiteral("nvoV_act"))->Name(), QStringLiteral("nvoV_act"));
}

TEST(InterfaceCacheTest, NothingIsAnnouncedBeforeTheChangeIsCommitted)
{
    QTemporaryDir dir;
    NetworkDatabase db(dir.filePath(QStringLiteral("lns.db")));
    SharedCounter counter(db.file(), "interfaces");
    const quint64 before = counter.value();
    {
        NetworkDatabase::Transaction transaction(db);
        InterfaceCache::changed(db);
        EXPECT_EQ(counter.value(), before) << "not before the commit";
    } // rolled back
    EXPECT_EQ(counter.value(), before) << "not for a change that was undone";
    {
        NetworkDatabase::Transaction transaction(db);
        InterfaceCache::changed(db);
        transaction.commit();
    }
    EXPECT_NE(counter.value(), before);
}
