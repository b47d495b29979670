#pragma once

#include "platform/core/LnsPaths.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct sqlite3;

// The registry of the platform: two root keys with trees of keys below them, each key holding typed
// values, kept in one SQLite file that several processes may use at once.
//
// Key paths are separated by "\"; empty elements ("A\\B", a leading or trailing "\") are skipped, so the
// empty path is the root key itself. Key and value names compare without regard to case (Unicode case
// folding) and are kept with the case they were created with. The value with the empty name is the
// key's default value. Every write runs in its own immediate transaction with a busy timeout, so writers
// in different processes wait for each other instead of losing data; begin() and commit() put several
// writes into one transaction, kept together or not at all. A file without any write permission is
// opened read-only, for every user: it is write-protected as a read-only file is on Windows. No member
// throws: failures give false or an empty result, and errorText() says why.
class RegistryStore
{
public:
    enum Root { LocalMachine, CurrentUser };
    enum class Type { String, DWord, Binary };
    // String data: the UTF-8 bytes as stored (may hold NUL); DWord: 4 bytes little-endian.
    struct Value
    {
        QString name;
        Type type;
        QByteArray data;
    };

    explicit RegistryStore(const QString &file = LnsPaths::registryFile());
    ~RegistryStore();
    RegistryStore(const RegistryStore &) = delete;
    RegistryStore &operator=(const RegistryStore &) = delete;

    bool isOpen() const;
    // The reason of the last failure (opening, a statement, a busy or read-only store), naming the file,
    // for messages to the user.
    QString errorText() const { return m_error; }

    // Starts a transaction: the write lock is taken now (waiting up to the busy timeout), and the writes
    // until commit() are kept only if it succeeds. rollback(), a failed write's caller giving up, or the
    // end of the store without a commit drop all of them. False (with errorText) when the lock cannot
    // be had or the store is read-only.
    bool begin();
    bool commit();
    void rollback();

    bool keyExists(Root root, const QString &key) const;
    bool createKey(Root root, const QString &key); // creates missing keys along the path
    std::optional<Value> value(Root root, const QString &key, const QString &name) const;
    QString stringValue(Root root, const QString &key,
                        const QString &name) const; // empty when missing or not a string
    bool setString(Root root, const QString &key, const QString &name,
                   const QString &text); // creates the key path
    bool setDWord(Root root, const QString &key, const QString &name, quint32 number);
    bool setBinary(Root root, const QString &key, const QString &name, const QByteArray &data);
    bool deleteValue(Root root, const QString &key, const QString &name);
    bool deleteKey(Root root, const QString &key); // only a key without subkeys, like the Windows call
    QStringList subkeys(Root root,
                        const QString &key) const; // names as stored, sorted without regard to case
    QList<Value> values(Root root, const QString &key) const; // in the order they were first written

    // A store's connection is kept for the next store of the same file once the file has rested this
    // long (2 s unless a test asks otherwise); a file changed within the same tick of the file system's
    // clock could otherwise be taken for the one the connection was opened on.
    static void setRestBeforeKeeping(qint64 seconds);

    // Splits a key path into its elements ("\" separated, empty elements skipped).
    static QStringList splitPath(const QString &key);

private:
    bool exec(const char *sql) const;
    // Takes the write lock for one write or a begin(); inside a transaction there is nothing to take.
    bool startWrite(bool &ownTransaction);
    bool finishWrite(bool ownTransaction, bool ok);
    bool schemaReady() const;
    bool setValue(Root root, const QString &key, const QString &name, Type type, const QByteArray &data);
    // The id of the key at the path, 0 when it does not exist; with create, missing keys are made.
    qint64 findKey(Root root, const QStringList &path, bool create) const;
    void fail(const QString &what) const;

    // Where a connection came from, so it can be kept for the next store of the same file.
    struct FileIdentity
    {
        QString path;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 changed = -1; // ns; -1: unknown, never kept
        bool operator==(const FileIdentity &) const = default;
    };
    static FileIdentity identityOf(const QString &file);

    sqlite3 *m_db = nullptr;
    QString m_file;
    bool m_readOnly = false;
    bool m_inTransaction = false; // between begin() and commit() or rollback()
    FileIdentity m_identity;
    mutable QString m_error;
};
