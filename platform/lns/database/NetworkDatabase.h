#pragma once

#include "DatabaseEngine.h"
#include "DatabaseLocation.h"
#include "SqlStatement.h"

#include <QString>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace lns {

// The network database of the embedded object server, shared by every process that opens it, so the
// plug-in, `lns db` and `lns sim` can work on it at the same time: the embedded SQLite file of one
// machine, or the site server several machines share (DatabaseLocation). Every statement goes through
// its engine (DatabaseEngine). Opening creates the schema or brings it to the newest version. The
// schema is in docs/objectserver.md.
class NetworkDatabase
{
public:
    // The version of the schema this program writes.
    static constexpr int SchemaVersion = 2;

    // Opens (and creates) the SQLite database file; its folder is created. Throws LnsError on failure.
    explicit NetworkDatabase(const QString &file);
    // Opens the database where the location says. Throws LnsError on failure.
    explicit NetworkDatabase(const DatabaseLocation &location);
    ~NetworkDatabase();
    NetworkDatabase(const NetworkDatabase &) = delete;
    NetworkDatabase &operator=(const NetworkDatabase &) = delete;

    // The embedded file; empty on a site server.
    const QString &file() const { return m_file; }
    QString description() const { return m_engine->description(); }
    bool isServer() const { return m_file.isEmpty(); }
    // The SQLite connection, for tests that look at its statements.
    sqlite3 *handle() const;

    // A statement for this text; the engine keeps it prepared for the next user of the same text.
    SqlStatement prepare(const char *sql) const { return SqlStatement(*m_engine, sql); }
    // Statements without parameters: several separated by ";", or one (kept).
    void execute(const char *sql) const { m_engine->execute(sql); }
    void executeOne(const char *sql) const { prepare(sql).exec(); }

    // Changes whenever another connection commits; reading it costs no disk access.
    qint64 dataVersion() const { return m_engine->dataVersion(); }
    // Called when another connection's change is announced; with an engine that announces nothing,
    // never (poll dataVersion()).
    void setChangeListener(std::function<void()> listener)
    {
        m_engine->setChangeListener(std::move(listener));
    }
    // Called when the connection to the site server is lost and when it is made again.
    void setConnectionListener(std::function<void(bool connected, const QString &text)> listener)
    {
        m_engine->setConnectionListener(std::move(listener));
    }
    // Called when a call starts and ends waiting for the site server with events running.
    void setWaitListener(std::function<void(bool waiting)> listener)
    {
        m_engine->setWaitListener(std::move(listener));
    }
    // This connection's own changes that its own readers must see (dataVersion() counts only the
    // others'); noteOwnChange() raises it once the change being made is committed.
    qint64 ownChanges() const { return m_ownChanges; }
    void noteOwnChange();

    // Statements that waited for a server's answer (DatabaseEngine::roundTrips); 0 on the embedded file.
    qint64 roundTrips() const { return m_engine->roundTrips(); }
    // Raised by every statement of this connection that may have changed data (DatabaseEngine).
    qint64 writesSent() const { return m_engine->writesSent(); }

    // The simulation leases of the engine (DatabaseEngine).
    bool sharesSimulation() const { return m_engine->sharesSimulation(); }
    DatabaseEngine::Lease tryLease(qint64 id) { return m_engine->tryLease(id); }
    void releaseLease(qint64 id) { m_engine->releaseLease(id); }

    // Runs the action once the change being made is committed: at once outside a transaction, else when
    // the outermost transaction commits (not at all when it rolls back).
    void afterCommit(std::function<void()> action);

    // After rows were inserted with ids of their own: ids handed out later come after theirs.
    void followInsertedIds();

    // A counter in the meta table, raised by bumpCounter inside the caller's transaction.
    qint64 counter(const char *name) const;
    void bumpCounter(const char *name);

    // Scoped write transaction. Nested scopes join the outermost one; leaving the outermost scope
    // without commit() rolls everything back, so nothing is half-written.
    class Transaction
    {
    public:
        explicit Transaction(NetworkDatabase &db);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();

    private:
        NetworkDatabase &m_db;
        bool m_outer;
        bool m_done = false;
    };

    // The LonWorks folder whose ObjectServer/lns.db is the default database: the "LonWorks Path"
    // registry value, or the default folder when the value is not set.
    static QString lonWorksFolder();
    static QString defaultFile(const QString &lonWorksFolder);

private:
    void createSchema();

    QString m_file;
    std::unique_ptr<DatabaseEngine> m_engine;
    qint64 m_ownChanges = 0;
    int m_depth = 0;
    bool m_rollbackOnly = false;
    std::vector<std::function<void()>> m_afterCommit;
};

} // namespace lns
