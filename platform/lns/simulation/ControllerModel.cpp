/*
 * Simulates an airflow controller: it derives the mode carried out from its digital inputs and the
 * mode sent over the network, then a flow setpoint from the mode, the sash area and the configured
 * limits. step() moves the actual flow toward the setpoint with a first-order lag and noise, times
 * the tolerance alarm and the auto-zero window, and derives the analog voltages. settle() starts
 * the flow at its setpoint. outputTexts() formats the outputs as network variable texts, and the
 * static helpers parse the texts of the 16-item bit lists used for modes, input functions and the
 * mode change matrix.
 */
#include "ControllerModel.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace lns {

namespace {

// Produces 16 comma-separated digits, which is 31 characters, such as "0,1,0,...".
QString bitList(const std::array<bool, 16> &items)
{
    QString text;
    text.reserve(31);
    for (int i = 0; i < 16; ++i) {
        if (i)
            text += QLatin1Char(',');
        text += items[i] ? QLatin1Char('1') : QLatin1Char('0');
    }
    return text;
}

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Negative values print as 0, and other values round to the nearest whole number.
QString wholeNumber(double value)
{
    return QString::number(std::lround(std::max(0.0, value)));
}

// Contact functions follow the contact of their own input, either 1 or 2. The other functions
// follow the shared sash, motion or pressure inputs whichever input has them, and unknown
// functions are never active.
bool diActive(int function, int contactIndex, const ControllerModel::Inputs &in)
{
    switch (function) {
    case ControllerModel::DiDay:
    case ControllerModel::DiReduced:
    case ControllerModel::DiEmergency:
    case ControllerModel::DiClose:
    case ControllerModel::DiOpen:
        return contactIndex == 1 ? in.di1Contact : in.di2Contact;
    case ControllerModel::DiSashContact:
        return in.sash;
    case ControllerModel::DiMotionAlarm:
    case ControllerModel::DiMotionReduced:
    case ControllerModel::DiMotionBoth:
        return in.motion;
    case ControllerModel::DiPressureSwitch:
        return in.pressureSwitch;
    default:
        return false;
    }
}

// Relies on DiDay to DiOpen having the same values as the Mode constants, since evaluate() casts
// these functions straight to Mode.
bool isModeFunction(int function)
{
    return function >= ControllerModel::DiDay && function <= ControllerModel::DiOpen;
}

bool reducesVelocity(int function)
{
    return function == ControllerModel::DiMotionReduced || function == ControllerModel::DiMotionBoth;
}

} // namespace

double ControllerModel::sashArea() const
{
    return hoodWidth * (m_inputs.sash ? sashRaisedHeight : sashWorkingHeight);
}

void ControllerModel::evaluate()
{
    const Config &c = m_config;
    const Inputs &in = m_inputs;
    Outputs &out = m_outputs;

    out.di1Active = diActive(c.di1Function, 1, in);
    out.di2Active = diActive(c.di2Function, 2, in);
    // Velocity is reduced when either input has a motion-reduce function and no motion is seen.
    out.reducedVelocity =
        (reducesVelocity(c.di1Function) && !in.motion) || (reducesVelocity(c.di2Function) && !in.motion);

    // The mode requested: the source with priority first, then the other, then day operation.
    const Mode di1Mode = out.di1Active && isModeFunction(c.di1Function) ? Mode(c.di1Function) : NoMode;
    const Mode di2Mode = out.di2Active && isModeFunction(c.di2Function) ? Mode(c.di2Function) : NoMode;
    const Mode diMode = di1Mode != NoMode ? di1Mode : di2Mode;
    // Without priority an active input mode wins over the network mode; with lonPriority a set
    // network mode wins. For example, contact 1 requesting Reduced with network mode Close gives
    // Reduced without priority and Close with it.
    Mode requested = in.lonPriority ? (in.lonMode != NoMode ? in.lonMode : diMode)
                                    : (diMode != NoMode ? diMode : in.lonMode);
    if (requested == NoMode)
        requested = Day;
    out.requested = requested;

    // The mode change matrix maps the requested mode to the one carried out; the Vmax key overrides.
    const int changed = c.modeChange[requested];
    // Matrix entries outside Day to Open leave the requested mode unchanged.
    Mode actual = changed >= Day && changed <= Open ? Mode(changed) : requested;
    // With emergencyResetMinutes 15, a press 899 s ago still forces Emergency and one 900 s ago no
    // longer does.
    out.vmaxKey = in.vmaxPressedSecondsAgo && *in.vmaxPressedSecondsAgo >= 0 &&
                  *in.vmaxPressedSecondsAgo < c.emergencyResetMinutes * 60.0;
    if (out.vmaxKey)
        actual = Emergency;
    out.actual = actual;

    out.faultAutoZero = in.faultAutoZero;
    out.faultMdt = in.faultMdt;
    out.faultVelocitySensor = in.faultVelocitySensor;
    out.faultReferenceSwitch = in.faultReferenceSwitch;

    const double area = sashArea();
    // Sorting the two limits lets a swapped vMin and vMax still clamp the setpoint.
    const double vLow = std::min(c.vMin, c.vMax), vHigh = std::max(c.vMin, c.vMax);
    switch (actual) {
    case Day: {
        // For example, velocity 0.5 and area 1.5 × 0.5 = 0.75 give 0.5 × 0.75 × 1000 = 375, which
        // is then clamped to the limits.
        const double velocity = out.reducedVelocity ? reducedVelocity : c.faceVelocity;
        // Face-velocity control needs the sensor; without it the controller runs at Vmax to be safe.
        out.vSet = in.faultVelocitySensor ? vHigh : std::clamp(velocity * area * 1000.0, vLow, vHigh);
        break;
    }
    case Reduced:
        out.vSet = c.vReduced;
        break;
    case Emergency:
        out.vSet = c.vEmergency;
        break;
    case Close:
        out.vSet = c.vMin;
        break;
    case Open:
    default:
        out.vSet = c.vMax;
        break;
    }
    // Negative configured setpoints become 0.
    out.vSet = std::max(0.0, out.vSet);
    // With the sensor in use in Day mode this is the target velocity; otherwise it is derived back
    // from vSet and the sash area.
    out.velocitySet = actual == Day && !in.faultVelocitySensor
                          ? (out.reducedVelocity ? reducedVelocity : c.faceVelocity)
                          : out.vSet / (area * 1000.0);
    // The percentage is clamped to 0..100; 80 with vSet 400 gives 320.
    out.vSimultaneitySet = out.vSet * std::clamp(c.simultaneityPercent, 0.0, 100.0) / 100.0;
}

// Jumping the flow to its setpoint starts the model without a transient; step(0) then fills the
// remaining outputs.
void ControllerModel::settle()
{
    evaluate();
    m_flow = m_outputs.vSet;
    m_settled = true;
    step(0);
}

void ControllerModel::step(double dt, double noise)
{
    dt = std::max(0.0, dt);
    // A first step() without settle() also starts the flow at its setpoint.
    if (!m_settled) {
        evaluate();
        m_flow = m_outputs.vSet;
        m_settled = true;
    }
    m_time += dt;
    // Evaluated again after the time moves, so the inputs set since the last step take effect now.
    evaluate();
    const Config &c = m_config;
    Outputs &out = m_outputs;

    // A first-order lag: a step of one timeConstant closes 1 − e⁻¹, about 63%, of the gap to vSet.
    m_flow += (out.vSet - m_flow) * (1.0 - std::exp(-dt / timeConstant));
    m_noise = std::clamp(noise, -1.0, 1.0);
    // Noise is clamped to ±1, which moves the flow by at most ±0.4%.
    out.vAct = std::max(0.0, m_flow * (1.0 + 0.004 * m_noise));
    const double area = sashArea();
    out.velocityAct = out.vAct / (area * 1000.0);

    const double phase = std::fmod(m_time, autoZeroPeriod);
    // True in the last autoZeroDuration of each autoZeroPeriod; with a period of 600 and a
    // duration of 10, that is 590–600 and 1190–1200.
    out.autoZero = m_time >= autoZeroPeriod - autoZeroDuration && phase >= autoZeroPeriod - autoZeroDuration;

    // Alarm once the flow (or the face velocity, when observed) stays out of tolerance for the delay.
    const bool flowOut = c.observeFlow && out.vSet > 0 &&
                         std::abs(out.vAct - out.vSet) > c.tolerancePercent / 100.0 * out.vSet;
    const bool velocityLow =
        c.observeVelocity && !m_inputs.faultVelocitySensor && out.velocityAct < c.velocityLimit;
    // Time out of tolerance adds up across steps, and any step back in tolerance resets it to 0.
    m_outOfToleranceFor = flowOut || velocityLow ? m_outOfToleranceFor + dt : 0.0;
    // The alarm comes after more than alarmDelay out of tolerance, or at once on a sensor fault
    // when alarmOnSensorFault is set.
    out.alarm = m_outOfToleranceFor > c.alarmDelay || (c.alarmOnSensorFault && m_inputs.faultVelocitySensor);

    // The flow is scaled to 1.25 × the largest of vMax, vEmergency and 1, so the AO voltage runs
    // from 2 V at no flow to 10 V at full scale.
    const double capacity = 1.25 * std::max({c.vMax, c.vEmergency, 1.0});
    const double ratio = std::clamp(m_flow / capacity, 0.0, 1.0);
    out.voltAo = 2.0 + 8.0 * ratio;
    out.voltMdtZero = 0.50 + 0.005 * m_noise;
    // Quadratic in the ratio: 0.5 gives about 0.5 + 9 × 0.25 = 2.75 V. During auto zero the zero
    // voltage is shown instead.
    out.voltMdt = out.autoZero ? out.voltMdtZero : std::min(10.0, out.voltMdtZero + 9.0 * ratio * ratio);
    const double span = c.velocityMax - c.velocityMin;
    // A span of zero or less puts the input at voltMin, and a sensor fault puts it at 0 V.
    const double share = span > 0 ? std::clamp((out.velocityAct - c.velocityMin) / span, 0.0, 1.0) : 0.0;
    out.voltAi = m_inputs.faultVelocitySensor ? 0.0 : c.voltMin + share * (c.voltMax - c.voltMin);
}

QHash<QString, QString> ControllerModel::outputTexts() const
{
    const Outputs &o = m_outputs;
    // Items not assigned here, 5–7 and 12–15, stay 0.
    std::array<bool, 16> state{};
    state[0] = o.di1Active;
    state[1] = o.di2Active;
    state[2] = o.autoZero;
    state[3] = o.reducedVelocity;
    state[4] = o.vmaxKey;
    state[8] = o.faultAutoZero;
    state[9] = o.faultMdt;
    state[10] = o.faultVelocitySensor;
    state[11] = o.faultReferenceSwitch;
    return {
        {QStringLiteral("nvoMode_FB"), modeBits(o.requested)},
        {QStringLiteral("nvoMode_act"), modeBits(o.actual)},
        {QStringLiteral("nvoState"), bitList(state)},
        {QStringLiteral("nvoVolt_AI"), number(o.voltAi, 2)},
        {QStringLiteral("nvoVolt_AO"), number(o.voltAo, 2)},
        {QStringLiteral("nvoVolt_MDT"), number(o.voltMdt, 2)},
        {QStringLiteral("nvoVolt_MDT_zero"), number(o.voltMdtZero, 2)},
        {QStringLiteral("nvoAlarm_V"), o.alarm ? QStringLiteral("100.0 1") : QStringLiteral("0.0 0")},
        {QStringLiteral("nvoV_act"), wholeNumber(o.vAct)},
        {QStringLiteral("nvoV_set"), wholeNumber(o.vSet)},
        {QStringLiteral("nvoSimultan_Vset"), wholeNumber(o.vSimultaneitySet)},
        {QStringLiteral("nvoVeloc_act"), number(o.velocityAct, 3)},
        {QStringLiteral("nvoVeloc_set"), number(o.velocitySet, 3)},
    };
}

QString ControllerModel::modeBits(Mode mode)
{
    std::array<bool, 16> items{};
    // Mode m sets the (16 − m)-th item, so the single 1 sits toward the right end; values outside
    // Day to Open give all zeros.
    if (mode >= Day && mode <= Open)
        items[15 - mode] = true; // right-hand form: item 16 - m
    return bitList(items);
}

ControllerModel::Mode ControllerModel::modeFromBits(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Both the right-hand form and the left-hand form, with item 1 + m set, are accepted after
    // trimming; any other text gives NoMode.
    for (int m = Day; m <= Open; ++m) {
        std::array<bool, 16> left{};
        left[m] = true; // left-hand form: item 1 + m
        if (trimmed == modeBits(Mode(m)) || trimmed == bitList(left))
            return Mode(m);
    }
    return NoMode;
}

bool ControllerModel::itemSet(const QString &bitList, int item)
{
    // Items sit at even positions of "a,b,c,..."; item 3 is at position 4. Items below 1 or past
    // the end read as unset.
    const qsizetype position = 2 * item - 2; // 0-based position of item k is 2k - 2
    return item >= 1 && position < bitList.size() && bitList.at(position) == QLatin1Char('1');
}

int ControllerModel::diFunction(const QString &bitList)
{
    // The highest set item wins: scanning down from 16, item 14 gives function 2. No set item
    // gives DiNoFunction.
    for (int k = 16; k >= 1; --k) {
        if (itemSet(bitList, k))
            return 16 - k;
    }
    return DiNoFunction;
}

std::array<int, 5> ControllerModel::modeChangeRows(const QString &bitList)
{
    // Row r (day .. open) is group 8 - r; within a group, item 8 means day, 7 reduced, ... 4 open.
    std::array<int, 5> rows = {Day, Reduced, Emergency, Close, Open};
    // Group 8 − r spans items 8(7 − r) + 1 to 8(8 − r); group 7 is items 49–56, and only item 55
    // set there (i = 7) gives 8 − 7 = 1, reduced. No set item or several set items leave the row
    // mapping to itself.
    for (int r = Day; r <= Open; ++r) {
        const int group = 8 - r;
        int found = NoMode, count = 0;
        for (int i = 1; i <= 8; ++i) {
            if (itemSet(bitList, 8 * (group - 1) + i)) {
                ++count;
                found = 8 - i;
            }
        }
        if (count == 1 && found >= Day && found <= Open)
            rows[r] = found;
    }
    return rows;
}

std::optional<double> ControllerModel::leadingNumber(const QString &text)
{
    // The static pattern is compiled once. It takes a signed integer or decimal after leading
    // blanks, so "  12.5 V" gives 12.5, ".5x" gives 0.5 and "abc" gives nullopt.
    static const QRegularExpression pattern(QStringLiteral("^\\s*([-+]?\\d+(?:\\.\\d*)?|[-+]?\\.\\d+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace lns
