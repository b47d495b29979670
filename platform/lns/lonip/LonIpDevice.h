#pragma once

#include "platform/lns/admin/NetworkAdmin.h"
#include "platform/lns/simulation/SimulatedController.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <map>
#include <utility>

class ValueCodec;

namespace lontalk {
struct LonFrame;
}

namespace lns {

// A simulated fume-hood controller answering on a LonTalk/IP channel at its own IP address and port:
// NV polls of its outputs, NV fetches, acknowledged NV updates of its inputs, status queries, and memory
// reads and writes of its configuration value file, all on the SimulatedController that the embedded
// simulation runs. A retry of a transaction it already answered (same LonTalk source subnet/node, same
// transaction number; the IP address and port play no part, as behind a router) gets the same answer
// again and changes nothing. For tests and demos it can lose a share of what it receives and of what it
// answers, and delay its answers. docs/lonip.md describes what it answers.
class LonIpDevice : public QObject
{
    Q_OBJECT
public:
    // The configuration value file lies at this address of the device's direct memory file window.
    static constexpr int valueFileAddress = 0x4000;
    static constexpr int modelNumber = 128; // a LonTalk implementation not hosted on a Neuron chip

    struct ConfigProperty
    {
        QString name;
        QString type;
        QByteArray value; // as many bytes as the type's size
    };
    struct Spec
    {
        qint64 deviceId = 0;
        QString name; // for reports: NETWORK/SUBSYSTEM/DEVICE
        QString programId;
        QHostAddress address;
        quint16 port = 1628;
        int subnet = 0;
        int node = 0;
        QByteArray domain;
        QHash<int, SimulatedController::NvInfo> nvs;
        QHash<int, QByteArray> inputValues;     // input network variables by index
        QList<ConfigProperty> configProperties; // in the order of the value file
        NetworkAdmin::Inputs inputs;
        bool answers = true; // false: the device stays silent
        int nodeState = 4;   // what a status query reports
    };
    struct Options
    {
        double loss = 0;        // share of received datagrams dropped, 0..1
        double lossOut = 0;     // share of answers dropped instead of sent, 0..1
        int delayMs = 0;        // answers leave this much later
        double timeScale = 1.0; // simulated seconds per real second
        bool noise = true;
    };
    struct Statistics
    {
        quint64 received = 0;
        quint64 lost = 0;        // received datagrams dropped on purpose (--loss-in)
        quint64 lostAnswers = 0; // answers dropped on purpose (--loss-out)
        quint64 malformed = 0;   // refused by the codec
        quint64 ignored = 0;     // not addressed to this device, or nothing to answer
        quint64 duplicates = 0;  // retries answered from the cache
        quint64 answered = 0;
        quint64 updates = 0; // input variables and configuration written
    };

    LonIpDevice(Spec spec, const ValueCodec &codec, Options options, QObject *parent = nullptr);

    // Binds the device's address and port; false with the reason when it cannot.
    bool open(QString *error = nullptr);
    const Spec &spec() const { return m_spec; }
    const Statistics &statistics() const { return m_statistics; }
    void setInputs(const NetworkAdmin::Inputs &inputs);
    void setAnswers(bool answers) { m_spec.answers = answers; }
    void setNodeState(int state) { m_spec.nodeState = state; }

    // The value file as it stands (configuration properties in order).
    QByteArray valueFile() const;
    // The current value of a network variable (an output is stepped to now first).
    std::optional<QByteArray> value(int nvIndex);
    const SimulatedController &controller() const { return m_controller; }

private:
    struct Remembered
    {
        int transaction = -1;
        qint64 atMs = 0;
        QByteArray answer; // the datagram sent, empty when nothing was answered
    };
    using SenderKey = std::pair<int, int>; // the source's subnet and node

    void readDatagrams();
    void handle(const QHostAddress &from, quint16 port, const QByteArray &datagram);
    QByteArray answerRequest(const lontalk::LonFrame &frame);
    void applyUpdate(const QByteArray &apdu);
    void reconfigure();
    void send(const QByteArray &datagram, const QHostAddress &to, quint16 port);

    Spec m_spec;
    const ValueCodec &m_codec;
    Options m_options;
    SimulatedController m_controller;
    QByteArray m_valueFile;
    QUdpSocket m_socket;
    QRandomGenerator m_random;
    QElapsedTimer m_clock;
    QElapsedTimer m_stepped; // since the model's last step
    std::map<SenderKey, Remembered> m_remembered;
    quint32 m_session = 0; // its CN/IP session id
    quint32 m_sequence = 0;
    Statistics m_statistics;
};

} // namespace lns
