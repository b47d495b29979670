#include "RegistryStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Value types are stored with their Windows numbers, so the file reads naturally.
constexpr int RegSz = 1;
constexpr int RegBinary = 3;
constexpr int RegDWord = 4;

int typeNumber(RegistryStore::Type type)
{
    switch (type) {
    case RegistryStore::Type::String:
        return RegSz;
    case RegistryStore::Type::DWord:
        return RegDWord;
    case RegistryStore::Type::Binary:
        break;
    }
    return RegBinary;
}

std::optional<RegistryStore::Type> typeFromNumber(int number)
{
    switch (number) {
    case RegSz:
        return RegistryStore::Type::String;
    case RegDWord:
        return RegistryStore::Type::DWord;
    case RegBinary:
        return RegistryStore::Type::Binary;
    default:
        return std::nullopt;
    }
}

// The root keys are rows with fixed ids; every other key has a parent.
qint64 rootId(RegistryStore::Root root)
{
    return root == RegistryStore::LocalMachine ? 1 : 2;
}

QByteArray folded(const QString &name)
{
    return name.toCaseFolded().toUtf8();
}

// One prepared statement, finalized when it goes out of scope.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql)
    {
        if (db && sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return m_stmt != nullptr; }
    void bind(int index, qint64 number) { sqlite3_bind_int64(m_stmt, index, number); }
    void bindText(int index, const QByteArray &utf8)
    {
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bindBlob(int index, const QByteArray &data)
    {
        if (data.isEmpty())
            sqlite3_bind_zeroblob(m_stmt, index, 0);
        else
            sqlite3_bind_blob(m_stmt, index, data.constData(), int(data.size()), SQLITE_TRANSIENT);
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE; }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    QString text(int column) const
    {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column));
    }
    QByteArray blob(int column) const
    {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        const int size = sqlite3_column_bytes(m_stmt, column);
        return bytes ? QByteArray(bytes, size) : QByteArray();
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

constexpr int BusyTimeoutMs = 5000;

const char *const Schema = R"sql(
CREATE TABLE IF NOT EXISTS reg_key (
    id     INTEGER PRIMARY KEY,
    parent INTEGER REFERENCES reg_key(id),
    name   TEXT NOT NULL,
    folded TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS reg_key_child ON reg_key(parent, folded);
CREATE TABLE IF NOT EXISTS reg_value (
    key    INTEGER NOT NULL REFERENCES reg_key(id),
    name   TEXT NOT NULL,
    folded TEXT NOT NULL,
    type   INTEGER NOT NULL,
    data   BLOB NOT NULL,
    PRIMARY KEY (key, folded)
);
INSERT OR IGNORE INTO reg_key(id, parent, name, folded) VALUES (1, NULL, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine');
INSERT OR IGNORE INTO reg_key(id, parent, name, folded) VALUES (2, NULL, 'HKEY_CURRENT_USER', 'hkey_current_user');
)sql";

constexpr int SchemaVersion = 1;
qint64 &restBeforeKeeping()
{
    static qint64 seconds = 2;
    return seconds;
}
const char *const SchemaVersionSql = "PRAGMA user_version = 1";

// Open connections kept from stores that ended, at most one per file and a few in all. Opening costs a
// dozen system calls and reading the schema, most of what a store made for one value costs (a device
// session reads "LonWorks Path" every time). A kept connection is taken again only while its path still
// names the same, unchanged file; anything else is opened afresh.
struct IdleConnection
{
    qint64 process; // a connection must not cross a fork: a child never takes its parent's
    QString path;
    quint64 device;
    quint64 inode;
    qint64 changed;
    sqlite3 *db;
};

class IdleConnections
{
public:
    static constexpr size_t Limit = 4;
    ~IdleConnections()
    {
        for (const IdleConnection &idle : m_idle)
            release(idle);
    }
    sqlite3 *take(const QString &path, quint64 device, quint64 inode, qint64 changed)
    {
        for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
            if (it->path != path || !ours(*it))
                continue;
            const IdleConnection idle = *it;
            m_idle.erase(it);
            if (idle.device == device && idle.inode == inode && idle.changed == changed)
                return idle.db;
            release(idle);
            return nullptr;
        }
        return nullptr;
    }
    void keep(const IdleConnection &connection)
    {
        for (const IdleConnection &idle : m_idle) {
            if (idle.path == connection.path && ours(idle)) {
                release(connection);
                return;
            }
        }
        if (m_idle.size() >= Limit) {
            release(m_idle.front());
            m_idle.erase(m_idle.begin());
        }
        m_idle.push_back(connection);
    }

private:
    static bool ours(const IdleConnection &idle)
    {
        return idle.process == QCoreApplication::applicationPid();
    }
    // A connection inherited through a fork is left alone: closing it could end the parent's locks.
    static void release(const IdleConnection &idle)
    {
        if (ours(idle))
            sqlite3_close(idle.db);
    }

    std::vector<IdleConnection> m_idle;
};

IdleConnections &idleConnections()
{
    static IdleConnections connections;
    return connections;
}

} // namespace

void RegistryStore::setRestBeforeKeeping(qint64 seconds)
{
    restBeforeKeeping() = seconds;
}

RegistryStore::FileIdentity RegistryStore::identityOf(const QString &file)
{
    FileIdentity identity;
    identity.path = QFileInfo(file).absoluteFilePath();
    struct stat info;
    if (::stat(QFile::encodeName(identity.path).constData(), &info) != 0)
        return identity;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    // The change time moves when the file is written (a checkpoint) or replaced: then it is opened again.
    identity.changed = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return identity;
}

RegistryStore::RegistryStore(const QString &file) : m_file(QFileInfo(file).absoluteFilePath())
{
    const FileIdentity identity = identityOf(file);
    if (identity.changed >= 0) {
        m_db = idleConnections().take(identity.path, identity.device, identity.inode, identity.changed);
        if (m_db) {
            m_identity = identity;
            m_readOnly = sqlite3_db_readonly(m_db, "main") == 1;
            return;
        }
    }
    const QFileInfo info(file);
    if (!QDir().mkpath(info.absolutePath())) {
        fail(QStringLiteral("cannot create the folder %1 of the registry store").arg(info.absolutePath()));
        return;
    }
    // A file without any write permission is write-protected, also for a user whom the system would let
    // write: it is opened for reading only.
    struct stat mode;
    m_readOnly = ::stat(QFile::encodeName(file).constData(), &mode) == 0 && (mode.st_mode & 0222) == 0;
    const int flags = m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        fail(QStringLiteral("cannot open the registry store %1").arg(m_file));
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    // WAL lets readers go on while one process writes. Should the switch fail (another process holds the
    // file), the store still works in the rollback journal mode.
    if (!m_readOnly) {
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA foreign_keys=ON");
    }
    if (schemaReady()) {
        m_error.clear();
        m_identity = identityOf(file);
        return;
    }
    const auto giveUp = [this] {
        sqlite3_close(m_db);
        m_db = nullptr;
    };
    const int readError = sqlite3_errcode(m_db) & 0xff;
    if (readError == SQLITE_NOTADB || readError == SQLITE_CORRUPT) {
        // Not a store at all; SQLite says so in its words ("file is not a database").
        fail(QStringLiteral("the registry store %1 cannot be used").arg(m_file));
        giveUp();
        return;
    }
    bool own = false;
    if (!startWrite(own)) {
        giveUp();
        return;
    }
    if (!finishWrite(own, exec(Schema) && exec(SchemaVersionSql))) {
        fail(QStringLiteral("cannot prepare the registry store %1").arg(m_file));
        giveUp();
        return;
    }
    m_error.clear();
    m_identity = identityOf(file);
}

RegistryStore::~RegistryStore()
{
    if (!m_db)
        return;
    // Writes begun but never committed are dropped.
    rollback();
    // Kept only outside a transaction and while the file is the one it was opened on (a store that
    // wrote changed the file's change time; it is closed and the next store opens it afresh).
    // A file changed in the last seconds could be replaced within the same tick of the file system's
    // clock without its change time moving: such a connection is not kept.
    const bool settled =
        m_identity.changed >= 0 &&
        QDateTime::currentSecsSinceEpoch() - m_identity.changed / 1000000000 >= restBeforeKeeping();
    if (sqlite3_get_autocommit(m_db) && settled && identityOf(m_identity.path) == m_identity) {
        idleConnections().keep({QCoreApplication::applicationPid(), m_identity.path, m_identity.device,
                                m_identity.inode, m_identity.changed, m_db});
        return;
    }
    sqlite3_close(m_db);
}

bool RegistryStore::schemaReady() const
{
    // A read only: opening an existing store takes no write lock, so readers never queue behind writers.
    Statement version(m_db, "PRAGMA user_version");
    return version.step() == SQLITE_ROW && version.integer(0) >= SchemaVersion;
}

bool RegistryStore::isOpen() const
{
    return m_db != nullptr;
}

void RegistryStore::fail(const QString &what) const
{
    m_error = what;
    if (m_db)
        m_error += QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db));
}

bool RegistryStore::exec(const char *sql) const
{
    if (!m_db)
        return false;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(QStringLiteral("a statement failed in the registry store %1").arg(m_file));
        return false;
    }
    return true;
}

bool RegistryStore::startWrite(bool &ownTransaction)
{
    ownTransaction = false;
    if (!m_db)
        return false; // the reason of the failed open stays
    if (m_inTransaction) {
        // SQLite ends a transaction by itself after some failures; what follows must not be kept alone.
        if (sqlite3_get_autocommit(m_db)) {
            m_error = QStringLiteral("the update of the registry store %1 was cancelled by an earlier "
                                     "failure")
                          .arg(m_file);
            return false;
        }
        return true;
    }
    if (m_readOnly) {
        m_error = QStringLiteral("the registry store %1 is read-only").arg(m_file);
        return false;
    }
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        switch (sqlite3_errcode(m_db) & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            m_error = QStringLiteral("the registry store %1 is in use by another program (waited %2 s)")
                          .arg(m_file)
                          .arg(BusyTimeoutMs / 1000);
            break;
        case SQLITE_READONLY:
            m_error = QStringLiteral("the registry store %1 is read-only").arg(m_file);
            break;
        default:
            fail(QStringLiteral("cannot write to the registry store %1").arg(m_file));
            break;
        }
        return false;
    }
    ownTransaction = true;
    return true;
}

bool RegistryStore::finishWrite(bool ownTransaction, bool ok)
{
    if (!ownTransaction)
        return ok;
    if (ok && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    if (ok)
        fail(QStringLiteral("cannot write to the registry store %1").arg(m_file));
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool RegistryStore::begin()
{
    if (m_inTransaction) {
        m_error = QStringLiteral("an update of the registry store %1 is already running").arg(m_file);
        return false;
    }
    bool own = false;
    if (!startWrite(own))
        return false;
    m_inTransaction = true;
    return true;
}

bool RegistryStore::commit()
{
    if (!m_inTransaction)
        return false;
    m_inTransaction = false;
    if (sqlite3_get_autocommit(m_db)) {
        m_error = QStringLiteral("the update of the registry store %1 was cancelled by an earlier failure")
                      .arg(m_file);
        return false;
    }
    return finishWrite(true, true);
}

void RegistryStore::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

QStringList RegistryStore::splitPath(const QString &key)
{
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

qint64 RegistryStore::findKey(Root root, const QStringList &path, bool create) const
{
    if (!m_db)
        return 0;
    qint64 id = rootId(root);
    for (const QString &element : path) {
        Statement find(m_db, "SELECT id FROM reg_key WHERE parent = ?1 AND folded = ?2");
        find.bind(1, id);
        find.bindText(2, folded(element));
        const int result = find.step();
        if (result == SQLITE_ROW) {
            id = find.integer(0);
            continue;
        }
        if (result != SQLITE_DONE) {
            fail(QStringLiteral("cannot look up the key %1 in the registry store %2").arg(element, m_file));
            return 0;
        }
        if (!create)
            return 0;
        Statement insert(m_db, "INSERT INTO reg_key(parent, name, folded) VALUES (?1, ?2, ?3)");
        insert.bind(1, id);
        insert.bindText(2, element.toUtf8());
        insert.bindText(3, folded(element));
        if (insert.step() != SQLITE_DONE) {
            fail(QStringLiteral("cannot create the key %1 in the registry store %2").arg(element, m_file));
            return 0;
        }
        id = sqlite3_last_insert_rowid(m_db);
    }
    return id;
}

bool RegistryStore::keyExists(Root root, const QString &key) const
{
    return findKey(root, splitPath(key), false) != 0;
}

bool RegistryStore::createKey(Root root, const QString &key)
{
    bool own = false;
    if (!startWrite(own))
        return false;
    return finishWrite(own, findKey(root, splitPath(key), true) != 0);
}

std::optional<RegistryStore::Value> RegistryStore::value(Root root, const QString &key,
                                                         const QString &name) const
{
    const qint64 id = findKey(root, splitPath(key), false);
    if (id == 0)
        return std::nullopt;
    Statement select(m_db, "SELECT name, type, data FROM reg_value WHERE key = ?1 AND folded = ?2");
    select.bind(1, id);
    select.bindText(2, folded(name));
    if (select.step() != SQLITE_ROW)
        return std::nullopt;
    const std::optional<Type> type = typeFromNumber(int(select.integer(1)));
    if (!type)
        return std::nullopt;
    return Value{select.text(0), *type, select.blob(2)};
}

QString RegistryStore::stringValue(Root root, const QString &key, const QString &name) const
{
    const std::optional<Value> found = value(root, key, name);
    if (!found || found->type != Type::String)
        return QString();
    return QString::fromUtf8(found->data);
}

bool RegistryStore::setValue(Root root, const QString &key, const QString &name, Type type,
                             const QByteArray &data)
{
    bool own = false;
    if (!startWrite(own))
        return false;
    const qint64 id = findKey(root, splitPath(key), true);
    if (id == 0)
        return finishWrite(own, false);
    // An existing value keeps its row (and so its place in the order) and the spelling of its name.
    Statement upsert(m_db,
                     "INSERT INTO reg_value(key, name, folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
                     "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.bind(1, id);
    upsert.bindText(2, name.toUtf8());
    upsert.bindText(3, folded(name));
    upsert.bind(4, typeNumber(type));
    upsert.bindBlob(5, data);
    if (upsert.step() != SQLITE_DONE) {
        fail(QStringLiteral("cannot write the value %1 in the registry store %2").arg(name, m_file));
        return finishWrite(own, false);
    }
    return finishWrite(own, true);
}

bool RegistryStore::setString(Root root, const QString &key, const QString &name, const QString &text)
{
    return setValue(root, key, name, Type::String, text.toUtf8());
}

bool RegistryStore::setDWord(Root root, const QString &key, const QString &name, quint32 number)
{
    QByteArray data(4, '\0');
    qToLittleEndian(number, data.data());
    return setValue(root, key, name, Type::DWord, data);
}

bool RegistryStore::setBinary(Root root, const QString &key, const QString &name, const QByteArray &data)
{
    return setValue(root, key, name, Type::Binary, data);
}

bool RegistryStore::deleteValue(Root root, const QString &key, const QString &name)
{
    bool own = false;
    if (!startWrite(own))
        return false;
    const qint64 id = findKey(root, splitPath(key), false);
    if (id == 0)
        return finishWrite(own, false);
    Statement remove(m_db, "DELETE FROM reg_value WHERE key = ?1 AND folded = ?2");
    remove.bind(1, id);
    remove.bindText(2, folded(name));
    return finishWrite(own, remove.step() == SQLITE_DONE && sqlite3_changes(m_db) != 0);
}

bool RegistryStore::deleteKey(Root root, const QString &key)
{
    const QStringList path = splitPath(key);
    if (path.isEmpty())
        return false; // a root key cannot be deleted
    bool own = false;
    if (!startWrite(own))
        return false;
    const qint64 id = findKey(root, path, false);
    if (id == 0)
        return finishWrite(own, false);
    Statement children(m_db, "SELECT 1 FROM reg_key WHERE parent = ?1 LIMIT 1");
    children.bind(1, id);
    if (children.step() != SQLITE_DONE)
        return finishWrite(own, false); // has subkeys (or the look-up failed)
    Statement values(m_db, "DELETE FROM reg_value WHERE key = ?1");
    values.bind(1, id);
    Statement self(m_db, "DELETE FROM reg_key WHERE id = ?1");
    self.bind(1, id);
    if (values.step() != SQLITE_DONE || self.step() != SQLITE_DONE) {
        fail(QStringLiteral("cannot delete the key %1 in the registry store %2").arg(key, m_file));
        return finishWrite(own, false);
    }
    return finishWrite(own, true);
}

QStringList RegistryStore::subkeys(Root root, const QString &key) const
{
    QStringList names;
    const qint64 id = findKey(root, splitPath(key), false);
    if (id == 0)
        return names;
    Statement select(m_db, "SELECT name FROM reg_key WHERE parent = ?1 ORDER BY folded, name");
    select.bind(1, id);
    while (select.step() == SQLITE_ROW)
        names.append(select.text(0));
    return names;
}

QList<RegistryStore::Value> RegistryStore::values(Root root, const QString &key) const
{
    QList<Value> result;
    const qint64 id = findKey(root, splitPath(key), false);
    if (id == 0)
        return result;
    Statement select(m_db, "SELECT name, type, data FROM reg_value WHERE key = ?1 ORDER BY rowid");
    select.bind(1, id);
    while (select.step() == SQLITE_ROW) {
        if (const std::optional<Type> type = typeFromNumber(int(select.integer(1))))
            result.append(Value{select.text(0), *type, select.blob(2)});
    }
    return result;
}
