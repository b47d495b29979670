#pragma once

#include <QHash>
#include <QString>
#include <array>
#include <optional>

namespace lns {

// The physical model of the simulated fume-hood controller, free of storage and timers so it can be
// stepped by hand. Units: volume flow l/s, velocity m/s, voltage V, time s. docs/objectserver.md
// describes the model.
class ControllerModel
{
public:
    // Operating modes, numbered like the mode rows of the device (day = 0 .. open = 4).
    enum Mode : int { NoMode = -1, Day = 0, Reduced = 1, Emergency = 2, Close = 3, Open = 4 };

    // Functions of a digital input: option j of the DI configuration (the item 16 - j is set).
    enum DiFunction : int {
        DiDay = 0,
        DiReduced = 1,
        DiEmergency = 2,
        DiClose = 3,
        DiOpen = 4,
        DiSashContact = 10,
        DiMotionAlarm = 11,
        DiMotionReduced = 12,
        DiMotionBoth = 13,
        DiPressureSwitch = 14,
        DiNoFunction = 15
    };

    // Hood geometry: 1.5 m wide, sash at the working height (0.25 m) or raised (0.5 m).
    static constexpr double hoodWidth = 1.5;
    static constexpr double sashWorkingHeight = 0.25;
    static constexpr double sashRaisedHeight = 0.5;
    static constexpr double timeConstant = 3.0;     // first-order response of the flow, s
    static constexpr double reducedVelocity = 0.3;  // face velocity while nobody is at the hood, m/s
    static constexpr double autoZeroPeriod = 600.0; // the MDT is zeroed every 10 minutes ...
    static constexpr double autoZeroDuration = 5.0; // ... for 5 seconds

    struct Config
    {
        double vMax = 300, vMin = 100, vReduced = 150, vEmergency = 400;        // UCPTsetV*
        double faceVelocity = 0.5;                                              // UCPTsetVeloc
        double tolerancePercent = 10;                                           // UCPTvTol
        double alarmDelay = 10;                                                 // UCPTalarmDelayV, s
        double emergencyResetMinutes = 15;                                      // UCPTvEmergResTm
        int di1Function = DiSashContact;                                        // UCPTconfigDI1
        int di2Function = DiMotionReduced;                                      // UCPTconfigDI2
        std::array<int, 5> modeChange = {Day, Reduced, Emergency, Close, Open}; // UCPTmodeChange rows
        bool observeFlow = true, observeVelocity = false;                     // UCPTconfigObserve items 1, 2
        double velocityLimit = 0.3;                                           // UCPTvelocLimit, m/s
        bool alarmOnSensorFault = false;                                      // UCPTconfigAlarm item 5
        double voltMax = 10, voltMin = 0, velocityMax = 1.0, velocityMin = 0; // analog input scaling
        double simultaneityPercent = 100;                                     // nviSimultan_lev
    };

    struct Inputs
    {
        Mode lonMode = NoMode;    // nviMode
        bool lonPriority = false; // nviMode_prio state 1
        bool sash = false, motion = true, di1Contact = false, di2Contact = false, pressureSwitch = false;
        std::optional<double> vmaxPressedSecondsAgo; // the Vmax key, when it was pressed
        bool faultAutoZero = false, faultMdt = false, faultVelocitySensor = false,
             faultReferenceSwitch = false;
    };

    struct Outputs
    {
        Mode requested = Day, actual = Day;
        bool di1Active = false, di2Active = false, autoZero = false, reducedVelocity = false, vmaxKey = false;
        bool faultAutoZero = false, faultMdt = false, faultVelocitySensor = false,
             faultReferenceSwitch = false;
        bool alarm = false;
        double vAct = 0, vSet = 0, vSimultaneitySet = 0, velocityAct = 0, velocitySet = 0;
        double voltAi = 0, voltAo = 0, voltMdt = 0, voltMdtZero = 0;
    };

    void setConfig(const Config &config) { m_config = config; }
    const Config &config() const { return m_config; }
    void setInputs(const Inputs &inputs) { m_inputs = inputs; }
    const Inputs &inputs() const { return m_inputs; }

    // Advances the model by dt seconds; noise (-1..1) scales a small measurement noise of the flow.
    void step(double dt, double noise = 0);
    // Puts the flow at its setpoint at once (a controller that has been running for a while).
    void settle();
    const Outputs &outputs() const { return m_outputs; }
    double time() const { return m_time; }

    // The output network variables as value texts in their usual forms ("350", "0.500", "5.23",
    // "100.0 1", bit lists).
    QHash<QString, QString> outputTexts() const;

    // Helpers on value texts of the device.
    static QString modeBits(Mode mode);                    // right-hand one-hot form, all zeros for NoMode
    static Mode modeFromBits(const QString &text);         // either form; NoMode otherwise
    static bool itemSet(const QString &bitList, int item); // item counted from 1
    static int diFunction(const QString &bitList);         // option j of the highest set item
    static std::array<int, 5> modeChangeRows(const QString &bitList);
    static std::optional<double> leadingNumber(const QString &text);

private:
    void evaluate();
    double sashArea() const;

    Config m_config;
    Inputs m_inputs;
    Outputs m_outputs;
    double m_time = 0;
    double m_flow = 0;
    double m_noise = 0;
    double m_outOfToleranceFor = 0;
    bool m_settled = false;
};

} // namespace lns
