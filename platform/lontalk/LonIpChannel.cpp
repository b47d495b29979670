#include "LonIpChannel.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <cmath>

namespace lontalk {

LonIpChannel::LonIpChannel(Settings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings))
{
    m_clock.start();
    m_pacer.setSingleShot(true);
    m_pacer.setTimerType(Qt::PreciseTimer); // the budget's interval is a few tens of ms
    connect(&m_pacer, &QTimer::timeout, this, &LonIpChannel::pump);
    connect(&m_socket, &QUdpSocket::readyRead, this, &LonIpChannel::readDatagrams);
}

LonIpChannel::~LonIpChannel()
{
    close();
    *m_alive = false;
}

bool LonIpChannel::open(QString *error)
{
    if (isOpen())
        return true;
    if (m_settings.address.protocol() != QAbstractSocket::IPv4Protocol) {
        if (error)
            *error = QStringLiteral("the channel's address %1 is not an IPv4 address")
                         .arg(m_settings.address.toString());
        return false;
    }
    if (!m_socket.bind(m_settings.address, m_settings.port)) {
        if (error)
            *error = QStringLiteral("cannot use %1:%2: %3")
                         .arg(m_settings.address.toString())
                         .arg(m_settings.port)
                         .arg(m_socket.errorString());
        return false;
    }
    // A new session id tells the devices that this is a new run of the tool.
    m_session = QRandomGenerator::global()->generate();
    if (!m_settings.sharedBudgetPath.isEmpty()) {
        m_shared = std::make_unique<SharedBudget>(m_settings.sharedBudgetPath);
        if (!m_shared->isShared())
            m_shared.reset(); // this process keeps to the budget on its own
    }
    m_sequence = 0;
    // Each datagram is appended once, as it is sent or taken; a capture that cannot be written is left
    // out, the channel works on.
    if (!m_settings.capturePath.isEmpty()) {
        QString captureError;
        if (!m_capture.startFile(m_settings.capturePath, &captureError))
            qWarning("LonTalk/IP capture %s: %s", qPrintable(m_settings.capturePath),
                     qPrintable(captureError));
    }
    return true;
}

bool LonIpChannel::isOpen() const
{
    return m_socket.state() == QAbstractSocket::BoundState;
}

QHostAddress LonIpChannel::localAddress() const
{
    return m_socket.localAddress();
}

quint16 LonIpChannel::localPort() const
{
    return m_socket.localPort();
}

void LonIpChannel::setBudget(double transactionsPerSecond)
{
    m_settings.budget = transactionsPerSecond;
    pump();
}

quint64 LonIpChannel::send(const Device &device, Service service, const QByteArray &apdu, Urgency urgency,
                           Callback callback, Accept accept)
{
    Transaction transaction;
    transaction.id = m_nextId++;
    transaction.device = device;
    transaction.service = service;
    transaction.apdu = apdu;
    transaction.callback = std::move(callback);
    transaction.accept = std::move(accept);
    if (!isOpen()) {
        // Answered from the event loop, as an answer from the wire would be.
        QMetaObject::invokeMethod(
            this, [callback = std::move(transaction.callback)] { callback(Result{}); }, Qt::QueuedConnection);
        return transaction.id;
    }
    const quint64 id = transaction.id;
    if (urgency == Urgency::Foreground)
        m_foreground.push_back(std::move(transaction));
    else
        m_background[keyOf(device)].push_back(std::move(transaction));
    pump();
    return id;
}

void LonIpChannel::cancel(quint64 id)
{
    Callback callback;
    const auto takeFrom = [&](std::deque<Transaction> &queue) {
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (it->id == id) {
                callback = std::move(it->callback);
                queue.erase(it);
                return true;
            }
        }
        return false;
    };
    bool found = takeFrom(m_foreground);
    for (auto it = m_background.begin(); !found && it != m_background.end(); ++it)
        found = takeFrom(it->second);
    for (auto it = m_inFlight.begin(); !found && it != m_inFlight.end(); ++it) {
        if (it->second.id == id) {
            callback = std::move(it->second.callback);
            m_inFlight.erase(it);
            found = true;
        }
    }
    if (callback)
        callback(Result{});
    pump();
}

LonIpChannel::Result LonIpChannel::transact(const Device &device, Service service, const QByteArray &apdu,
                                            Accept accept)
{
    // Shared with the callback: it may run after this frame is gone only if it never ran before, which
    // the loop below rules out; the loop pointer is cleared on the way out all the same.
    struct Wait
    {
        bool done = false;
        Result result;
        QEventLoop *loop = nullptr;
    };
    auto wait = std::make_shared<Wait>();
    QEventLoop loop;
    wait->loop = &loop;
    send(
        device, service, apdu, Urgency::Foreground,
        [wait](const Result &result) {
            wait->done = true;
            wait->result = result;
            if (wait->loop)
                wait->loop->quit();
        },
        std::move(accept));
    if (!wait->done)
        loop.exec();
    wait->loop = nullptr;
    return wait->result;
}

int LonIpChannel::pending() const
{
    qsizetype count = qsizetype(m_foreground.size() + m_inFlight.size());
    for (const auto &entry : m_background)
        count += qsizetype(entry.second.size());
    return int(count);
}

void LonIpChannel::close()
{
    std::vector<Callback> callbacks;
    for (Transaction &t : m_foreground)
        callbacks.push_back(std::move(t.callback));
    for (auto &entry : m_background)
        for (Transaction &t : entry.second)
            callbacks.push_back(std::move(t.callback));
    for (auto &entry : m_inFlight)
        callbacks.push_back(std::move(entry.second.callback));
    m_foreground.clear();
    m_background.clear();
    m_inFlight.clear();
    m_pacer.stop();
    if (isOpen())
        m_socket.close();
    m_capture.stopFile();
    const std::weak_ptr<bool> alive = m_alive;
    for (const Callback &callback : callbacks) {
        if (callback)
            callback(Result{});
        if (alive.expired() || !*alive.lock())
            return;
    }
}

bool LonIpChannel::saveCapture(QString *error)
{
    // Every record is on disk already; only a file that could not be started is worth saying.
    if (m_settings.capturePath.isEmpty() || m_capture.isWritingFile() || !isOpen())
        return true;
    if (error)
        *error = QStringLiteral("the capture file %1 could not be written").arg(m_settings.capturePath);
    return false;
}

void LonIpChannel::pump()
{
    if (!isOpen())
        return;
    const std::weak_ptr<bool> alive = m_alive;
    const auto gone = [&alive] { return alive.expired() || !*alive.lock(); };
    qint64 now = m_clock.nsecsElapsed();

    // Transactions whose last attempt timed out end without an answer.
    std::vector<DeviceKey> expired;
    for (const auto &entry : m_inFlight) {
        if (entry.second.deadline <= now && entry.second.attempts > m_settings.retries)
            expired.push_back(entry.first);
    }
    for (const DeviceKey &key : expired) {
        if (m_inFlight.count(key))
            finish(key, Outcome::NoAnswer, LonFrame());
        if (gone() || !isOpen())
            return;
    }

    now = m_clock.nsecsElapsed();
    while (sendNext(now))
        now = m_clock.nsecsElapsed();
    schedule();
}

double LonIpChannel::tokensAt(qint64 now)
{
    if (m_settings.budget <= 0)
        return bucketSize;
    if (m_shared)
        return m_shared->tokens(m_settings.budget, bucketSize);
    m_tokens = std::min(bucketSize, m_tokens + double(now - m_tokensAt) * m_settings.budget / 1e9);
    m_tokensAt = now;
    return m_tokens;
}

bool LonIpChannel::sendNext(qint64 now)
{
    // The budget as a bucket of three tokens that fills at the budget's rate: work that someone waits
    // for (and retries) takes a token when there is one, monitoring only when it leaves one behind, so a
    // user's call never waits behind the monitoring queue, and a timer that fires late costs nothing.
    // In any second at most two transactions more than the budget leave, on average never more.
    const double tokens = tokensAt(now);
    if (tokens < 1)
        return false;
    // A retry first: its transaction has waited longest.
    for (auto &entry : m_inFlight) {
        Transaction &t = entry.second;
        if (t.deadline <= now && t.attempts <= m_settings.retries) {
            if (!takeToken(1))
                return false;
            ++m_statistics.retries;
            transmit(t, now);
            return true;
        }
    }
    for (auto it = m_foreground.begin(); it != m_foreground.end(); ++it) {
        if (!m_inFlight.count(keyOf(it->device))) {
            if (!takeToken(1))
                return false;
            Transaction t = std::move(*it);
            m_foreground.erase(it);
            start(std::move(t), now);
            return true;
        }
    }
    if (m_background.empty() || tokens < backgroundNeeds)
        return false;
    // The devices in turn, starting after the one served last.
    auto it = m_background.upper_bound(m_lastServed);
    for (size_t visited = 0; visited < m_background.size(); ++visited, ++it) {
        if (it == m_background.end())
            it = m_background.begin();
        if (it->second.empty() || m_inFlight.count(it->first))
            continue;
        if (!takeToken(backgroundNeeds))
            return false;
        Transaction t = std::move(it->second.front());
        it->second.pop_front();
        m_lastServed = it->first;
        if (it->second.empty())
            m_background.erase(it);
        start(std::move(t), now);
        return true;
    }
    return false;
}

bool LonIpChannel::takeToken(double needs)
{
    if (m_settings.budget <= 0)
        return true;
    // Shared: another process may have taken the tokens since they were counted.
    if (m_shared)
        return m_shared->take(m_settings.budget, bucketSize, needs);
    m_tokens -= 1;
    return true;
}

void LonIpChannel::schedule()
{
    const qint64 now = m_clock.nsecsElapsed();
    qint64 wake = -1;
    const auto consider = [&wake](qint64 at) {
        if (wake < 0 || at < wake)
            wake = at;
    };
    // What waits for a token: a retry or a caller's work needs one, monitoring two.
    double needed = 0;
    for (const auto &entry : m_inFlight) {
        if (entry.second.deadline <= now && entry.second.attempts <= m_settings.retries)
            needed = 1;
        else
            consider(entry.second.deadline);
    }
    for (const Transaction &t : m_foreground) {
        if (!m_inFlight.count(keyOf(t.device)))
            needed = 1;
    }
    for (const auto &entry : m_background) {
        if (needed == 0 && !entry.second.empty() && !m_inFlight.count(entry.first))
            needed = backgroundNeeds;
    }
    if (needed > 0) {
        const double missing = needed - tokensAt(now);
        consider(missing <= 0 || m_settings.budget <= 0
                     ? now
                     : now + qint64(std::ceil(missing / m_settings.budget * 1e9)));
    }
    if (wake < 0) {
        m_pacer.stop();
        return;
    }
    const qint64 delayNs = std::max<qint64>(0, wake - now);
    m_pacer.start(int((delayNs + 999999) / 1000000));
}

void LonIpChannel::start(Transaction transaction, qint64 now)
{
    const DeviceKey key = keyOf(transaction.device);
    // Transaction numbers 1..15 in turn per device: a new transaction never repeats the one before, so
    // the device's duplicate detection tells a retry from new work.
    m_asked.insert(key);
    int &number = m_numbers[transaction.device.subnet << 8 | transaction.device.node];
    number = number % 15 + 1;
    transaction.number = number;
    transaction.attempts = 0;
    Transaction &stored = m_inFlight[key] = std::move(transaction);
    transmit(stored, now);
}

void LonIpChannel::transmit(Transaction &transaction, qint64 now)
{
    LonFrame frame = transaction.service == Service::Acknowledged
                         ? LonFrame::acknowledged(transaction.number, transaction.apdu)
                         : LonFrame::request(transaction.number, transaction.apdu);
    frame.sourceSubnet = m_settings.subnet;
    frame.sourceNode = m_settings.node;
    frame.destinationSubnet = transaction.device.subnet;
    frame.destinationNode = transaction.device.node;
    frame.domain = m_settings.domain;
    // The delta backlog announces the one answer this message calls for, as a node does, so a
    // collision-avoiding channel expects its packet.
    frame.deltaBacklog = 1;
    CnipPacket packet;
    packet.session = m_session;
    packet.sequence = ++m_sequence;
    packet.frame = std::move(frame);
    const QByteArray datagram = packet.encode();
    ++transaction.attempts;
    transaction.deadline = now + qint64(m_settings.attemptTimeoutMs) * 1000000;
    ++m_statistics.sent;
    if (datagram.isEmpty())
        return; // a frame that cannot be built is never answered: it times out
    m_socket.writeDatagram(datagram, transaction.device.address, transaction.device.port);
    capture(m_socket.localAddress().toIPv4Address(), m_socket.localPort(),
            transaction.device.address.toIPv4Address(), transaction.device.port, datagram);
}

void LonIpChannel::readDatagrams()
{
    const std::weak_ptr<bool> alive = m_alive;
    while (isOpen() && m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        handle(datagram.senderAddress(), quint16(datagram.senderPort()), datagram.data());
        if (alive.expired() || !*alive.lock())
            return;
    }
    pump();
}

void LonIpChannel::handle(const QHostAddress &from, quint16 port, const QByteArray &datagram)
{
    ++m_statistics.received;
    const auto packets = CnipPacket::parseDatagram(datagram);
    if (!packets) {
        ++m_statistics.malformed;
        return;
    }
    const DeviceKey key{from.toIPv4Address(), port};
    for (const CnipPacket &packet : *packets) {
        const auto it = m_inFlight.find(key);
        if (it == m_inFlight.end()) {
            ++(m_asked.contains(key) ? m_statistics.unexpected : m_statistics.foreign);
            continue;
        }
        const Transaction &t = it->second;
        const LonFrame &frame = packet.frame;
        const bool addressed = frame.sourceSubnet == t.device.subnet && frame.sourceNode == t.device.node &&
                               frame.destinationSubnet == m_settings.subnet &&
                               frame.destinationNode == m_settings.node && frame.domain == m_settings.domain;
        const bool answers = t.service == Service::Acknowledged ? frame.isAck() : frame.isResponse();
        // A stray reply with the right number (a late answer to an earlier question, a forged one) that
        // does not fit the question is dropped: the real answer may still come.
        if (!addressed || !answers || frame.transaction != t.number || (t.accept && !t.accept(frame))) {
            ++m_statistics.unexpected;
            continue;
        }
        // Only what was taken is captured: junk, strays and other senders' datagrams are counted, not kept.
        capture(from.toIPv4Address(), port, m_socket.localAddress().toIPv4Address(), m_socket.localPort(),
                datagram);
        finish(key, Outcome::Answered, frame);
        return; // the callback may have changed anything; the rest of the datagram is not for us
    }
}

void LonIpChannel::finish(DeviceKey key, Outcome outcome, const LonFrame &reply)
{
    const auto it = m_inFlight.find(key);
    if (it == m_inFlight.end())
        return;
    Transaction t = std::move(it->second);
    m_inFlight.erase(it);
    ++(outcome == Outcome::Answered ? m_statistics.answered : m_statistics.unanswered);
    if (t.callback)
        t.callback(Result{outcome, reply, t.attempts});
}

void LonIpChannel::capture(quint32 source, quint16 sourcePort, quint32 destination, quint16 destinationPort,
                           const QByteArray &datagram)
{
    if (m_settings.capturePath.isEmpty())
        return;
    m_capture.add(source, sourcePort, destination, destinationPort, datagram,
                  QDateTime::currentMSecsSinceEpoch() * 1000);
}

} // namespace lontalk
