#include "RowSet.h"

#include "ObjectServerErrors.h"

namespace lns {

RowSet::RowSet(ServerCorePtr core, Gate gate, Table table, QList<qint64> scopeValues)
    : m_core(std::move(core)), m_gate(gate), m_table(table), m_scopeValues(std::move(scopeValues))
{}

int RowSet::count() const
{
    SqlStatement statement = select("COUNT(*)", nullptr, "");
    return statement.next() ? static_cast<int>(statement.integer(0)) : 0;
}

qint64 RowSet::idAt(int index) const
{
    if (index >= 1) {
        const QByteArray tail = QByteArrayLiteral("ORDER BY ") + m_table.order + " LIMIT 1 OFFSET ?";
        SqlStatement statement = select("id", nullptr, tail.constData());
        statement.bind(index - 1);
        if (statement.next())
            return statement.integer(0);
    }
    throw LnsError(errors::IndexOutOfRange, QStringLiteral("%1: index %2 is outside 1..%3")
                                                .arg(QLatin1String(m_table.collection))
                                                .arg(index)
                                                .arg(count()));
}

SqlStatement RowSet::lookup(const char *columns, const char *column) const
{
    const QByteArray condition = QByteArray(column) + " = ?";
    const QByteArray tail = QByteArrayLiteral("ORDER BY ") + m_table.order + " LIMIT 1";
    return select(columns, condition.constData(), tail.constData());
}

SqlStatement RowSet::select(const char *what, const char *condition, const char *tail) const
{
    QByteArray sql = QByteArrayLiteral("SELECT ") + what + " FROM " + m_table.table;
    if (m_table.scope || condition)
        sql += " WHERE ";
    if (m_table.scope)
        sql += QByteArrayLiteral("(") + m_table.scope + ')';
    if (m_table.scope && condition)
        sql += " AND ";
    if (condition)
        sql += condition;
    sql += ' ';
    sql += tail;
    SqlStatement statement = m_core->db().prepare(sql.constData());
    for (qint64 value : m_scopeValues)
        statement.bind(value);
    return statement;
}

} // namespace lns
