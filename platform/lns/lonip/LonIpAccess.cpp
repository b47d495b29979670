/*
 * Runs the LonTalk/IP side of device access: resolves each device to its network's endpoint, keeps
 * one channel per network with its own tool node and, on a site server, a budget share, and builds
 * and judges the poll, fetch, update, memory and status transactions. target() caches lookups per
 * data version; channel() opens or reopens a network's channel on demand; transact() waits for one
 * transaction and turns cancellation into an error. Each operation pairs its request with an
 * Accept predicate, so the channel takes only replies that answer that very question.
 */
#include "LonIpAccess.h"

#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/database/NetworkDatabase.h"
#include "platform/lontalk/ManagementMessage.h"
#include "platform/lontalk/NvMessage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

namespace lns {

using lontalk::LonIpChannel;
using lontalk::ManagementMessage;
using lontalk::NvMessage;

LonIpAccess::~LonIpAccess()
{
    closeAll();
}

std::optional<LonIpAccess::Target> LonIpAccess::target(qint64 deviceId)
{
    // A commit by another connection changes the data version and empties the cache. Example:
    // cached at version 12, now 13: every device is looked up again.
    const qint64 version = m_db.dataVersion();
    if (version != m_targetsVersion) {
        m_targets.clear();
        m_targetsVersion = version;
    }
    const auto known = m_targets.constFind(deviceId);
    if (known != m_targets.cend())
        return *known;
    std::optional<Target> target;
    if (const auto endpoint = m_directory.endpoint(deviceId))
        target = Target{*endpoint, {endpoint->address, endpoint->port, endpoint->subnet, endpoint->node}};
    // Misses are cached too (nullopt), so a device on no channel costs one lookup per version.
    m_targets.insert(deviceId, target);
    return target;
}

LonIpChannel &LonIpAccess::channel(const Target &target)
{
    // operator[] inserts a null QPointer for a new network; the pointer is also null once that
    // channel object was deleted.
    QPointer<LonIpChannel> &slot = m_channels[target.endpoint.networkId];
    if (slot && slot->isOpen())
        return *slot;
    const auto settings = m_directory.channel(target.endpoint.networkId);
    // Checked before anything is released, so a network without settings leaves the old channel
    // and node as they were.
    if (!settings)
        throw LnsError(errors::NotFound, QStringLiteral("The network is on no LonTalk/IP channel"));
    // The closed channel's node gets back the transaction numbers it used before a new node is
    // made.
    if (slot)
        release(target.endpoint.networkId, *slot);
    // A node of this process's own, so that no other tool's transactions pass for retries of ours.
    auto node =
        std::make_unique<LonIpToolNode>(m_db, target.endpoint.networkId, settings->subnet, settings->node);
    LonIpChannel::Settings s;
    s.address = QHostAddress(settings->address);
    s.subnet = settings->subnet;
    s.node = node->node();
    s.domain = target.endpoint.domain;
    s.budget = settings->budget;
    s.attemptTimeoutMs = settings->timeoutMs;
    s.retries = settings->retries;
    s.capturePath = qEnvironmentVariable("LNS_LONIP_CAPTURE");
    s.sharedBudgetPath = budgetFile(target.endpoint.networkId);
    // Deleted later, not now, in case the caller is inside one of the old channel's callbacks.
    if (slot)
        slot->deleteLater();
    auto *channel = new LonIpChannel(s);
    channel->setTransactionNumbers(node->numbers());
    // Slot and node are stored before open, so after a failed open the next call or closeAll still
    // releases them.
    slot = channel;
    m_nodes[target.endpoint.networkId] = std::move(node);
    QString error;
    if (!channel->open(&error))
        throw LnsError(errors::ChannelFailed,
                       QStringLiteral("The LonTalk/IP channel cannot be opened: %1").arg(error));
    // On a site server several machines reach the channel: each is paced to its share of the budget.
    m_shares.erase(target.endpoint.networkId);
    // Only a database without a local file (a site server) gets a budget share. The machine name
    // comes from the shared budget path, or from this machine plus the process id when there is
    // none, so each process then counts as a machine of its own.
    if (m_db.file().isEmpty()) {
        const QString machine = s.sharedBudgetPath.isEmpty()
                                    ? LonIpBudgetShare::machineName(QString()) +
                                          QStringLiteral(":%1").arg(QCoreApplication::applicationPid())
                                    : LonIpBudgetShare::machineName(s.sharedBudgetPath);
        m_shares[target.endpoint.networkId] = std::make_unique<LonIpBudgetShare>(
            m_db, target.endpoint.networkId, machine, settings->budget, channel);
    }
    return *channel;
}

QString LonIpAccess::budgetFile(qint64 networkId) const
{
    // Beside the embedded database; for a site server, in the user's runtime folder, named after the
    // server's database, so that the user's processes on that site share it. Not the shared temporary
    // folder: another user could plant the file there (or a link in its place) and hold its lock.
    if (!m_db.file().isEmpty())
        return QStringLiteral("%1-lonip-%2.budget").arg(m_db.file()).arg(networkId);
    // The site is identified by a SHA-1 of the database description; its first 16 hex digits name
    // the file, so every process of this user on that site lands on the same file.
    const QByteArray site = QCryptographicHash::hash(m_db.description().toUtf8(), QCryptographicHash::Sha1);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return QString(); // no private folder: this process keeps a budget of its own
    return QDir(folder).filePath(QStringLiteral("zx01-lonip-%1-%2.budget")
                                     .arg(QString::fromLatin1(site.toHex().left(16)))
                                     .arg(networkId));
}

void LonIpAccess::closeAll()
{
    // Closed now, deleted later: a channel may be closing from inside one of its own callbacks.
    std::map<qint64, QPointer<LonIpChannel>> channels;
    // Swapped into a local map, so iteration is unaffected if close() re-enters and changes
    // m_channels.
    channels.swap(m_channels);
    for (auto &entry : channels) {
        if (!entry.second)
            continue;
        entry.second->close();
        // Checked again: close may have deleted the channel, which nulls the QPointer.
        if (!entry.second)
            continue;
        release(entry.first, *entry.second);
        entry.second->deleteLater();
    }
    // Nodes whose channel is gone leave their numbers unknown.
    m_nodes.clear();
    m_shares.clear();
}

void LonIpAccess::release(qint64 networkId, const LonIpChannel &channel)
{
    m_shares.erase(networkId);
    const auto it = m_nodes.find(networkId);
    if (it == m_nodes.end())
        return;
    // Hands back the channel's transaction numbers before the node is dropped.
    it->second->release(channel.transactionNumbers());
    m_nodes.erase(it);
}

LonIpChannel::Statistics LonIpAccess::statistics() const
{
    // Only live channels still in the map count, so closeAll drops their counts from later sums.
    LonIpChannel::Statistics sum;
    for (const auto &entry : m_channels) {
        if (!entry.second)
            continue;
        const LonIpChannel::Statistics &s = entry.second->statistics();
        sum.sent += s.sent;
        sum.retries += s.retries;
        sum.answered += s.answered;
        sum.unanswered += s.unanswered;
        sum.received += s.received;
        sum.malformed += s.malformed;
        sum.foreign += s.foreign;
        sum.unexpected += s.unexpected;
    }
    return sum;
}

LonIpChannel::Result LonIpAccess::transact(const Target &target, LonIpChannel::Service service,
                                           const QByteArray &apdu, LonIpChannel::Accept accept)
{
    const LonIpChannel::Result result =
        channel(target).transact(target.device, service, apdu, std::move(accept));
    // Only closing the channel cancels a transaction of the object server: it closed meanwhile.
    if (result.outcome == LonIpChannel::Outcome::Cancelled)
        throw LnsError(errors::ObjectServerNotOpen,
                       QStringLiteral("The object server was closed while the device was being asked"));
    return result;
}

QByteArray LonIpAccess::pollFor(int nvIndex)
{
    return NvMessage::poll(NvMessage::unboundSelector(nvIndex)).encode();
}

LonIpChannel::Accept LonIpAccess::valueAnswer(int nvIndex, bool output, int size)
{
    return [nvIndex, output, size](const lontalk::LonFrame &reply) {
        const std::optional<QByteArray> value = valueOf(reply, nvIndex, output);
        // An empty value is accepted at any size, since it is the device saying the variable
        // cannot be read. Example: size 2 accepts 2 bytes or none, and rejects 3.
        return value && (value->isEmpty() || size < 0 || value->size() == size);
    };
}

LonIpChannel::Accept LonIpAccess::commandAnswer(quint8 code, int dataSize)
{
    return [code, dataSize](const lontalk::LonFrame &reply) {
        const auto message = ManagementMessage::parse(reply.apdu);
        if (!message)
            return false;
        // A failure reply is accepted as an answer too, so the channel stops waiting and the
        // caller judges it.
        if (message->code == ManagementMessage::failureCode(code))
            return true;
        return message->code == ManagementMessage::successCode(code) &&
               (dataSize < 0 || message->data.size() == dataSize);
    };
}

std::optional<QByteArray> LonIpAccess::valueOf(const lontalk::LonFrame &reply, int nvIndex, bool output)
{
    if (output) {
        const auto message = NvMessage::parse(reply.apdu);
        // The poll's answer must be a message not flagged output, carrying the selector the poll
        // used.
        if (!message || message->output || message->selector != NvMessage::unboundSelector(nvIndex))
            return std::nullopt;
        return message->value;
    }
    const auto message = ManagementMessage::parse(reply.apdu);
    if (!message)
        return std::nullopt;
    // A failed fetch becomes an empty value, the answer "cannot be read", not nullopt.
    if (message->code == ManagementMessage::failureCode(ManagementMessage::NvFetch))
        return QByteArray();
    if (message->code != ManagementMessage::successCode(ManagementMessage::NvFetch) ||
        message->fetchIndex() != nvIndex)
        return std::nullopt;
    return message->fetchedValue();
}

std::optional<QByteArray> LonIpAccess::readNv(const Target &target, int nvIndex, bool output, int size)
{
    const QByteArray request = output ? pollFor(nvIndex) : ManagementMessage::nvFetch(nvIndex).encode();
    const LonIpChannel::Result result =
        transact(target, LonIpChannel::Service::Request, request, valueAnswer(nvIndex, output, size));
    if (result.outcome != LonIpChannel::Outcome::Answered)
        return std::nullopt;
    // An answer that is no answer to this question reads as "cannot be read".
    return valueOf(result.reply, nvIndex, output).value_or(QByteArray());
}

LonIpAccess::WriteOutcome LonIpAccess::writeNv(const Target &target, int nvIndex, const QByteArray &value)
{
    const LonIpChannel::Result result =
        transact(target, LonIpChannel::Service::Acknowledged,
                 NvMessage::update(NvMessage::unboundSelector(nvIndex), value).encode());
    if (result.outcome == LonIpChannel::Outcome::Answered)
        return WriteOutcome::Acknowledged;
    // The read-back is a fetch (output false) of the written size, so a reply of another size is
    // no answer.
    const std::optional<QByteArray> held = readNv(target, nvIndex, false, int(value.size()));
    // An empty read-back (cannot be read) counts as Unknown, just as silence does.
    if (!held || held->isEmpty())
        return WriteOutcome::Unknown;
    return *held == value ? WriteOutcome::AppliedUnacknowledged : WriteOutcome::NotApplied;
}

LonIpAccess::WriteOutcome LonIpAccess::writeValueFile(const Target &target, int offset,
                                                      const QByteArray &bytes)
{
    // The offset is relative to the device's value file; the write itself uses an absolute
    // address.
    const int address = LonIpDevice::valueFileAddress + offset;
    const LonIpChannel::Result result =
        transact(target, LonIpChannel::Service::Request,
                 ManagementMessage::writeMemory(ManagementMessage::Absolute, address, bytes,
                                                ManagementMessage::ConfigChecksum)
                     .encode(),
                 commandAnswer(ManagementMessage::WriteMemory, 0));
    // Commands accept failure replies too, so an answer here may be a refusal, which reads as
    // NotApplied.
    if (result.outcome == LonIpChannel::Outcome::Answered) {
        const auto answer = ManagementMessage::parse(result.reply.apdu);
        return answer && answer->code == ManagementMessage::successCode(ManagementMessage::WriteMemory)
                   ? WriteOutcome::Acknowledged
                   : WriteOutcome::NotApplied;
    }
    const LonIpChannel::Result readBack = transact(
        target, LonIpChannel::Service::Request,
        ManagementMessage::readMemory(ManagementMessage::Absolute, address, int(bytes.size())).encode(),
        commandAnswer(ManagementMessage::ReadMemory, int(bytes.size())));
    // The read-back asks for exactly as many bytes as were written; commandAnswer rejects any
    // other length.
    if (readBack.outcome != LonIpChannel::Outcome::Answered)
        return WriteOutcome::Unknown;
    const auto answer = ManagementMessage::parse(readBack.reply.apdu);
    if (!answer || answer->code != ManagementMessage::successCode(ManagementMessage::ReadMemory) ||
        answer->data.size() != bytes.size())
        return WriteOutcome::Unknown;
    return answer->data == bytes ? WriteOutcome::AppliedUnacknowledged : WriteOutcome::NotApplied;
}

bool LonIpAccess::test(const Target &target)
{
    const LonIpChannel::Result result =
        transact(target, LonIpChannel::Service::Request, ManagementMessage::queryStatus().encode(),
                 commandAnswer(ManagementMessage::QueryStatus, ManagementMessage::statusSize));
    if (result.outcome != LonIpChannel::Outcome::Answered)
        return false;
    const auto answer = ManagementMessage::parse(result.reply.apdu);
    // A failure reply is taken by the channel as an answer, but gives false here.
    return answer && answer->code == ManagementMessage::successCode(ManagementMessage::QueryStatus);
}

} // namespace lns
