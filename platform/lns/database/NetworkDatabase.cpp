/*
 * Opens the network database through an engine, brings its schema up to SchemaVersion and groups
 * writes into nested Transaction scopes. The scopes share m_depth, m_rollbackOnly and
 * m_afterCommit on the database. Only the scope entered at depth 0 begins, commits or rolls back
 * on the engine. An inner scope left without commit() makes the whole transaction roll back.
 * Queued after-commit actions run only after the outermost commit succeeds.
 */
#include "NetworkDatabase.h"

#include "platform/core/LnsPaths.h"
#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/database/sqlite/SqliteEngine.h"
#include "platform/registry/RegistryStore.h"

namespace lns {

NetworkDatabase::NetworkDatabase(const QString &file) : NetworkDatabase(DatabaseLocation::file(file)) {}

NetworkDatabase::NetworkDatabase(const DatabaseLocation &location)
    : m_file(location.filePath()), m_engine(location.open())
{
    createSchema();
}

NetworkDatabase::~NetworkDatabase() = default;

sqlite3 *NetworkDatabase::handle() const
{
    const auto *sqlite = dynamic_cast<const SqliteEngine *>(m_engine.get());
    return sqlite ? sqlite->handle() : nullptr;
}

void NetworkDatabase::createSchema()
{
    // An up-to-date database is opened without a write lock, so an open never waits for a writer.
    if (m_engine->schemaVersion() == SchemaVersion)
        return;
    Transaction transaction(*this);
    execute(m_engine->schema());
    // A missing schema_version row reads as 0.
    qint64 version = counter("schema_version");
    if (version > SchemaVersion)
        throw LnsError(errors::DatabaseError,
                       QStringLiteral("The network database (%1) has schema version %2; this program knows "
                                      "versions up to %3 and leaves it alone")
                           .arg(description())
                           .arg(version)
                           .arg(SchemaVersion));
    if (version < SchemaVersion) {
        // Each upgrade step is requested by the version it starts from: from 0 the loop runs
        // upgrade(0) and upgrade(1), then stops at 2.
        for (; version < SchemaVersion; ++version) {
            const char *step = m_engine->upgrade(static_cast<int>(version));
            // Throwing here leaves the Transaction uncommitted, so its destructor also undoes the
            // steps already executed.
            if (!step)
                throw LnsError(errors::DatabaseError,
                               QStringLiteral("The network database (%1) has schema version %2, which "
                                              "cannot be brought up to date")
                                   .arg(description())
                                   .arg(version));
            execute(step);
        }
        // The new version is written only after every step has run, in the same transaction.
        prepare("UPDATE meta SET value = ? WHERE key = 'schema_version'").bind(SchemaVersion).exec();
    }
    transaction.commit();
}

void NetworkDatabase::noteOwnChange()
{
    // If the transaction rolls back, the queued increment is dropped, so a change that never
    // landed is not counted.
    afterCommit([this] { ++m_ownChanges; });
}

void NetworkDatabase::afterCommit(std::function<void()> action)
{
    // With no transaction open, the change is already committed, so the action runs at once.
    if (m_depth == 0)
        action();
    else
        m_afterCommit.push_back(std::move(action));
}

void NetworkDatabase::followInsertedIds()
{
    if (const char *sql = m_engine->idsAfterInserted())
        execute(sql);
}

qint64 NetworkDatabase::counter(const char *name) const
{
    SqlStatement statement = prepare("SELECT value FROM meta WHERE key = ?");
    statement.bind(QString::fromLatin1(name));
    return statement.next() ? statement.integer(0) : 0;
}

void NetworkDatabase::bumpCounter(const char *name)
{
    // The first bump of a key inserts 1. Later bumps add 1 to the stored value, so 3 becomes 4.
    SqlStatement statement = prepare("INSERT INTO meta(key, value) VALUES(?, 1) "
                                     "ON CONFLICT(key) DO UPDATE SET value = meta.value + 1");
    statement.bind(QString::fromLatin1(name));
    statement.exec();
}

// m_outer is fixed before the depth rises, so only the scope opened at depth 0 talks to the
// engine.
NetworkDatabase::Transaction::Transaction(NetworkDatabase &db) : m_db(db), m_outer(db.m_depth == 0)
{
    // A transaction asked for from an event while another call waits for the server: refused before it
    // counts, so the waiting call's own transaction is not marked to be undone by it.
    if (m_db.m_engine->isWaiting())
        throw DatabaseEngine::busyError();
    if (m_outer) {
        m_db.m_engine->begin();
        // This clears a rollback mark left over from an earlier transaction.
        m_db.m_rollbackOnly = false;
    }
    ++m_db.m_depth;
}

NetworkDatabase::Transaction::~Transaction()
{
    --m_db.m_depth;
    // An inner scope left uncommitted, for example by an exception, marks the outer one, so the
    // outer commit() then throws.
    if (!m_done)
        m_db.m_rollbackOnly = true;
    // Pending after-commit actions are discarded because their change is being undone.
    if (m_outer && (!m_done || m_db.m_rollbackOnly)) {
        m_db.m_afterCommit.clear();
        try {
            m_db.m_engine->rollback();
        } catch (const LnsError &) {
            // Nothing more can be done; the engine rolls back an open transaction when the connection closes.
        }
    }
}

void NetworkDatabase::Transaction::commit()
{
    if (m_outer) {
        if (m_db.m_rollbackOnly)
            throw LnsError(errors::DatabaseError,
                           QStringLiteral("Network database error: the change was undone"));
        m_db.m_engine->commit(); // on failure the destructor rolls back
    }
    // This is set only after the engine commit returns, so a throwing commit leaves m_done false
    // and the destructor rolls back.
    m_done = true;
    if (m_outer) {
        // The list is taken out before running, so actions may open transactions or queue actions
        // of their own. clear() leaves the moved-from vector surely empty.
        const std::vector<std::function<void()>> actions = std::move(m_db.m_afterCommit);
        m_db.m_afterCommit.clear();
        for (const auto &action : actions)
            action();
    }
}

QString NetworkDatabase::lonWorksFolder()
{
    const QString fromRegistry = RegistryStore().stringValue(
        RegistryStore::LocalMachine, QStringLiteral("SOFTWARE\\LonWorks"), QStringLiteral("LonWorks Path"));
    // The registry path is converted with LnsPaths::toLocal; an unset value falls back to the
    // default folder.
    return fromRegistry.isEmpty() ? LnsPaths::defaultLonWorksFolder() : LnsPaths::toLocal(fromRegistry);
}

QString NetworkDatabase::defaultFile(const QString &lonWorksFolder)
{
    return lonWorksFolder + QStringLiteral("/ObjectServer/lns.db");
}

} // namespace lns
