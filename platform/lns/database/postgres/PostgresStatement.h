#pragma once

#include "platform/lns/database/DatabaseEngine.h"

#include <QByteArray>
#include <vector>

struct pg_result;

namespace lns {

class PostgresEngine;

// One statement on the site server. The text keeps the "?" parameters of the object server; the
// server sees them as $1, $2, ... Parameters go out as text, blobs as binary bytea; the whole result
// comes back on the first step (as text) and later steps walk its rows.
class PostgresStatement final : public DatabaseEngine::Statement
{
public:
    PostgresStatement(PostgresEngine &engine, QByteArray sql);
    ~PostgresStatement() override;
    PostgresStatement(const PostgresStatement &) = delete;
    PostgresStatement &operator=(const PostgresStatement &) = delete;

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

    // "?" and "?N" parameters as PostgreSQL's "$N"; quoted text is left alone.
    static QByteArray numberedParameters(const char *sql);

    const QByteArray &sql() const { return m_sql; }
    // The name it is prepared under on the current connection (empty: not prepared there).
    QByteArray preparedName;
    int preparedGeneration = -1;
    // Whether the engine keeps it for the next user of the same text, and whether it is lent now.
    bool kept = false;
    bool lent = false;

    // What the engine sends: one entry per parameter.
    struct Parameter
    {
        QByteArray value;
        bool null = true;
        bool binary = false;
    };
    const std::vector<Parameter> &parameters() const { return m_parameters; }

private:
    Parameter &parameter(int position);
    const char *value(int column) const;

    PostgresEngine &m_engine;
    QByteArray m_sql;
    std::vector<Parameter> m_parameters;
    pg_result *m_result = nullptr;
    int m_row = -1;
};

} // namespace lns
