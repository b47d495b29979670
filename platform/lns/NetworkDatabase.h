#pragma once

#include "SqlStatement.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace lns {

// The network database of the embedded object server: one SQLite file shared by every process that
// opens it (WAL journal, busy timeout, immediate transactions), so the plug-in, `lns db` and `lns sim`
// can work on it at the same time. The schema is in docs/objectserver.md.
class NetworkDatabase
{
public:
    // Opens (and creates) the database file; its folder is created. Throws LnsError on failure.
    explicit NetworkDatabase(const QString &file);
    ~NetworkDatabase();
    NetworkDatabase(const NetworkDatabase &) = delete;
    NetworkDatabase &operator=(const NetworkDatabase &) = delete;

    const QString &file() const { return m_file; }
    sqlite3 *handle() const { return m_db; }

    // A statement for this text; the connection keeps it prepared for the next user of the same text.
    SqlStatement prepare(const char *sql) const { return SqlStatement(m_db, *m_statements, sql); }
    // Statements without parameters: several separated by ";" (run by sqlite3_exec), or one (kept).
    void execute(const char *sql) const;
    void executeOne(const char *sql) const { prepare(sql).exec(); }

    // Changes whenever another connection commits; reading it costs no disk access.
    qint64 dataVersion() const;

    // Runs the action once the change being made is committed: at once outside a transaction, else when
    // the outermost transaction commits (not at all when it rolls back).
    void afterCommit(std::function<void()> action);

    // A counter in the meta table, raised by bumpCounter inside the caller's transaction.
    qint64 counter(const char *name) const;
    void bumpCounter(const char *name);

    // Scoped write transaction (BEGIN IMMEDIATE). Nested scopes join the outermost one; leaving the
    // outermost scope without commit() rolls everything back, so nothing is half-written.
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
    sqlite3 *m_db = nullptr;
    std::unique_ptr<StatementCache> m_statements;
    int m_depth = 0;
    bool m_rollbackOnly = false;
    std::vector<std::function<void()>> m_afterCommit;
};

} // namespace lns
