#pragma once

#include "platform/lns/database/DatabaseEngine.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <unordered_map>

struct pg_conn;
struct pg_result;
class QEventLoop;
class QSocketNotifier;
class QTimer;

namespace lns {

class PostgresStatement;

// The network database on a PostgreSQL site server, shared by the technicians' machines. One
// connection per process (libpq); the password, if the server wants one, comes from libpq's own
// sources (~/.pgpass, PGPASSFILE, a service file), never from us.
//
// Writers do not wait for each other unless they change the same rows: a value write is checked
// against the row's version and locks only its row; only creating or upgrading the schema takes a
// site-wide (advisory) lock. Every wait is bounded: lock waits by lock_timeout (10 s), statements by
// statement_timeout (15 s), a transaction its client left idle by idle_in_transaction_session_timeout
// (5 s), each unless the server or the connection string sets one; the TCP link by keepalives and
// tcp_user_timeout on both ends; and an answer that does not come within statement_timeout and a few
// seconds counts as a lost connection. A lock timeout or a deadlock fails with a database error that
// says so; a change whose answer never came says it may or may not have been saved. Committed changes are
// announced with NOTIFY by triggers; the connection's socket is watched on the event loop and other
// processes' announcements reach the change listener. A lost connection is reported to the connection
// listener and made again (at most once a second while it is down, never inside a transaction).
//
// Called from a running event loop (the window's thread), a call waits for its answer, and a connection
// is made, with events running: the window keeps painting and taking clicks. A call that arrives from an
// event meanwhile is refused as busy (DatabaseEngine::busyError), never run inside the wait; the wait
// listener hears when such a wait starts and ends. Elsewhere (a command line) the wait is a plain poll.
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
    const char *idsAfterInserted() const override;
    qint64 schemaVersion() override;
    qint64 dataVersion() override;
    void setChangeListener(std::function<void()> listener) override;
    void setConnectionListener(std::function<void(bool connected, const QString &text)> listener) override;
    void setWaitListener(std::function<void(bool waiting)> listener) override;
    bool isWaiting() const override { return m_waiting; }
    bool sharesSimulation() const override { return true; }
    Lease tryLease(qint64 id) override;
    void releaseLease(qint64 id) override;
    qint64 roundTrips() const override { return m_roundTrips; }
    qint64 writesSent() const override { return m_writesSent; }
    QString description() const override;

    // Runs a statement, preparing it on this connection first when it is kept; the caller owns the
    // result. Throws LnsError.
    pg_result *run(PostgresStatement &statement);

private:
    class Waiting;
    // Makes a new connection in place of the old one, waiting as a statement does; the reason it failed,
    // or an empty text. announce: a caller waits for it (not the background retry).
    QString connect(bool announce);
    void setUpSession();
    // background: the retry timer's attempt, which nobody waits for and which no one is told about.
    void ensureConnected(bool background = false);
    void refuseWhileWaiting() const;
    // Idle: a while passed with nothing ready; Gone: the engine was destroyed by an event run meanwhile,
    // and nothing of it may be touched.
    enum class Answer { Ready, Idle, Broken, Late, Gone };
    // Waits until the answer in flight can be read, the connection breaks or the deadline passes.
    Answer awaitAnswer(const QDeadlineTimer &deadline);
    // Waits until the socket is ready for `events` (poll's POLLIN/POLLOUT) or a while passes, with events
    // running when called from a running event loop on the connection's thread.
    Answer waitForSocket(short events, const QDeadlineTimer &deadline);
    bool eventsRun() const;
    // Takes the answer to what was just sent (sent: the PQsend… call's result): the last result, or
    // the failure as LnsError. An answer that does not come within the bound is a lost connection.
    // change: the statement may have changed data on its own, so a lost answer leaves that open.
    pg_result *exchange(int sent, bool change);
    [[noreturn]] void fail(pg_result *result, bool change);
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
    // How long an answer may take: the session's statement_timeout and the time to travel.
    int m_answerMs = 20000;
    int m_generation = 0;
    quint64 m_nextName = 0;
    qint64 m_roundTrips = 0;
    qint64 m_writesSent = 0;
    bool m_inTransaction = false;
    bool m_transactionLost = false;
    QString m_lostReason;
    QElapsedTimer m_lastAttempt;
    std::unordered_map<std::string, std::unique_ptr<PostgresStatement>> m_statements;
    // This process as a lease holder, the same across reconnections.
    QString m_holder;

    qint64 m_changes = 0;
    qint64 m_changesAnnounced = 0;
    bool m_announceQueued = false;
    std::function<void()> m_changeListener;
    std::function<void(bool, const QString &)> m_connectionListener;
    std::function<void(bool)> m_waitListener;

    // A call is waiting with events running (set for the whole call, announced once events run).
    bool m_waiting = false;
    bool m_waitAnnounced = false;
    bool m_announceWait = false;
    QEventLoop *m_loop = nullptr;
    // False once the engine is destroyed: a wait that outlives it (an event deleted the engine) sees it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    // Queued calls and the socket watch live on the thread that made the connection.
    QObject m_context;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_retry;
};

} // namespace lns
