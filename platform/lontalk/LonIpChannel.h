#pragma once

#include "CnipPacket.h"
#include "PcapWriter.h"
#include "SharedBudget.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUdpSocket>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace lontalk {

// The tool's side of a LonTalk/IP channel: one UDP socket that sends transactions to devices (each at
// its own IP address and port) and matches their answers. A transaction is an acknowledged message
// (answered by an ACK) or a request (answered by a response); it is sent again with the same
// transaction number when no answer came within the attempt timeout, and ends without an answer after
// the last retry. Requests are paced to a budget of transactions per second, retries included, because
// behind an IP-852 router a twisted-pair channel carries about 72 packets per second at most. Each
// device has one transaction in flight at a time; waiting work is served foreground first (a caller
// waits for it, and the pacing keeps one transaction of the budget in hand for it), then the devices'
// background work in turn, so many monitored devices share the budget fairly. Only datagrams from the
// device's own address and port, addressed to this node, answering the transaction in flight, are taken;
// anything malformed is dropped and counted.
class LonIpChannel : public QObject
{
    Q_OBJECT
public:
    struct Settings
    {
        QHostAddress address = QHostAddress(QHostAddress::LocalHost); // the tool's own address
        quint16 port = 0;                                             // 0: any free port
        int subnet = 1;
        int node = 126;
        QByteArray domain = QByteArray(1, '\x01');
        double budget = 30;         // transactions per second (attempts included)
        int attemptTimeoutMs = 400; // per attempt
        int retries = 3;            // attempts after the first
        // A file through which the processes of this machine share the budget (SharedBudget); empty: the
        // channel keeps its own.
        QString sharedBudgetPath;
        QString capturePath; // pcap file of every datagram sent and every answer taken; empty for none
    };
    struct Device
    {
        QHostAddress address;
        quint16 port = CnipPacket::port;
        int subnet = 0;
        int node = 0;
        bool operator==(const Device &other) const = default;
    };
    enum class Service { Acknowledged, Request };
    enum class Urgency { Foreground, Background };
    enum class Outcome { Answered, NoAnswer, Cancelled };
    struct Result
    {
        Outcome outcome = Outcome::Cancelled;
        LonFrame reply; // the ACK or response, when answered
        int attempts = 0;
    };
    using Callback = std::function<void(const Result &)>;
    // Whether a reply of the right type and transaction number answers what was asked (the selector,
    // the command, the size of the value): a reply that does not is dropped as unexpected, and the
    // transaction goes on waiting for its answer. Empty: every such reply answers.
    using Accept = std::function<bool(const LonFrame &reply)>;
    struct Statistics
    {
        quint64 sent = 0; // request datagrams, retries included
        quint64 retries = 0;
        quint64 answered = 0;
        quint64 unanswered = 0; // transactions that ended without an answer
        quint64 received = 0;   // datagrams read
        quint64 malformed = 0;  // refused by the codec
        quint64 foreign = 0;    // from an address and port that is no device in flight
        quint64 unexpected = 0; // from a device, but no answer to its transaction in flight (late, duplicate)
    };

    explicit LonIpChannel(Settings settings, QObject *parent = nullptr);
    ~LonIpChannel() override;

    // Binds the socket; false with the reason when the address cannot be used.
    bool open(QString *error = nullptr);
    bool isOpen() const;
    QHostAddress localAddress() const;
    quint16 localPort() const;
    const Settings &settings() const { return m_settings; }
    void setBudget(double transactionsPerSecond);

    // Queues a transaction; the callback runs once, on this object's thread, when it ends. Returns an id
    // for cancel(). A closed channel answers Cancelled at once.
    quint64 send(const Device &device, Service service, const QByteArray &apdu, Urgency urgency,
                 Callback callback, Accept accept = {});
    // Ends a queued or running transaction: its callback runs with Cancelled.
    void cancel(quint64 id);
    // Sends and waits with events running (the window stays live, other calls may arrive meanwhile).
    // The result is Cancelled when the channel is closed or destroyed during the wait.
    Result transact(const Device &device, Service service, const QByteArray &apdu, Accept accept = {});
    // Transactions queued or in flight.
    int pending() const;
    // Ends every transaction with Cancelled and closes the socket and the capture file.
    void close();

    const Statistics &statistics() const { return m_statistics; }
    // The last transaction number used with each device (subnet * 256 + node): what a later channel on
    // the same node goes on from, since a device takes a repeated number from a source for a retry.
    const QHash<int, int> &transactionNumbers() const { return m_numbers; }
    void setTransactionNumbers(const QHash<int, int> &numbers) { m_numbers = numbers; }
    // Whether the capture is being written (each datagram is appended as it is sent or taken); false
    // with the reason when its file could not be started.
    bool saveCapture(QString *error = nullptr);

private:
    struct Transaction
    {
        quint64 id = 0;
        Device device;
        Service service = Service::Request;
        QByteArray apdu;
        Callback callback;
        Accept accept;
        int number = 0; // the transaction number on the wire, 0..15
        int attempts = 0;
        qint64 deadline = 0; // ns on m_clock when the current attempt times out
    };
    using DeviceKey = QPair<quint32, quint16>;
    static DeviceKey keyOf(const Device &device) { return {device.address.toIPv4Address(), device.port}; }

    void pump();
    void schedule();
    bool sendNext(qint64 now);
    double tokensAt(qint64 now);
    // Takes a token when `needs` are in hand (always when nothing is budgeted).
    bool takeToken(double needs);
    void start(Transaction transaction, qint64 now);
    void transmit(Transaction &transaction, qint64 now);
    void readDatagrams();
    void handle(const QHostAddress &from, quint16 port, const QByteArray &datagram);
    void finish(DeviceKey key, Outcome outcome, const LonFrame &reply);
    void capture(quint32 source, quint16 sourcePort, quint32 destination, quint16 destinationPort,
                 const QByteArray &datagram);

    Settings m_settings;
    QUdpSocket m_socket;
    QTimer m_pacer;
    QElapsedTimer m_clock;
    static constexpr double bucketSize = 3;
    static constexpr double backgroundNeeds = 2; // monitoring leaves one token for a caller
    double m_tokens = bucketSize;                // what the budget allows to send now
    std::unique_ptr<SharedBudget> m_shared;      // the machine's bucket, when shared
    qint64 m_tokensAt = 0;                       // ns on m_clock when m_tokens was reckoned
    quint64 m_nextId = 1;
    quint32 m_session = 0;
    quint32 m_sequence = 0;
    std::deque<Transaction> m_foreground;
    std::map<DeviceKey, std::deque<Transaction>> m_background;
    DeviceKey m_lastServed{0, 0};
    std::map<DeviceKey, Transaction> m_inFlight;
    QHash<int, int> m_numbers; // the last transaction number used per device's LonTalk address
    QSet<DeviceKey> m_asked;   // devices this channel sent to
    Statistics m_statistics;
    PcapWriter m_capture;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lontalk
