#include "SqliteEngine.h"

#include "SqliteStatement.h"
#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/database/SqlStatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lns {

namespace {

// Every table of the network database at the newest schema version. Names that LNS compares without
// regard to case carry NOCASE. Rows people edit carry row_version, raised by every write of them.
const char *const schemaSql = R"SQL(
CREATE TABLE IF NOT EXISTS meta(
    key TEXT PRIMARY KEY,
    value INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS network_interfaces(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS networks(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS systems(
    id INTEGER PRIMARY KEY,
    network_id INTEGER NOT NULL UNIQUE REFERENCES networks(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    domain TEXT NOT NULL,
    network_mode INTEGER NOT NULL DEFAULT 0,
    folder_path TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS subsystems(
    id INTEGER PRIMARY KEY,
    system_id INTEGER NOT NULL REFERENCES systems(id) ON DELETE CASCADE,
    name TEXT NOT NULL COLLATE NOCASE,
    UNIQUE(system_id, name));
CREATE TABLE IF NOT EXISTS templates(
    id INTEGER PRIMARY KEY,
    system_id INTEGER NOT NULL REFERENCES systems(id) ON DELETE CASCADE,
    name TEXT NOT NULL COLLATE NOCASE,
    program_id TEXT NOT NULL DEFAULT '',
    xif_path TEXT NOT NULL DEFAULT '',
    row_version INTEGER NOT NULL DEFAULT 1,
    UNIQUE(system_id, name));
CREATE TABLE IF NOT EXISTS template_nvs(
    template_id INTEGER NOT NULL REFERENCES templates(id) ON DELETE CASCADE,
    nv_index INTEGER NOT NULL,
    name TEXT NOT NULL,
    type_name TEXT NOT NULL,
    direction INTEGER NOT NULL,
    block_index INTEGER NOT NULL,
    size INTEGER NOT NULL,
    self_doc TEXT NOT NULL DEFAULT '',
    PRIMARY KEY(template_id, nv_index));
CREATE TABLE IF NOT EXISTS template_cps(
    template_id INTEGER NOT NULL REFERENCES templates(id) ON DELETE CASCADE,
    cp_key INTEGER NOT NULL,
    name TEXT NOT NULL,
    type_name TEXT NOT NULL,
    size INTEGER NOT NULL,
    default_raw BLOB NOT NULL,
    row_version INTEGER NOT NULL DEFAULT 1,
    PRIMARY KEY(template_id, cp_key));
CREATE TABLE IF NOT EXISTS lonmark_objects(
    id INTEGER PRIMARY KEY,
    template_id INTEGER NOT NULL REFERENCES templates(id) ON DELETE CASCADE,
    block_index INTEGER NOT NULL,
    name TEXT NOT NULL COLLATE NOCASE,
    profile_key INTEGER NOT NULL,
    mode INTEGER NOT NULL DEFAULT 0,
    row_version INTEGER NOT NULL DEFAULT 1,
    UNIQUE(template_id, block_index));
CREATE TABLE IF NOT EXISTS devices(
    id INTEGER PRIMARY KEY,
    subsystem_id INTEGER NOT NULL REFERENCES subsystems(id) ON DELETE CASCADE,
    name TEXT NOT NULL COLLATE NOCASE,
    program_id TEXT NOT NULL,
    neuron_id TEXT NOT NULL DEFAULT '',
    app_image_path TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    self_documentation TEXT NOT NULL DEFAULT '',
    subnet_id INTEGER NOT NULL DEFAULT 0,
    node_id INTEGER NOT NULL DEFAULT 0,
    state INTEGER NOT NULL DEFAULT 2,
    channel TEXT NOT NULL DEFAULT 'Channel 1',
    template_id INTEGER REFERENCES templates(id) ON DELETE RESTRICT,
    commission_status INTEGER NOT NULL DEFAULT 0,
    test_answers INTEGER NOT NULL DEFAULT 1,
    row_version INTEGER NOT NULL DEFAULT 1,
    UNIQUE(subsystem_id, name));
CREATE TABLE IF NOT EXISTS datapoint_values(
    device_id INTEGER NOT NULL REFERENCES devices(id) ON DELETE CASCADE,
    kind INTEGER NOT NULL,
    key INTEGER NOT NULL,
    raw BLOB NOT NULL,
    row_version INTEGER NOT NULL DEFAULT 1,
    PRIMARY KEY(device_id, kind, key));
CREATE TABLE IF NOT EXISTS component_apps(
    id INTEGER PRIMARY KEY,
    owner_kind INTEGER NOT NULL,
    owner_id INTEGER NOT NULL,
    name TEXT NOT NULL COLLATE NOCASE,
    program_identifier TEXT NOT NULL,
    object_class_id INTEGER NOT NULL,
    command_id INTEGER NOT NULL DEFAULT 0,
    description TEXT NOT NULL DEFAULT '',
    default_action INTEGER NOT NULL DEFAULT 0,
    version TEXT NOT NULL DEFAULT '',
    manufacturer_id TEXT NOT NULL DEFAULT '',
    row_version INTEGER NOT NULL DEFAULT 1);
CREATE INDEX IF NOT EXISTS component_apps_owner ON component_apps(owner_kind, owner_id);
CREATE TABLE IF NOT EXISTS sim_inputs(
    device_id INTEGER PRIMARY KEY REFERENCES devices(id) ON DELETE CASCADE,
    sash INTEGER NOT NULL DEFAULT 0,
    motion INTEGER NOT NULL DEFAULT 1,
    di1 INTEGER NOT NULL DEFAULT 0,
    di2 INTEGER NOT NULL DEFAULT 0,
    pressure_switch INTEGER NOT NULL DEFAULT 0,
    vmax_pressed_at INTEGER NOT NULL DEFAULT 0,
    fault_auto_zero INTEGER NOT NULL DEFAULT 0,
    fault_mdt INTEGER NOT NULL DEFAULT 0,
    fault_velocity_sensor INTEGER NOT NULL DEFAULT 0,
    fault_reference_switch INTEGER NOT NULL DEFAULT 0,
    row_version INTEGER NOT NULL DEFAULT 1);
CREATE TABLE IF NOT EXISTS faults(
    id INTEGER PRIMARY KEY,
    operation TEXT NOT NULL COLLATE NOCASE,
    number INTEGER NOT NULL,
    description TEXT NOT NULL,
    remaining INTEGER NOT NULL DEFAULT -1);
CREATE TABLE IF NOT EXISTS lonip_channels(
    network_id INTEGER PRIMARY KEY REFERENCES networks(id) ON DELETE CASCADE,
    address TEXT NOT NULL,
    device_prefix TEXT NOT NULL,
    subnet INTEGER NOT NULL,
    node INTEGER NOT NULL,
    budget REAL NOT NULL,
    timeout_ms INTEGER NOT NULL,
    retries INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS lonip_addresses(
    device_id INTEGER PRIMARY KEY REFERENCES devices(id) ON DELETE CASCADE,
    address TEXT NOT NULL,
    port INTEGER NOT NULL,
    UNIQUE(address, port));
CREATE TABLE IF NOT EXISTS lonip_tool_nodes(
    network_id INTEGER NOT NULL REFERENCES networks(id) ON DELETE CASCADE,
    node INTEGER NOT NULL,
    numbers TEXT,
    released_at INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY(network_id, node));
INSERT OR IGNORE INTO meta(key, value) VALUES('schema_version', 2);
INSERT OR IGNORE INTO meta(key, value) VALUES('faults_generation', 0);
)SQL";

// Version 1 had no row versions.
const char *const upgradeFrom1 = R"SQL(
ALTER TABLE templates ADD COLUMN row_version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE template_cps ADD COLUMN row_version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE lonmark_objects ADD COLUMN row_version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE devices ADD COLUMN row_version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE datapoint_values ADD COLUMN row_version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE component_apps ADD COLUMN row_version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE sim_inputs ADD COLUMN row_version INTEGER NOT NULL DEFAULT 1;
)SQL";

// Never returns; each open failure becomes an LnsError of kind DatabaseError that names the file.
[[noreturn]] void failOpen(const QString &file, const QString &reason)
{
    throw LnsError(errors::DatabaseError,
                   QStringLiteral("Cannot open the network database %1: %2").arg(file, reason));
}

sqlite3 *openFile(const QString &file)
{
    const QFileInfo info(file);
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be made
    // fails here.
    if (!QDir().mkpath(info.absolutePath()))
        failOpen(file, QStringLiteral("the folder cannot be created"));
    sqlite3 *db = nullptr;
    // FULLMUTEX serializes use of this connection across threads; CREATE makes the file when it is
    // absent.
    const int rc =
        sqlite3_open_v2(QFile::encodeName(file).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can return a handle even when opening fails; its message is more specific than
        // the one for the bare code, and the handle must still be closed.
        const QString reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        failOpen(file, reason);
    }
    return db;
}

} // namespace

// m_db is declared before m_statements, so the handle exists before the cache that prepares
// statements on it.
SqliteEngine::SqliteEngine(const QString &file) : m_file(file), m_db(openFile(file)), m_statements(m_db)
{
    // A constructor that throws runs no destructor, so the cache is emptied and the handle closed
    // here before rethrowing.
    try {
        // Writers in other processes wait instead of failing at once.
        sqlite3_busy_timeout(m_db, 10000);
        // WAL lets readers in other processes carry on while one connection writes.
        execute("PRAGMA journal_mode=WAL");
        execute("PRAGMA synchronous=NORMAL");
        // SQLite leaves foreign keys off unless each connection turns them on; without this, the
        // schema's ON DELETE CASCADE and RESTRICT clauses would do nothing.
        execute("PRAGMA foreign_keys=ON");
    } catch (...) {
        m_statements.clear();
        sqlite3_close(m_db);
        throw;
    }
}

SqliteEngine::~SqliteEngine()
{
    // A connection with statements left open does not close.
    m_statements.clear();
    sqlite3_close(m_db);
}

DatabaseEngine::Statement *SqliteEngine::lend(const char *sql)
{
    // The statement stays lent until giveBack; a nested request for the same text gets a separate
    // statement.
    return m_statements.lend(sql);
}

void SqliteEngine::giveBack(Statement *statement) noexcept
{
    // The cast holds because every statement this engine lends comes from its own StatementCache.
    m_statements.giveBack(static_cast<SqliteStatement *>(statement));
}

void SqliteEngine::execute(const char *sql)
{
    char *message = nullptr;
    // sqlite3_exec runs each statement of the text in turn, so multi-statement scripts can go
    // through here.
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // The message SQLite allocated is freed before throwing; when there is none, the text for
        // the bare code is used.
        const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        throw LnsError(errors::DatabaseError, QStringLiteral("Network database error: %1").arg(text));
    }
}

void SqliteEngine::executeOne(const char *sql)
{
    SqlStatement(*this, sql).exec();
}

void SqliteEngine::begin()
{
    // IMMEDIATE takes the write lock at the start, so a transaction waits out the busy timeout
    // here instead of failing later at its first write.
    executeOne("BEGIN IMMEDIATE");
}

void SqliteEngine::commit()
{
    executeOne("COMMIT");
}

void SqliteEngine::rollback()
{
    executeOne("ROLLBACK");
}

const char *SqliteEngine::schema() const
{
    // The same text creates a new file and, through IF NOT EXISTS and INSERT OR IGNORE, leaves the
    // tables and meta rows of an existing one as they are.
    return schemaSql;
}

const char *SqliteEngine::upgrade(int fromVersion) const
{
    // The schema creates version 2; version 1 is the only older one with a script, and any other
    // number gives nullptr.
    return fromVersion == 1 ? upgradeFrom1 : nullptr;
}

QString SqliteEngine::description() const
{
    return QStringLiteral("embedded file %1").arg(m_file);
}

qint64 SqliteEngine::dataVersion()
{
    // data_version changes when another connection commits to the file, so comparing values
    // between polls tells whether to reread; no row gives 0.
    SqlStatement statement(*this, "PRAGMA data_version");
    return statement.next() ? statement.integer(0) : 0;
}

qint64 SqliteEngine::writesSent() const
{
    // Rows this connection inserted, changed or deleted, triggers' included.
    return sqlite3_total_changes64(m_db);
}

} // namespace lns
