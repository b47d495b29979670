#pragma once

#include "DatabaseEngine.h"

#include <QByteArray>
#include <QString>

namespace lns {

// A statement of the network database with its bound parameters, lent by the engine for the handle's
// lifetime: at the end its run ends, its bindings are cleared and it goes back. Failures throw LnsError
// (database error), so the object server reports them like any other failing operation.
class SqlStatement
{
public:
    SqlStatement(DatabaseEngine &engine, const char *sql);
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
    bool next() { return m_statement->step(); }
    // Runs a statement to its end; the rows it inserted, changed or deleted.
    qint64 exec();
    // Runs an "INSERT … RETURNING id"; the id of the inserted row.
    qint64 insert();
    void reset();

    qint64 integer(int column) const { return m_statement->integer(column); }
    double real(int column) const { return m_statement->real(column); }
    QString text(int column) const { return m_statement->text(column); }
    QByteArray blob(int column) const { return m_statement->blob(column); }
    bool isNull(int column) const { return m_statement->isNull(column); }

private:
    DatabaseEngine *m_engine;
    DatabaseEngine::Statement *m_statement;
    int m_nextParameter = 1;
};

} // namespace lns
