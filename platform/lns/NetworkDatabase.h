#pragma once

#include "DatabaseEngine.h"
#include "SqlStatement.h"

#include <QString>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace lns {

// The network database of the embedded object server, shared by every process that opens it, so the
// plug-in, `lns db` and `lns sim` can work on it at the same time. Every statement goes through its
// engine (DatabaseEngine). The schema is in docs/objectserver.md.
class NetworkDatabase
{
public:
    // Opens (and creates) the SQLite database file; its folder is created. Throws LnsError on failure.
    explicit NetworkDatabase(const QString &file);
    ~NetworkDatabase();
    NetworkDatabase(const NetworkDatabase &) = delete;
    NetworkDatabase &operator=(const NetworkDatabase &) = delete;

    const QString &file() const { return m_file; }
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

    // Runs the action once the change being made is committed: at once outside a transaction, else when
    // the outermost transaction commits (not at all when it rolls back).
    void afterCommit(std::function<void()> action);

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
    int m_depth = 0;
    bool m_rollbackOnly = false;
    std::vector<std::function<void()>> m_afterCommit;
};

} // namespace lns
