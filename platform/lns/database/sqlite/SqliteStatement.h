#pragma once

#include "platform/lns/database/DatabaseEngine.h"

#include <sqlite3.h>

namespace lns {

// One prepared SQLite statement. Failures throw LnsError (database error) with SQLite's message.
class SqliteStatement final : public DatabaseEngine::Statement
{
public:
    SqliteStatement(sqlite3 *db, const char *sql);
    ~SqliteStatement() override;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    void bind(int position, qint64 value) override;
    void bind(int position, double value) override;
    void bind(int position, const QString &value) override;
    void bind(int position, const QByteArray &blob) override;
    void bindNull(int position) override;
    bool step() override;
    void reset() override;
    qint64 changedRows() const override;
    qint64 integer(int column) const override;
    double real(int column) const override;
    QString text(int column) const override;
    QByteArray blob(int column) const override;
    bool isNull(int column) const override;

    // Whether the statement cache keeps it, and whether it is lent right now.
    bool kept = false;
    bool lent = false;

private:
    [[noreturn]] void fail(int code) const;
    void check(int code) const
    {
        if (code != SQLITE_OK)
            fail(code);
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace lns
