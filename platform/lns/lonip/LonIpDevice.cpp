#include "LonIpDevice.h"

#include "platform/catalog/ValueCodec.h"
#include "platform/core/LnsError.h"
#include "platform/lontalk/CnipPacket.h"
#include "platform/lontalk/ManagementMessage.h"
#include "platform/lontalk/NvMessage.h"

#include <QNetworkDatagram>
#include <QTimer>

namespace lns {

using lontalk::CnipPacket;
using lontalk::LonFrame;
using lontalk::ManagementMessage;
using lontalk::NvMessage;

namespace {

// How long a transaction's answer is kept for its retries: far longer than a tool retries.
constexpr qint64 receiveTimerMs = 8000;
// The model is stepped at most this often.
constexpr qint64 sampleMs = 10;

} // namespace

LonIpDevice::LonIpDevice(Spec spec, const ValueCodec &codec, Options options, QObject *parent)
    : QObject(parent), m_spec(std::move(spec)), m_codec(codec), m_options(options),
      m_controller(quint32(m_spec.subnet * 7919 + m_spec.node * 104729 + 17)),
      m_random(quint32(m_spec.node * 31 + 7))
{
    m_clock.start();
    // A CN/IP session of its own, new with each run, as every CN/IP node has.
    m_session = QRandomGenerator::global()->generate();
    for (const ConfigProperty &property : std::as_const(m_spec.configProperties))
        m_valueFile += property.value;
    m_controller.setInterface(m_spec.nvs);
    m_controller.setInputs(m_spec.inputs);
    reconfigure();
    connect(&m_socket, &QUdpSocket::readyRead, this, &LonIpDevice::readDatagrams);
}

bool LonIpDevice::open(QString *error)
{
    if (m_socket.bind(m_spec.address, m_spec.port))
        return true;
    if (error)
        *error = QStringLiteral("%1: cannot use %2:%3: %4")
                     .arg(m_spec.name, m_spec.address.toString())
                     .arg(m_spec.port)
                     .arg(m_socket.errorString());
    return false;
}

void LonIpDevice::setInputs(const NetworkAdmin::Inputs &inputs)
{
    m_spec.inputs = inputs;
    m_controller.setInputs(inputs);
    m_stepped.invalidate();
}

QByteArray LonIpDevice::valueFile() const
{
    return m_valueFile;
}

std::optional<QByteArray> LonIpDevice::value(int nvIndex)
{
    const auto info = m_spec.nvs.constFind(nvIndex);
    if (info == m_spec.nvs.cend())
        return std::nullopt;
    if (!info->output)
        return m_spec.inputValues.value(nvIndex, QByteArray(info->size, '\0'));
    // Like a controller that samples its inputs every few ms, polls within that time share one step.
    if (!m_stepped.isValid() || m_stepped.elapsed() >= sampleMs) {
        m_controller.step(m_codec, m_options.timeScale, m_options.noise);
        m_stepped.start();
    }
    if (auto raw = m_controller.output(nvIndex))
        return raw;
    // An output the formats cannot encode (no resource files) reads as its type's default.
    const QByteArray fallback = m_codec.defaultValue(info->type);
    return fallback.size() == info->size ? fallback : QByteArray(info->size, '\0');
}

void LonIpDevice::reconfigure()
{
    // The model reads its configuration as the texts of the values, like the embedded simulation.
    QHash<QString, QString> texts;
    qsizetype offset = 0;
    for (const ConfigProperty &property : std::as_const(m_spec.configProperties)) {
        const QByteArray raw = m_valueFile.mid(offset, property.value.size());
        offset += property.value.size();
        if (!m_codec.knowsType(property.type))
            continue;
        try {
            texts.insert(property.name, m_codec.format(property.type, raw));
        } catch (const LnsError &) {
            // A value the formats cannot show leaves the model's default for it.
        }
    }
    for (auto it = m_spec.nvs.cbegin(); it != m_spec.nvs.cend(); ++it) {
        if (it->output || !m_codec.knowsType(it->type))
            continue;
        try {
            texts.insert(it->name, m_codec.format(it->type, m_spec.inputValues.value(it.key())));
        } catch (const LnsError &) {
        }
    }
    m_controller.configure(texts);
    m_stepped.invalidate();
}

void LonIpDevice::readDatagrams()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        handle(datagram.senderAddress(), quint16(datagram.senderPort()), datagram.data());
    }
}

void LonIpDevice::handle(const QHostAddress &from, quint16 port, const QByteArray &datagram)
{
    ++m_statistics.received;
    if (m_options.loss > 0 && m_random.generateDouble() < m_options.loss) {
        ++m_statistics.lost;
        return;
    }
    const auto packets = CnipPacket::parseDatagram(datagram);
    if (!packets) {
        ++m_statistics.malformed;
        return;
    }
    if (!m_spec.answers) {
        m_statistics.ignored += quint64(packets->size());
        return;
    }
    for (const CnipPacket &packet : *packets) {
        const LonFrame &frame = packet.frame;
        const bool forUs = frame.destinationSubnet == m_spec.subnet && frame.destinationNode == m_spec.node &&
                           frame.domain == m_spec.domain;
        if (!forUs || !(frame.isRequest() || frame.isAcknowledged())) {
            ++m_statistics.ignored;
            continue;
        }
        // A retry of the transaction answered last gets the same answer, and changes nothing again. A
        // LonTalk node knows its sources by their LonTalk address alone, whatever IP address and port
        // the datagram came from.
        const SenderKey key{frame.sourceSubnet, frame.sourceNode};
        Remembered &last = m_remembered[key];
        const qint64 now = m_clock.elapsed();
        if (last.transaction == frame.transaction && now - last.atMs < receiveTimerMs) {
            ++m_statistics.duplicates;
            if (!last.answer.isEmpty())
                send(last.answer, from, port);
            continue;
        }
        CnipPacket reply;
        reply.session = m_session;
        reply.sequence = ++m_sequence;
        reply.frame =
            frame.answer(frame.isAcknowledged() ? LonFrame::ack(frame.transaction)
                                                : LonFrame::response(frame.transaction, QByteArray()));
        if (frame.isAcknowledged())
            applyUpdate(frame.apdu);
        else
            reply.frame.apdu = answerRequest(frame);
        const QByteArray bytes =
            reply.frame.apdu.isEmpty() && !reply.frame.isAck() ? QByteArray() : reply.encode();
        last = {frame.transaction, now, bytes};
        if (bytes.isEmpty()) {
            ++m_statistics.ignored;
            continue;
        }
        ++m_statistics.answered;
        send(bytes, from, port);
    }
}

void LonIpDevice::applyUpdate(const QByteArray &apdu)
{
    // The transport layer acknowledges every acknowledged message; only a well-formed update of an
    // input variable changes anything.
    const auto message = NvMessage::parse(apdu);
    if (!message || message->output)
        return;
    const int index = NvMessage::indexOfUnboundSelector(message->selector);
    const auto info = m_spec.nvs.constFind(index);
    if (info == m_spec.nvs.cend() || info->output || message->value.size() != info->size)
        return;
    m_spec.inputValues.insert(index, message->value);
    ++m_statistics.updates;
    reconfigure();
}

QByteArray LonIpDevice::answerRequest(const LonFrame &frame)
{
    if (const auto poll = NvMessage::parse(frame.apdu)) {
        // A poll of a variable this device does not have, or cannot read, is answered without a value.
        const int index = NvMessage::indexOfUnboundSelector(poll->selector);
        const auto info = m_spec.nvs.constFind(index);
        const bool readable = info != m_spec.nvs.cend() && poll->output == info->output &&
                              !(info->name == QLatin1String("nvoVeloc_act") &&
                                m_controller.model().inputs().faultVelocitySensor);
        const std::optional<QByteArray> current = readable ? value(index) : std::nullopt;
        return poll->pollResponse(current.value_or(QByteArray())).encode();
    }
    const auto request = ManagementMessage::parse(frame.apdu);
    if (!request)
        return QByteArray();
    switch (request->code) {
    case ManagementMessage::QueryStatus:
        return ManagementMessage::statusResponse(m_spec.nodeState, modelNumber).encode();
    case ManagementMessage::NvFetch: {
        const std::optional<int> index = request->fetchIndex();
        const std::optional<QByteArray> current = index ? value(*index) : std::nullopt;
        if (!current)
            return ManagementMessage::failure(request->code).encode();
        return ManagementMessage::nvFetchResponse(*index, *current).encode();
    }
    case ManagementMessage::ReadMemory:
    case ManagementMessage::WriteMemory: {
        // Absolute addresses inside the configuration value file, never across its end.
        const auto access = request->memoryRequest();
        const qsizetype offset = access ? access->address - valueFileAddress : -1;
        if (!access || access->mode != ManagementMessage::Absolute || offset < 0 || access->count == 0 ||
            offset + access->count > m_valueFile.size())
            return ManagementMessage::failure(request->code).encode();
        if (request->code == ManagementMessage::ReadMemory)
            return ManagementMessage::success(request->code, m_valueFile.mid(offset, access->count)).encode();
        m_valueFile.replace(offset, access->count, access->bytes);
        ++m_statistics.updates;
        reconfigure();
        return ManagementMessage::success(request->code).encode();
    }
    default:
        return ManagementMessage::failure(request->code).encode();
    }
}

void LonIpDevice::send(const QByteArray &datagram, const QHostAddress &to, quint16 port)
{
    // Lost on the way back: the transaction took effect, the tool never learns it.
    if (m_options.lossOut > 0 && m_random.generateDouble() < m_options.lossOut) {
        ++m_statistics.lostAnswers;
        return;
    }
    if (m_options.delayMs <= 0) {
        m_socket.writeDatagram(datagram, to, port);
        return;
    }
    QTimer::singleShot(m_options.delayMs, this,
                       [this, datagram, to, port] { m_socket.writeDatagram(datagram, to, port); });
}

} // namespace lns
