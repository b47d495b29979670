#pragma once

#include "platform/lns/database/DatabaseEngine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <string>
#include <unordered_map>

struct pg_conn;
struct pg_result;
class QSocketNotifier;
class QTimer;

namespace lns {

class PostgresStatement;

// The network database on a PostgreSQL site server, shared by the technicians' machines. One
// connection per process (libpq); the password, if the server wants one, comes from libpq's own
// sources (~/.pgpass, PGPASSFILE, a service file), never from us.
//
// Writers are serialised as on the embedded file: a write transaction first takes one advisory lock.
// Lock waits end after lock_timeout (10 s unless the server or the connection string sets one), and a
// lock timeout or a deadlock fails with a database error that says so. Committed changes are announced
// with NOTIFY by triggers; the connection's socket is watched on the event loop and other processes'
// announcements reach the change listener. A lost connection is reported to the connection listener
// and made again (at most once a second while it is down, never inside a transaction).
class PostgresEngine final : public DatabaseEngine
{
public:
    // Connects; throws LnsError (database error) when the server cannot be reached.
    explicit PostgresEngine(const QString &connectionString);
    ~PostgresEngine() override;
    PostgresEngine(const PostgresEngine &) = delete;
    PostgresEngine &operator=(const PostgresEngine &) = delete;

    Statement *lend(const char *sql) override;
    void giveBack(Statement *statement) noexcept override;
    void execute(const char *sql) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    const char *schema() const override;
    const char *upgrade(int fromVersion) const override;
    qint64 dataVersion() override;
    void setChangeListener(std::function<void()> listener) override;
    void setConnectionListener(std::function<void(bool connected, const QString &text)> listener) override;
    bool sharesSimulation() const override { return true; }
    bool tryLease(qint64 id) override;
    void releaseLease(qint64 id) override;
    QString description() const override;

    // Runs a statement, preparing it on this connection first when it is kept; the caller owns the
    // result. Throws LnsError.
    pg_result *run(PostgresStatement &statement);

private:
    void connect();
    void setUpSession();
    void ensureConnected();
    pg_result *checked(pg_result *result);
    [[noreturn]] void fail(pg_result *result);
    void connectionLost(const QString &reason);
    void watchSocket();
    void readSocket();
    void drainNotifications();
    // Has announceChanges run from the event loop (once, however often it is asked for meanwhile).
    void queueAnnouncement();
    void announceChanges();
    void announceConnection(bool connected, const QString &text);

    QByteArray m_connectionString;
    pg_conn *m_conn = nullptr;
    bool m_up = false;
    int m_generation = 0;
    quint64 m_nextName = 0;
    bool m_inTransaction = false;
    bool m_transactionLost = false;
    QString m_lostReason;
    QElapsedTimer m_lastAttempt;
    std::unordered_map<std::string, std::unique_ptr<PostgresStatement>> m_statements;
    QSet<qint64> m_leases;

    qint64 m_changes = 0;
    qint64 m_changesAnnounced = 0;
    bool m_announceQueued = false;
    std::function<void()> m_changeListener;
    std::function<void(bool, const QString &)> m_connectionListener;

    // Queued calls and the socket watch live on the thread that made the connection.
    QObject m_context;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_retry;
};

} // namespace lns
