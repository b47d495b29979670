#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A TCP link between the program and the run's site server, for tests of a bad network: it listens on a
// loopback port and forwards each connection to the cluster's unix socket, on a thread of its own (the
// program under test may block its thread on the link). The link can be slowed, black-holed (nothing
// passes either way and nothing is closed, as when a cable is pulled or the Wi-Fi drops), and made to
// lose the answer to one statement.
class TestLinkProxy
{
public:
    // Forwards to the PostgreSQL unix socket in the cluster's folder; on failure the test fails and
    // isReady() is false.
    explicit TestLinkProxy(const QString &clusterFolder);
    ~TestLinkProxy();
    TestLinkProxy(const TestLinkProxy &) = delete;
    TestLinkProxy &operator=(const TestLinkProxy &) = delete;

    bool isReady() const { return m_listener >= 0; }
    // Connection string keywords that lead through the link ("host=127.0.0.1 port=N ...").
    QString keywords() const;

    // Every piece of data waits this long in each direction.
    void setDelay(int milliseconds);
    // The connections open now go dead for good: what they carry is swallowed, nothing is closed.
    // Until restore(), connections made anew go dead as well.
    void blackHole();
    void restore();
    // The next statement whose text contains `text` reaches the server, and its answer and all that
    // follows on that connection is swallowed (the server's side stays open).
    void loseAnswerTo(const QByteArray &text);
    // Connections accepted so far, and answers lost so far.
    int connections() const { return m_accepted; }
    int answersLost() const { return m_lost; }

private:
    struct Link;
    void run();
    void accept();
    // Forwards what one side has; false when the link is over.
    bool pass(Link &link, bool fromClient, int delay);
    void inspect(Link &link, const char *data, size_t size);

    QString m_socketPath;
    int m_listener = -1;
    quint16 m_port = 0;
    std::vector<std::unique_ptr<Link>> m_links;

    mutable std::mutex m_mutex;
    int m_delayMs = 0;
    bool m_blackHole = false;
    int m_blackHolesAsked = 0;
    QByteArray m_loseAnswerTo;

    std::atomic<int> m_accepted{0};
    std::atomic<int> m_lost{0};
    std::atomic<int> m_blackHolesDone{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
