/*
 * Wraps a statement lent by the engine for one SQL text. Each bind call fills the next parameter,
 * counting from 1. The destructor gives the statement back, while a moved-from handle holds null
 * and gives nothing back.
 */
#include "SqlStatement.h"

#include "platform/lns/ObjectServerErrors.h"

namespace lns {

SqlStatement::SqlStatement(DatabaseEngine &engine, const char *sql)
    : m_engine(&engine), m_statement(engine.lend(sql))
{}

SqlStatement::SqlStatement(SqlStatement &&other) noexcept
    : m_engine(other.m_engine), m_statement(other.m_statement), m_nextParameter(other.m_nextParameter)
{
    other.m_statement = nullptr;
}

SqlStatement::~SqlStatement()
{
    if (m_statement)
        m_engine->giveBack(m_statement);
}

SqlStatement &SqlStatement::bind(qint64 value)
{
    m_statement->bind(m_nextParameter++, value);
    return *this;
}

SqlStatement &SqlStatement::bind(double value)
{
    m_statement->bind(m_nextParameter++, value);
    return *this;
}

SqlStatement &SqlStatement::bind(const QString &value)
{
    m_statement->bind(m_nextParameter++, value);
    return *this;
}

SqlStatement &SqlStatement::bind(const QByteArray &blob)
{
    m_statement->bind(m_nextParameter++, blob);
    return *this;
}

SqlStatement &SqlStatement::bindNull()
{
    m_statement->bindNull(m_nextParameter++);
    return *this;
}

qint64 SqlStatement::exec()
{
    // Steps until no row remains, so changedRows is read only after the statement has run to its
    // end.
    while (next()) {
    }
    return m_statement->changedRows();
}

qint64 SqlStatement::insert()
{
    if (!next())
        throw LnsError(errors::DatabaseError,
                       QStringLiteral("Network database error: the inserted row has no id"));
    const qint64 id = integer(0);
    // After the id is read, the rest of the statement is run to its end.
    exec();
    return id;
}

void SqlStatement::reset()
{
    m_statement->reset();
    // After reset, binding starts again at parameter 1.
    m_nextParameter = 1;
}

} // namespace lns
