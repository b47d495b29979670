#pragma once

#include "ControllerModel.h"
#include "platform/lns/admin/NetworkAdmin.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <optional>

class ValueCodec;

namespace lns {

// One simulated fume-hood controller: the ControllerModel with its configuration and network inputs
// taken from value texts (configuration properties and input network variables by name), its physical
// inputs, stepped in real time, and its output network variables encoded by their types. The embedded
// simulation and the devices that `lns sim serve` answers for both run it.
class SimulatedController
{
public:
    struct NvInfo
    {
        QString name;
        QString type;
        int size = 0;
        bool output = false;
    };

    explicit SimulatedController(quint32 seed);

    void setInterface(QHash<int, NvInfo> nvs);
    const QHash<int, NvInfo> &interface() const { return m_nvs; }
    // Configuration properties and input network variables as texts by name ("UCPTsetVmax",
    // "nviMode", ...); a missing or unreadable text leaves the model's default.
    void configure(const QHash<QString, QString> &texts);
    void setInputs(const NetworkAdmin::Inputs &inputs);
    // The outputs are encoded again (the value formats changed).
    void forgetEncodedTexts() { m_encodedTexts.clear(); }

    // Advances the model to now (simulated seconds per real second: timeScale) and encodes the outputs
    // whose text changed. The first step puts the flow at its setpoint.
    void step(const ValueCodec &codec, double timeScale, bool noise);
    // The encoded value of an output; nullopt before it could be encoded.
    std::optional<QByteArray> output(int nvIndex) const;

    const ControllerModel &model() const { return m_model; }

private:
    ControllerModel m_model;
    QHash<int, NvInfo> m_nvs;
    QHash<int, QByteArray> m_outputs;
    QHash<int, QString> m_encodedTexts; // the model's text each output was last encoded from
    QElapsedTimer m_clock;
    qint64 m_vmaxPressedAt = 0;
    QRandomGenerator m_random;
};

} // namespace lns
