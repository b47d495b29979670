#pragma once

#include "StatementCache.h"

#include <QByteArray>
#include <QString>
#include <sqlite3.h>

namespace lns {

// One prepared SQLite statement with bound parameters. Failures throw LnsError (database error), so the
// object server reports them like any other failing operation.
class SqlStatement
{
public:
    // A statement of its own, finalized at the end.
    SqlStatement(sqlite3 *db, const char *sql);
    // A statement lent by the connection's cache; at the end it is reset, its bindings cleared, and it
    // goes back to the cache.
    SqlStatement(sqlite3 *db, StatementCache &cache, const char *sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;
    SqlStatement(SqlStatement &&other) noexcept;
    SqlStatement &operator=(SqlStatement &&) = delete;

    // Parameters are numbered from 1; each call binds the next one.
    SqlStatement &bind(qint64 value);
    SqlStatement &bind(int value) { return bind(static_cast<qint64>(value)); }
    SqlStatement &bind(bool value) { return bind(static_cast<qint64>(value ? 1 : 0)); }
    SqlStatement &bind(double value);
    SqlStatement &bind(const QString &value);
    SqlStatement &bind(const QByteArray &blob);
    SqlStatement &bindNull();

    // Steps once; true while a row is available.
    bool next();
    // Runs a statement that returns no rows.
    void exec();
    void reset();

    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    bool isNull(int column) const;

private:
    [[noreturn]] void fail(int code) const;

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    bool *m_lent = nullptr;
    int m_nextParameter = 1;
};

} // namespace lns
