#include "RowSet.h"

#include "ObjectServerErrors.h"

#include <array>
#include <map>

namespace lns {

RowSet::RowSet(ServerCorePtr core, Gate gate, Table table, QList<qint64> scopeValues)
    : m_core(std::move(core)), m_gate(gate), m_table(table), m_scopeValues(std::move(scopeValues))
{}

int RowSet::count() const
{
    SqlStatement statement = select(Count, "COUNT(*)", nullptr);
    return statement.next() ? static_cast<int>(statement.integer(0)) : 0;
}

qint64 RowSet::idAt(int index) const
{
    if (index >= 1) {
        SqlStatement statement = select(Position, "id", nullptr);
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
    return select(Lookup, columns, column);
}

const QByteArray &RowSet::sql(Query query, const char *what, const char *column) const
{
    // The texts are made of the fixed strings of the collections, so their addresses name them: each
    // text is put together once per process.
    using Key = std::array<const void *, 6>;
    static std::map<Key, QByteArray> texts;
    const Key key{m_table.table, m_table.scope, m_table.order,
                  what,          column,        reinterpret_cast<const void *>(query)};
    auto it = texts.find(key);
    if (it != texts.end())
        return it->second;
    QByteArray text = QByteArrayLiteral("SELECT ") + what + " FROM " + m_table.table;
    QByteArray condition;
    if (m_table.scope)
        condition = QByteArrayLiteral("(") + m_table.scope + ')';
    if (column)
        condition += (condition.isEmpty() ? "" : " AND ") + QByteArray(column) + " = ?";
    if (!condition.isEmpty())
        text += " WHERE " + condition;
    if (query == Position)
        text += QByteArrayLiteral(" ORDER BY ") + m_table.order + " LIMIT 1 OFFSET ?";
    else if (query == Lookup)
        text += QByteArrayLiteral(" ORDER BY ") + m_table.order + " LIMIT 1";
    return texts.emplace(key, text).first->second;
}

SqlStatement RowSet::select(Query query, const char *what, const char *column) const
{
    SqlStatement statement = m_core->db().prepare(sql(query, what, column).constData());
    for (qint64 value : m_scopeValues)
        statement.bind(value);
    return statement;
}

} // namespace lns
