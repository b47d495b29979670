/*
 * Feeds a ControllerModel from named value texts and physical inputs, and turns its output texts
 * into encoded bytes per network-variable index. configure rebuilds the model's Config and sets
 * its network mode inputs, and setInputs copies the physical inputs. step turns the stored Vmax
 * key time into seconds ago, advances the model by the real time since the previous step (scaled
 * by timeScale), and encodes each output whose text changed. setInterface replaces the index table
 * and drops every encoded value, and output serves the bytes from the last successful encoding.
 */
#include "SimulatedController.h"

#include "platform/catalog/ValueCodec.h"
#include "platform/core/LnsError.h"

#include <QDateTime>

namespace lns {

namespace {

// A missing name, or a text with no leading number, both give the fallback, so the model keeps its
// default for that value.
double numberOr(const QHash<QString, QString> &texts, const char *name, double fallback)
{
    const auto it = texts.constFind(QLatin1String(name));
    if (it == texts.cend())
        return fallback;
    return ControllerModel::leadingNumber(*it).value_or(fallback);
}

bool isBitList(const QString &text)
{
    // Accepts only long comma-separated lists whose second character is a comma; sixteen one-digit
    // items with commas between them take exactly 31 characters. Anything shorter, including an
    // empty or missing text, leaves the default.
    return text.size() >= 31 && text.at(1) == QLatin1Char(',');
}

} // namespace

SimulatedController::SimulatedController(quint32 seed) : m_random(seed) {}

void SimulatedController::setInterface(QHash<int, NvInfo> nvs)
{
    m_nvs = std::move(nvs);
    // Indices may stand for other variables under the new interface, so bytes and texts encoded
    // under the old one are dropped.
    m_outputs.clear();
    m_encodedTexts.clear();
}

void SimulatedController::configure(const QHash<QString, QString> &texts)
{
    // Starts from a default Config on every call, so a value missing from this call's texts goes
    // back to its default rather than keeping an earlier setting.
    ControllerModel::Config config;
    config.vMax = numberOr(texts, "UCPTsetVmax", config.vMax);
    config.vMin = numberOr(texts, "UCPTsetVmin", config.vMin);
    config.vReduced = numberOr(texts, "UCPTsetVreduced", config.vReduced);
    config.vEmergency = numberOr(texts, "UCPTsetVemerg", config.vEmergency);
    config.faceVelocity = numberOr(texts, "UCPTsetVeloc", config.faceVelocity);
    config.tolerancePercent = numberOr(texts, "UCPTvTol", config.tolerancePercent);
    config.alarmDelay = numberOr(texts, "UCPTalarmDelayV", config.alarmDelay);
    config.emergencyResetMinutes = numberOr(texts, "UCPTvEmergResTm", config.emergencyResetMinutes);
    config.velocityLimit = numberOr(texts, "UCPTvelocLimit", config.velocityLimit);
    config.voltMax = numberOr(texts, "UCPTvoltMax", config.voltMax);
    config.voltMin = numberOr(texts, "UCPTvoltMin", config.voltMin);
    config.velocityMax = numberOr(texts, "UCPTvelocMax", config.velocityMax);
    config.velocityMin = numberOr(texts, "UCPTvelocMin", config.velocityMin);
    config.simultaneityPercent = numberOr(texts, "nviSimultan_lev", config.simultaneityPercent);
    const QString di1 = texts.value(QStringLiteral("UCPTconfigDI1"));
    if (isBitList(di1))
        config.di1Function = ControllerModel::diFunction(di1);
    const QString di2 = texts.value(QStringLiteral("UCPTconfigDI2"));
    if (isBitList(di2))
        config.di2Function = ControllerModel::diFunction(di2);
    const QString modeChange = texts.value(QStringLiteral("UCPTmodeChange"));
    if (isBitList(modeChange))
        config.modeChange = ControllerModel::modeChangeRows(modeChange);
    const QString observe = texts.value(QStringLiteral("UCPTconfigObserve"));
    if (isBitList(observe)) {
        config.observeFlow = ControllerModel::itemSet(observe, 1);
        config.observeVelocity = ControllerModel::itemSet(observe, 2);
    }
    const QString alarm = texts.value(QStringLiteral("UCPTconfigAlarm"));
    if (isBitList(alarm))
        config.alarmOnSensorFault = ControllerModel::itemSet(alarm, 5);
    m_model.setConfig(config);

    // Keeps the physical inputs already in the model and replaces only the mode and priority taken
    // from the texts; a missing nviMode gives NoMode.
    ControllerModel::Inputs inputs = m_model.inputs();
    inputs.lonMode = ControllerModel::modeFromBits(texts.value(QStringLiteral("nviMode")));
    // Priority is on when the trimmed text ends in '1', as in "100.0 1"; a missing text is empty
    // and gives false.
    inputs.lonPriority = texts.value(QStringLiteral("nviMode_prio")).trimmed().endsWith(QLatin1Char('1'));
    m_model.setInputs(inputs);
}

void SimulatedController::setInputs(const NetworkAdmin::Inputs &in)
{
    ControllerModel::Inputs inputs = m_model.inputs();
    inputs.sash = in.sash;
    inputs.motion = in.motion;
    inputs.di1Contact = in.di1;
    inputs.di2Contact = in.di2;
    inputs.pressureSwitch = in.pressureSwitch;
    inputs.faultAutoZero = in.faultAutoZero;
    inputs.faultMdt = in.faultMdt;
    inputs.faultVelocitySensor = in.faultVelocitySensor;
    inputs.faultReferenceSwitch = in.faultReferenceSwitch;
    // Kept as a timestamp in milliseconds since the epoch and turned into an age on every step, so
    // the age keeps growing between input changes.
    m_vmaxPressedAt = in.vmaxPressedAt;
    m_model.setInputs(inputs);
}

void SimulatedController::step(const ValueCodec &codec, double timeScale, bool noise)
{
    ControllerModel::Inputs inputs = m_model.inputs();
    // Zero means the key was not pressed. Otherwise the age is in simulated seconds: pressed 2000
    // ms ago at timeScale 10 gives 20 s.
    if (m_vmaxPressedAt > 0)
        inputs.vmaxPressedSecondsAgo =
            (QDateTime::currentMSecsSinceEpoch() - m_vmaxPressedAt) / 1000.0 * timeScale;
    else
        inputs.vmaxPressedSecondsAgo.reset();
    m_model.setInputs(inputs);

    double dt = 0;
    if (m_clock.isValid()) {
        dt = m_clock.nsecsElapsed() / 1e9 * timeScale;
        m_clock.restart();
    } else {
        m_clock.start();
        m_model.settle();
    }
    // generateDouble gives a value in [0, 1), which maps to [-1, 1) here.
    m_model.step(dt, noise ? m_random.generateDouble() * 2.0 - 1.0 : 0.0);

    const QHash<QString, QString> texts = m_model.outputTexts();
    for (auto it = m_nvs.cbegin(); it != m_nvs.cend(); ++it) {
        if (!it->output)
            continue;
        const auto text = texts.constFind(it->name);
        if (text == texts.cend())
            continue;
        // Most outputs keep their text from one step to the next: only a changed text is encoded again.
        QString &encoded = m_encodedTexts[it.key()];
        if (encoded == *text && m_outputs.contains(it.key()))
            continue;
        try {
            m_outputs.insert(it.key(), codec.parse(it->type, *text, it->size));
            // Recorded only after a successful parse, so a text that fails is tried again on every
            // step, and the bytes from the last success stay in m_outputs.
            encoded = *text;
        } catch (const LnsError &) {
            // Without the device's resource files its own types cannot be encoded; they keep the
            // stored value.
        }
    }
}

std::optional<QByteArray> SimulatedController::output(int nvIndex) const
{
    const auto it = m_outputs.constFind(nvIndex);
    if (it == m_outputs.cend())
        return std::nullopt;
    return *it;
}

} // namespace lns
