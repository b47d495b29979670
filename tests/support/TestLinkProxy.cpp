#include "TestLinkProxy.h"

#include <QtEndian>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The untyped requests a client may send before its start-up message.
constexpr quint32 sslRequest = 80877103;
constexpr quint32 gssRequest = 80877104;

void closeSocket(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The zero-terminated string at `from` in a message body, and where the next field starts.
QByteArray cString(const QByteArray &body, qsizetype &from)
{
    const qsizetype end = body.indexOf('\0', from);
    const QByteArray text = body.mid(from, end < 0 ? -1 : end - from);
    from = end < 0 ? body.size() : end + 1;
    return text;
}

} // namespace

struct TestLinkProxy::Link
{
    int client = -1;
    int server = -1;
    bool dead = false;       // swallows everything, closes nothing
    bool answerLost = false; // swallows what the server sends
    struct Piece
    {
        Clock::time_point due;
        QByteArray bytes;
    };
    std::deque<Piece> toServer;
    std::deque<Piece> toClient;
    // The client's messages, read as far as they came: first the untyped start, then typed ones, and
    // the statements it prepared by name, to know what a Bind runs.
    QByteArray parse;
    bool started = false;
    std::map<QByteArray, QByteArray> prepared;

    ~Link()
    {
        closeSocket(client);
        closeSocket(server);
    }
};

TestLinkProxy::TestLinkProxy(const QString &clusterFolder)
    : m_socketPath(clusterFolder + QStringLiteral("/.s.PGSQL.5432"))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ADD_FAILURE() << "The test's link to the site server cannot listen on a loopback port: "
                      << std::strerror(errno);
        closeSocket(m_listener);
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

TestLinkProxy::~TestLinkProxy()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_links.clear();
    closeSocket(m_listener);
}

QString TestLinkProxy::keywords() const
{
    return QStringLiteral("host=127.0.0.1 port=%1 sslmode=disable").arg(m_port);
}

void TestLinkProxy::setDelay(int milliseconds)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_delayMs = milliseconds;
}

void TestLinkProxy::blackHole()
{
    int asked = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_blackHole = true;
        asked = ++m_blackHolesAsked;
    }
    // Once this returns, nothing more passes on the connections open now.
    while (m_blackHolesDone < asked && m_thread.joinable())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TestLinkProxy::restore()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_blackHole = false;
}

void TestLinkProxy::loseAnswerTo(const QByteArray &text)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_loseAnswerTo = text;
}

void TestLinkProxy::run()
{
    while (!m_stop) {
        int asked = 0;
        int delay = 0;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            asked = m_blackHolesAsked;
            delay = m_delayMs;
        }
        if (asked != m_blackHolesDone) {
            for (const auto &link : m_links)
                link->dead = true;
            m_blackHolesDone = asked;
        }

        std::vector<pollfd> watched{{m_listener, POLLIN, 0}};
        for (const auto &link : m_links) {
            watched.push_back({link->client, POLLIN, 0});
            watched.push_back({link->server, POLLIN, 0});
        }
        ::poll(watched.data(), nfds_t(watched.size()), delay > 0 ? 5 : 20);
        // Only the links that were watched: one accepted now is watched from the next round on.
        const size_t polled = (watched.size() - 1) / 2;
        if (watched[0].revents & POLLIN)
            accept();
        for (size_t i = 0; i < polled; ++i) {
            Link &link = *m_links[i];
            const short fromClient = watched[1 + 2 * i].revents;
            const short fromServer = watched[2 + 2 * i].revents;
            bool open = true;
            if (link.client >= 0 && fromClient)
                open = pass(link, true, delay);
            if (open && link.server >= 0 && fromServer)
                open = pass(link, false, delay);
            if (!open)
                closeSocket(link.client), closeSocket(link.server);
        }

        // What is due goes out; a link whose sides are both gone is over.
        const Clock::time_point now = Clock::now();
        for (const auto &link : m_links) {
            for (auto [queue, fd] :
                 {std::pair{&link->toServer, &link->server}, std::pair{&link->toClient, &link->client}}) {
                while (!queue->empty() && queue->front().due <= now) {
                    if (*fd >= 0 && !link->dead && !sendAll(*fd, queue->front().bytes))
                        closeSocket(link->client), closeSocket(link->server);
                    queue->pop_front();
                }
            }
        }
        std::erase_if(m_links, [](const auto &link) { return link->client < 0 && link->server < 0; });
    }
}

void TestLinkProxy::accept()
{
    auto link = std::make_unique<Link>();
    link->client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (link->client < 0)
        return;
    ++m_accepted;
    link->server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = m_socketPath.toLocal8Bit();
    std::memcpy(address.sun_path, path.constData(),
                std::min<size_t>(path.size(), sizeof address.sun_path - 1));
    if (link->server < 0 ||
        ::connect(link->server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return; // the client sees its connection closed, as with a server that is not there
    const std::lock_guard<std::mutex> lock(m_mutex);
    link->dead = m_blackHole;
    m_links.push_back(std::move(link));
}

bool TestLinkProxy::pass(Link &link, bool fromClient, int delay)
{
    char buffer[65536];
    int &fd = fromClient ? link.client : link.server;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return true;
    if (n <= 0) {
        // A dead link tells the other side nothing: only this side goes.
        if (link.dead || (!fromClient && link.answerLost)) {
            closeSocket(fd);
            return true;
        }
        return false;
    }
    if (link.dead || (!fromClient && link.answerLost))
        return true;
    if (fromClient)
        inspect(link, buffer, size_t(n));
    (fromClient ? link.toServer : link.toClient)
        .push_back({Clock::now() + std::chrono::milliseconds(delay), QByteArray(buffer, n)});
    return true;
}

void TestLinkProxy::inspect(Link &link, const char *data, size_t size)
{
    link.parse.append(data, qsizetype(size));
    for (;;) {
        if (!link.started) {
            if (link.parse.size() < 8)
                return;
            const quint32 length = qFromBigEndian<quint32>(link.parse.constData());
            const quint32 code = qFromBigEndian<quint32>(link.parse.constData() + 4);
            if (link.parse.size() < qsizetype(length))
                return;
            link.parse.remove(0, length);
            link.started = code != sslRequest && code != gssRequest;
            continue;
        }
        if (link.parse.size() < 5)
            return;
        const char type = link.parse.at(0);
        const quint32 length = qFromBigEndian<quint32>(link.parse.constData() + 1);
        if (link.parse.size() < qsizetype(length) + 1)
            return;
        const QByteArray body = link.parse.mid(5, length - 4);
        link.parse.remove(0, length + 1);
        qsizetype at = 0;
        QByteArray statement;
        if (type == 'Q') {
            statement = cString(body, at);
        } else if (type == 'P') {
            const QByteArray name = cString(body, at);
            link.prepared[name] = cString(body, at);
        } else if (type == 'B') {
            cString(body, at); // the portal
            statement = link.prepared[cString(body, at)];
        }
        if (statement.isEmpty())
            continue;
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_loseAnswerTo.isEmpty() && statement.contains(m_loseAnswerTo)) {
            m_loseAnswerTo.clear();
            link.answerLost = true;
            ++m_lost;
        }
    }
}
