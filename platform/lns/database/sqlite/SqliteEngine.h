#pragma once

#include "StatementCache.h"
#include "platform/lns/database/DatabaseEngine.h"

#include <QString>

namespace lns {

// The network database as one SQLite file shared by every process that opens it (WAL journal, busy
// timeout, immediate transactions), so the plug-in, `lns db` and `lns sim` can work on it at the same
// time. Other connections' commits are found by polling dataVersion().
class SqliteEngine final : public DatabaseEngine
{
public:
    // Opens (and creates) the database file; its folder is created. Throws LnsError on failure.
    explicit SqliteEngine(const QString &file);
    ~SqliteEngine() override;
    SqliteEngine(const SqliteEngine &) = delete;
    SqliteEngine &operator=(const SqliteEngine &) = delete;

    sqlite3 *handle() const { return m_db; }

    Statement *lend(const char *sql) override;
    void giveBack(Statement *statement) noexcept override;
    void execute(const char *sql) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    const char *schema() const override;
    const char *upgrade(int fromVersion) const override;
    // A rowid is always one more than the largest.
    const char *idsAfterInserted() const override { return nullptr; }
    // Always 0: the file is opened under its write lock, which on one machine is short.
    qint64 schemaVersion() override { return 0; }
    qint64 dataVersion() override;
    void setChangeListener(std::function<void()>) override {}
    void setConnectionListener(std::function<void(bool, const QString &)>) override {}
    // One machine: every process computes its own simulation, as it always did.
    bool sharesSimulation() const override { return false; }
    Lease tryLease(qint64) override { return Lease::Held; }
    void releaseLease(qint64) override {}
    qint64 roundTrips() const override { return 0; }
    qint64 writesSent() const override;
    QString description() const override;

private:
    void executeOne(const char *sql);

    QString m_file;
    sqlite3 *m_db = nullptr;
    StatementCache m_statements;
};

} // namespace lns
