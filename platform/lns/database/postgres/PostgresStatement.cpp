/*
 * Adapts SQLite-style statement text and typed binds to libpq. numberedParameters rewrites "?"
 * markers as "$N". Each bind stores a Parameter in a 1-based vector, which the engine reads
 * through parameters(). The first step() hands the whole statement to PostgresEngine::run and
 * keeps the result; later steps only move m_row through it, and the column readers parse the
 * current row's text. reset() drops the result and every parameter, so the next step runs the
 * statement again.
 */
#include "PostgresStatement.h"

#include "PostgresEngine.h"

#include <cstdlib>
#include <libpq-fe.h>

namespace lns {

namespace {
// The type OID that PQftype reports for bytea columns; blob() decodes hex only for columns of this
// type.
constexpr Oid byteaType = 17;
}

PostgresStatement::PostgresStatement(PostgresEngine &engine, QByteArray sql)
    : m_engine(engine), m_sql(std::move(sql))
{}

PostgresStatement::~PostgresStatement()
{
    PQclear(m_result);
}

QByteArray PostgresStatement::numberedParameters(const char *sql)
{
    QByteArray out;
    int next = 1;
    // The quote character of the literal being copied, or 0 outside one; a doubled quote closes
    // and reopens it, which still copies the same characters.
    char quote = 0;
    for (const char *p = sql; *p; ++p) {
        const char c = *p;
        if (quote) {
            out += c;
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            continue;
        }
        if (c != '?') {
            out += c;
            continue;
        }
        // "?N" names its parameter; a bare "?" takes the one after the highest so far, as in SQLite.
        int number = 0;
        while (p[1] >= '0' && p[1] <= '9')
            number = number * 10 + (*++p - '0');
        // Example: "x = ?2 AND y = ?" becomes "x = $2 AND y = $3", since ?2 raised next to 3.
        if (number == 0)
            number = next;
        next = std::max(next, number + 1);
        out += '$' + QByteArray::number(number);
    }
    return out;
}

PostgresStatement::Parameter &PostgresStatement::parameter(int position)
{
    // Positions are 1-based; binding 3 first grows the vector to three and leaves positions 1 and
    // 2 NULL until they are bound.
    if (m_parameters.size() < size_t(position))
        m_parameters.resize(size_t(position));
    return m_parameters[size_t(position - 1)];
}

void PostgresStatement::bind(int position, qint64 value)
{
    parameter(position) = {QByteArray::number(value), false, false};
}

void PostgresStatement::bind(int position, double value)
{
    parameter(position) = {QByteArray::number(value, 'g', 17), false, false};
}

void PostgresStatement::bind(int position, const QString &value)
{
    parameter(position) = {value.toUtf8(), false, false};
}

void PostgresStatement::bind(int position, const QByteArray &blob)
{
    // Binary bytea is the bytes themselves; a zero-length blob stays a value, not NULL.
    Parameter &p = parameter(position);
    p = {blob, false, true};
    // A default-constructed array reports isNull, so it is swapped for an empty one that is not
    // null.
    if (p.value.isNull())
        p.value = QByteArray("", 0);
}

void PostgresStatement::bindNull(int position)
{
    parameter(position) = {QByteArray(), true, false};
}

bool PostgresStatement::step()
{
    // Only the first step runs the statement; m_row starts at -1, so the increment below lands on
    // row 0, and a result with no rows gives false at once.
    if (!m_result) {
        m_result = m_engine.run(*this);
        m_row = -1;
    }
    return ++m_row < PQntuples(m_result);
}

void PostgresStatement::reset()
{
    PQclear(m_result);
    m_result = nullptr;
    m_row = -1;
    // Parameters go too, so a reused statement never sends the previous user's values.
    m_parameters.clear();
}

qint64 PostgresStatement::changedRows() const
{
    // PQcmdTuples gives the count as text, which is empty for commands without one; atoll reads
    // that as 0.
    return m_result ? std::atoll(PQcmdTuples(m_result)) : 0;
}

const char *PostgresStatement::value(int column) const
{
    // Gives nullptr for SQL NULL, before the first step, past the last row or past the last
    // column; the readers below turn that into 0 or empty.
    if (!m_result || m_row < 0 || m_row >= PQntuples(m_result) || column >= PQnfields(m_result) ||
        PQgetisnull(m_result, m_row, column))
        return nullptr;
    return PQgetvalue(m_result, m_row, column);
}

qint64 PostgresStatement::integer(int column) const
{
    const char *v = value(column);
    if (!v)
        return 0;
    // Results come as text, so booleans arrive as "t" or "f" and read as 1 or 0.
    if (v[0] == 't' || v[0] == 'f') // a boolean
        return v[0] == 't' ? 1 : 0;
    return std::strtoll(v, nullptr, 10);
}

double PostgresStatement::real(int column) const
{
    const char *v = value(column);
    return v ? std::strtod(v, nullptr) : 0.0;
}

QString PostgresStatement::text(int column) const
{
    const char *v = value(column);
    return v ? QString::fromUtf8(v, PQgetlength(m_result, m_row, column)) : QString();
}

QByteArray PostgresStatement::blob(int column) const
{
    const char *v = value(column);
    if (!v)
        return QByteArray();
    const int length = PQgetlength(m_result, m_row, column);
    // bytea comes as "\x" and hex digits; any other type as its text.
    if (PQftype(m_result, column) == byteaType && length >= 2 && v[0] == '\\' && v[1] == 'x')
        return QByteArray::fromHex(QByteArray::fromRawData(v + 2, length - 2));
    return QByteArray(v, length);
}

bool PostgresStatement::isNull(int column) const
{
    return value(column) == nullptr;
}

} // namespace lns
