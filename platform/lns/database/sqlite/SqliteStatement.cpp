/*
 * Wraps one sqlite3_stmt on a shared connection. Each bind and step checks SQLite's return code
 * and throws through fail with the connection's current message. The column readers rely on
 * SQLite's own type conversions for the current row.
 */
#include "SqliteStatement.h"

#include "platform/lns/ObjectServerErrors.h"

namespace lns {

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql) : m_db(db)
{
    // A length of -1 reads the text up to its terminating zero; only the first statement in it is
    // compiled.
    const int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        fail(rc);
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::bind(int position, qint64 value)
{
    check(sqlite3_bind_int64(m_stmt, position, value));
}

void SqliteStatement::bind(int position, double value)
{
    check(sqlite3_bind_double(m_stmt, position, value));
}

void SqliteStatement::bind(int position, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when
    // this returns.
    check(sqlite3_bind_text(m_stmt, position, utf8.constData(), static_cast<int>(utf8.size()),
                            SQLITE_TRANSIENT));
}

void SqliteStatement::bind(int position, const QByteArray &blob)
{
    // A zero-length blob must still be a blob, not NULL: bind an empty buffer explicitly.
    static const char empty = 0;
    // A null data pointer would bind NULL, so an empty blob points at a static byte with size 0.
    check(sqlite3_bind_blob(m_stmt, position, blob.isEmpty() ? &empty : blob.constData(),
                            static_cast<int>(blob.size()), SQLITE_TRANSIENT));
}

void SqliteStatement::bindNull(int position)
{
    check(sqlite3_bind_null(m_stmt, position));
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other code, such as a constraint failure or an expired busy wait, throws; fail never
    // returns.
    fail(rc);
}

void SqliteStatement::reset()
{
    // Reset ends the statement's read of the database, so a kept statement holds no snapshot open.
    sqlite3_reset(m_stmt);
    // Clearing sets every parameter back to NULL, so values bound by the previous user do not
    // carry over.
    sqlite3_clear_bindings(m_stmt);
}

qint64 SqliteStatement::changedRows() const
{
    // Counts the rows of the latest INSERT, UPDATE or DELETE on the whole connection, not only
    // this statement's.
    return sqlite3_changes64(m_db);
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString SqliteStatement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // The size is read after the text, so it is the size of the UTF-8 form just produced.
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? QString::fromUtf8(data, size) : QString();
}

QByteArray SqliteStatement::blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    // SQLite returns a null pointer for a zero-length blob, so an empty blob reads back as a null
    // QByteArray.
    return data ? QByteArray(data, size) : QByteArray();
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

void SqliteStatement::fail(int code) const
{
    const QString message = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
    throw LnsError(errors::DatabaseError, QStringLiteral("Network database error: %1").arg(message));
}

} // namespace lns
