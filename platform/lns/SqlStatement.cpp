#include "SqlStatement.h"

#include "ObjectServerErrors.h"

namespace lns {

SqlStatement::SqlStatement(sqlite3 *db, const char *sql) : m_db(db)
{
    const int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

SqlStatement::SqlStatement(sqlite3 *db, StatementCache &cache, const char *sql) : m_db(db)
{
    const StatementCache::Lease lease = cache.lend(sql);
    m_stmt = lease.statement;
    m_lent = lease.lent;
    if (lease.status != SQLITE_OK)
        fail(lease.status);
}

SqlStatement::SqlStatement(SqlStatement &&other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_lent(other.m_lent), m_nextParameter(other.m_nextParameter)
{
    other.m_stmt = nullptr;
    other.m_lent = nullptr;
}

SqlStatement::~SqlStatement()
{
    if (m_lent) {
        // Reset ends the statement's read of the database, so a kept statement holds no snapshot open.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        *m_lent = false;
    } else {
        sqlite3_finalize(m_stmt);
    }
}

SqlStatement &SqlStatement::bind(qint64 value)
{
    const int rc = sqlite3_bind_int64(m_stmt, m_nextParameter++, value);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

SqlStatement &SqlStatement::bind(double value)
{
    const int rc = sqlite3_bind_double(m_stmt, m_nextParameter++, value);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

SqlStatement &SqlStatement::bind(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    const int rc = sqlite3_bind_text(m_stmt, m_nextParameter++, utf8.constData(),
                                     static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

SqlStatement &SqlStatement::bind(const QByteArray &blob)
{
    // A zero-length blob must still be a blob, not NULL: bind an empty buffer explicitly.
    static const char empty = 0;
    const int rc = sqlite3_bind_blob(m_stmt, m_nextParameter++, blob.isEmpty() ? &empty : blob.constData(),
                                     static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

SqlStatement &SqlStatement::bindNull()
{
    const int rc = sqlite3_bind_null(m_stmt, m_nextParameter++);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

bool SqlStatement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(rc);
}

void SqlStatement::exec()
{
    while (next()) {
    }
}

void SqlStatement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_nextParameter = 1;
}

qint64 SqlStatement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqlStatement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString SqlStatement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? QString::fromUtf8(data, size) : QString();
}

QByteArray SqlStatement::blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? QByteArray(data, size) : QByteArray();
}

bool SqlStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

void SqlStatement::fail(int code) const
{
    const QString message = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
    throw LnsError(errors::DatabaseError, QStringLiteral("Network database error: %1").arg(message));
}

} // namespace lns
