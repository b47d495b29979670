#include "FaultInjector.h"

#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/database/NetworkDatabase.h"

#include <optional>

namespace lns {

namespace {
const char *const generationKey = "faults_generation";
}

FaultInjector::FaultInjector(NetworkDatabase &db)
    : m_db(db), m_signal(db.file(), "faults"), m_counter(m_signal.address())
{}

void FaultInjector::arm(const QString &operation, int number, const QString &description, int times)
{
    if (operation.trimmed().isEmpty())
        throw LnsError(errors::InvalidName, QStringLiteral("A fault needs the name of an operation"));
    if (times == 0 || times < -1)
        throw LnsError(errors::InvalidName,
                       QStringLiteral("A fault must fire at least once (times %1)").arg(times));
    NetworkDatabase::Transaction transaction(m_db);
    m_db.prepare("DELETE FROM faults WHERE operation = ?").bind(operation.trimmed()).exec();
    m_db.prepare("INSERT INTO faults(operation, number, description, remaining) VALUES(?, ?, ?, ?)")
        .bind(operation.trimmed())
        .bind(number)
        .bind(description)
        .bind(times)
        .exec();
    m_db.bumpCounter(generationKey);
    transaction.commit();
    changed();
}

void FaultInjector::clear(const QString &operation)
{
    NetworkDatabase::Transaction transaction(m_db);
    if (operation.isEmpty())
        m_db.execute("DELETE FROM faults");
    else
        m_db.prepare("DELETE FROM faults WHERE operation = ?").bind(operation.trimmed()).exec();
    m_db.bumpCounter(generationKey);
    transaction.commit();
    changed();
}

QList<FaultInjector::Fault> FaultInjector::faults() const
{
    QList<Fault> result;
    auto statement = m_db.prepare("SELECT operation, number, description, remaining FROM faults ORDER BY id");
    while (statement.next())
        result.append({statement.text(0), static_cast<int>(statement.integer(1)), statement.text(2),
                       static_cast<int>(statement.integer(3))});
    return result;
}

void FaultInjector::changed()
{
    // Committed first, so whoever sees the counter move finds the change in the table.
    m_signal.raise();
    reload();
}

void FaultInjector::refresh()
{
    if (m_signal.isShared()) {
        if (m_signal.value() != m_seen)
            reload();
        return;
    }
    // Without the shared counter: data_version moves only when another connection commits; our own
    // changes reload directly.
    const qint64 version = m_db.dataVersion();
    if (version == m_dataVersion)
        return;
    m_dataVersion = version;
    const qint64 generation = m_db.counter(generationKey);
    if (generation != m_generation)
        reload();
}

void FaultInjector::reload()
{
    // The counter is read before the table: a change in between moves it again for the next check.
    m_seen = m_signal.value();
    m_generation = m_db.counter(generationKey);
    m_dataVersion = m_db.dataVersion();
    m_cache = faults();
    m_quiet = m_signal.isShared() && m_cache.isEmpty() ? m_seen : Armed;
}

void FaultInjector::checkTable(const char *operation)
{
    refresh();
    if (m_cache.isEmpty())
        return;
    const QString name = QLatin1String(operation);
    std::optional<Fault> armed;
    for (const Fault &fault : std::as_const(m_cache)) {
        if (fault.operation.compare(name, Qt::CaseInsensitive) == 0) {
            armed = fault;
            break;
        }
    }
    if (!armed)
        return;
    if (armed->remaining > 0) {
        // Count down in the database so that the limit holds across processes.
        NetworkDatabase::Transaction transaction(m_db);
        const bool consumed =
            m_db.prepare("UPDATE faults SET remaining = remaining - 1 WHERE operation = ? AND remaining > 0")
                .bind(name)
                .exec() > 0;
        m_db.execute("DELETE FROM faults WHERE remaining = 0");
        m_db.bumpCounter(generationKey);
        transaction.commit();
        changed();
        if (!consumed)
            return;
    }
    throw LnsError(armed->number, armed->description);
}

} // namespace lns
