#pragma once

#include "EmbeddedSupport.h"

#include <QByteArray>
#include <QList>

namespace lns {

// The rows of one table that form a collection of the object server: those of one owner (a fixed
// scope condition), counted from 1 in a fixed order. What the collections share: counting, the row at
// a position and the row with a key, with their errors. Table, condition and column names are fixed
// strings of the collections; every value is a bound parameter.
class RowSet
{
public:
    struct Table
    {
        const char *collection;      // its name in operations and errors ("Subsystems")
        const char *table;           // "subsystems"
        const char *scope = nullptr; // "system_id = ?", one ? a scope value; null: every row
        const char *order = "id";    // what the 1-based positions follow
    };

    RowSet(ServerCorePtr core, Gate gate, Table table, QList<qint64> scopeValues = {});

    const ServerCorePtr &core() const { return m_core; }
    const Table &table() const { return m_table; }
    // What must be open, then the fault table of the operation.
    void enter(const char *operation) const { m_gate.enter(*m_core, operation); }

    int count() const;
    // The id at a 1-based position; outside 1..count fails with IndexOutOfRange.
    qint64 idAt(int index) const;

    // "SELECT columns" of the first row (in order) whose column holds the key, ready to read. None
    // fails with NotFound; missing is the message, %1 the key.
    template <typename Key>
    SqlStatement find(const char *columns, const char *column, const Key &key, const char *missing) const
    {
        SqlStatement statement = lookup(columns, column);
        statement.bind(key);
        if (!statement.next())
            notFound(QString(QLatin1String(missing)).arg(shownKey(key)));
        return statement;
    }
    qint64 idNamed(const QString &name, const char *missing) const
    {
        return find("id", "name", name, missing).integer(0);
    }
    // A key as an error text repeats it: a name cut to a bounded length, a number as it is.
    static QString shownKey(const QString &key) { return LnsError::nameInText(key); }
    template <typename Key> static Key shownKey(const Key &key) { return key; }
    // The statement of find with the key still to bind, for a caller that words its own error.
    SqlStatement lookup(const char *columns, const char *column) const;

private:
    enum Query { Count, Position, Lookup };
    // "SELECT what FROM table WHERE scope [AND column = ?] [ORDER BY order LIMIT 1 [OFFSET ?]]".
    const QByteArray &sql(Query query, const char *what, const char *column) const;
    // That statement with the scope values bound.
    SqlStatement select(Query query, const char *what, const char *column) const;

    ServerCorePtr m_core;
    Gate m_gate;
    Table m_table;
    QList<qint64> m_scopeValues;
};

} // namespace lns
