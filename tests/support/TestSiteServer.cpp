/*
 * Gives each test its own PostgreSQL database on a running cluster. clusterFolder reads the
 * cluster's folder from a record file. The constructor creates a database named from the process
 * id and a counter, working through the postgres database, and the destructor drops it by force.
 * connectionString reaches the unix socket in that folder with the test's database, and select and
 * run use it to point the registry store there or to execute SQL. Every statement goes through
 * runOn, which opens and closes its own libpq connection, so no connection is held between calls;
 * the record file is read again on each call to clusterFolder.
 */
#include "TestSiteServer.h"

#include "platform/registry/RegistryStore.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>
#include <libpq-fe.h>

namespace {

// With a folder as host, libpq connects over the unix socket in that folder; folder /tmp/c and
// database zx_42_1 give host=/tmp/c user=postgres dbname=zx_42_1.
QString serverConnection(const QString &folder, const QString &database)
{
    return QStringLiteral("host=%1 user=postgres dbname=%2").arg(folder, database);
}

// Runs one statement on a database; the error text, empty on success.
QString runOn(const QString &connection, const QString &sql)
{
    // A new connection for each statement; PQfinish below runs on every path, a failed connect
    // included, since libpq returns a connection object to free even then.
    PGconn *conn = PQconnectdb(connection.toUtf8().constData());
    QString error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    } else {
        PGresult *result = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        // A command without rows and a query with rows both count as success; any other status
        // reports the server's message.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
    }
    PQfinish(conn);
    return error;
}

} // namespace

QString TestSiteServer::clusterFolder()
{
    // The record's path comes from ZX_SITE_SERVER_RECORD when it is set, otherwise from the
    // build-time default; the content is the folder, with whitespace such as a final newline
    // trimmed.
    QFile record(
        qEnvironmentVariable("ZX_SITE_SERVER_RECORD", QStringLiteral(ZX_SITE_SERVER_RECORD_DEFAULT)));
    // An empty path and an unreadable record both mean no cluster, which callers see as an empty
    // folder.
    if (record.fileName().isEmpty() || !record.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(record.readAll()).trimmed();
}

TestSiteServer::TestSiteServer()
{
    const QString folder = clusterFolder();
    // ADD_FAILURE fails the test but lets it go on; m_database stays empty, so isReady is false
    // and the destructor does nothing.
    if (folder.isEmpty()) {
        ADD_FAILURE() << "No site server for this test: there is no record of a running cluster in "
                      << qPrintable(qEnvironmentVariable("ZX_SITE_SERVER_RECORD",
                                                         QStringLiteral(ZX_SITE_SERVER_RECORD_DEFAULT)))
                      << ". Run the tests through ctest (its fixture site_server starts one), or start one "
                         "with scripts/site-server start --record FILE (and set ZX_SITE_SERVER_RECORD=FILE).";
        return;
    }
    // Static and atomic, so every instance in the process gets its own suffix, whatever thread
    // creates it; the process id keeps parallel test processes apart. With pid 4242, the third
    // instance is zx_4242_3.
    static QAtomicInteger<int> counter;
    const QString name = QStringLiteral("zx_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    // CREATE DATABASE runs on the postgres database because the new one does not exist yet; the
    // name holds only letters, digits and underscores, so it is not quoted.
    const QString error = runOn(serverConnection(folder, QStringLiteral("postgres")),
                                QStringLiteral("CREATE DATABASE %1").arg(name));
    if (!error.isEmpty()) {
        ADD_FAILURE() << "The site server in " << qPrintable(folder)
                      << " cannot make a database for the test: " << qPrintable(error);
        return;
    }
    // Set only once the database exists, so a failed creation leaves nothing to drop.
    m_database = name;
}

TestSiteServer::~TestSiteServer()
{
    if (m_database.isEmpty())
        return;
    // FORCE ends connections a test left open, which would otherwise block the drop; the error
    // text is ignored because a destructor has no test result to report. The folder is read from
    // the record again, so it must still name the same cluster.
    runOn(serverConnection(clusterFolder(), QStringLiteral("postgres")),
          QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
}

QString TestSiteServer::connectionString(const QString &extra) const
{
    const QString base = serverConnection(clusterFolder(), m_database);
    // Extra keywords follow the base ones after a space; extra "options=-cx=1" gives host=...
    // dbname=zx_4242_3 options=-cx=1.
    return extra.isEmpty() ? base : base + QLatin1Char(' ') + extra;
}

void TestSiteServer::select(const QString &extra) const
{
    selectServer(connectionString(extra));
}

void TestSiteServer::selectServer(const QString &connection)
{
    // Writes the connection string as the Site Server value under the local machine's ObjectServer
    // key, through a new RegistryStore.
    RegistryStore().setString(RegistryStore::LocalMachine, QStringLiteral("SOFTWARE\\LonWorks\\ObjectServer"),
                              QStringLiteral("Site Server"), connection);
}

bool TestSiteServer::run(const QString &sql) const
{
    const QString error = runOn(connectionString(), sql);
    // EXPECT, not ASSERT: the test goes on after a failed statement, and the caller can still
    // branch on the returned flag.
    EXPECT_TRUE(error.isEmpty()) << qPrintable(sql) << ": " << qPrintable(error);
    return error.isEmpty();
}
