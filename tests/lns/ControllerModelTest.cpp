/*
 * Checks ControllerModel as a pure calculation. The static decoders turn comma-separated item
 * lists into modes and digital-input functions. On the instance path, a Config and Inputs are set,
 * the model is settled or stepped, and the results are read either as numeric outputs or as the
 * text map keyed by network variable name. The settled helper fixes the call order the tests rely
 * on: configuration first, then inputs, then settle. The flow test keeps stepping one model after
 * changing its inputs or configuration, so its state carries over from step to step.
 */
#include "platform/lns/simulation/ControllerModel.h"

#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

using lns::ControllerModel;

namespace {

// closeLeft and closeRight show that Close is read with its item in either of two positions, while
// modeBits writes only the closeRight form.
const QString dayRight = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1");
const QString closeRight = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0");
const QString closeLeft = QStringLiteral("0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0");

// Returns the model by value after settle, so each case starts from a fresh model and no state
// leaks between cases.
ControllerModel settled(const ControllerModel::Config &config, const ControllerModel::Inputs &inputs)
{
    ControllerModel model;
    model.setConfig(config);
    model.setInputs(inputs);
    model.settle();
    return model;
}

} // namespace

TEST(ControllerModelTest, ModeTextsInBothForms)
{
    EXPECT_EQ(ControllerModel::modeFromBits(closeLeft), ControllerModel::Close);
    EXPECT_EQ(ControllerModel::modeFromBits(closeRight), ControllerModel::Close);
    EXPECT_EQ(ControllerModel::modeFromBits(dayRight), ControllerModel::Day);
    EXPECT_EQ(ControllerModel::modeFromBits(QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0")),
              ControllerModel::NoMode);
    // Two items set at once decode to no mode at all, unlike diFunction, which takes the highest
    // set item.
    EXPECT_EQ(ControllerModel::modeFromBits(QStringLiteral("1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0")),
              ControllerModel::NoMode);
    // Close read from either form is written back in the single closeRight form.
    EXPECT_EQ(ControllerModel::modeBits(ControllerModel::Close), closeRight);
}

TEST(ControllerModelTest, DiFunctionIsOptionOfTheHighestSetItem)
{
    struct Case
    {
        const char *bits;
        int function;
    } cases[] = {
        {"0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0", ControllerModel::DiSashContact},
        {"0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0", ControllerModel::DiMotionReduced},
        {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1", ControllerModel::DiDay},
        {"1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", ControllerModel::DiNoFunction},
        {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", ControllerModel::DiNoFunction},
        {"1,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0", ControllerModel::DiClose},
    };
    // In the last case both item 0 and item 12 are set and the result is DiClose, so the higher
    // item wins. Item 0 alone maps to no function, the same as an empty list.
    for (const Case &c : cases)
        EXPECT_EQ(ControllerModel::diFunction(QLatin1String(c.bits)), c.function) << c.bits;
}

TEST(ControllerModelTest, SetpointFollowsTheModeInForce)
{
    // Worked day setpoint: 0.5 m/s × 1.5 m × 0.25 m = 0.1875 m³/s, that is 187.5 l/s, expected for
    // both NoMode and Day.
    ControllerModel::Config config; // Vmax 300, Vmin 100, reduced 150, emergency 400, 0.5 m/s
    struct Case
    {
        ControllerModel::Mode lon;
        double setpoint;
        bool velocitySensorFault = false;
    } cases[] = {
        {ControllerModel::NoMode, 187.5}, // day: 0.5 m/s over 1.5 m x 0.25 m
        {ControllerModel::Day, 187.5},
        {ControllerModel::Reduced, 150},
        {ControllerModel::Emergency, 400},
        {ControllerModel::Close, 100},
        {ControllerModel::Open, 300},
        {ControllerModel::Day, 300, true}, // no face velocity to control by: Vmax, to be safe
    };
    for (const Case &c : cases) {
        ControllerModel::Inputs inputs;
        inputs.lonMode = c.lon;
        inputs.faultVelocitySensor = c.velocitySensorFault;
        const ControllerModel model = settled(config, inputs);
        EXPECT_DOUBLE_EQ(model.outputs().vSet, c.setpoint) << c.lon;
        // vAct equal to vSet shows that settle leaves the actual flow exactly on the setpoint.
        EXPECT_DOUBLE_EQ(model.outputs().vAct, c.setpoint) << c.lon;
    }
}

TEST(ControllerModelTest, PriorityDecidesBetweenNetworkAndDigitalInput)
{
    ControllerModel::Config config;
    config.di1Function = ControllerModel::DiOpen;
    ControllerModel::Inputs inputs;
    inputs.lonMode = ControllerModel::Close;
    inputs.di1Contact = true;

    inputs.lonPriority = false; // DI first
    // With the digital input first, the closed contact on DI1, configured as DiOpen, overrides the
    // network's Close.
    EXPECT_EQ(settled(config, inputs).outputs().actual, ControllerModel::Open);
    inputs.lonPriority = true;
    EXPECT_EQ(settled(config, inputs).outputs().actual, ControllerModel::Close);
    inputs.lonMode = ControllerModel::NoMode; // LON priority without a LON mode: the DI still counts
    EXPECT_EQ(settled(config, inputs).outputs().actual, ControllerModel::Open);
}

TEST(ControllerModelTest, ModeChangeMatrixAndVmaxKey)
{
    ControllerModel::Config config;
    // The mode-change matrix maps a requested mode to the mode put into force. requested stays
    // Reduced while actual becomes Close, and nvoMode_act is written in the closeRight form.
    config.modeChange[ControllerModel::Reduced] = ControllerModel::Close;
    ControllerModel::Inputs inputs;
    inputs.lonMode = ControllerModel::Reduced;
    ControllerModel model = settled(config, inputs);
    EXPECT_EQ(model.outputs().requested, ControllerModel::Reduced);
    EXPECT_EQ(model.outputs().actual, ControllerModel::Close);
    EXPECT_EQ(model.outputTexts().value(QStringLiteral("nvoMode_act")), closeRight);

    inputs.vmaxPressedSecondsAgo = 60; // within the 15 minutes of emergency operation
    model = settled(config, inputs);
    EXPECT_EQ(model.outputs().actual, ControllerModel::Emergency);
    // Emergency from the Vmax key also sets item 5 of nvoState, as read by itemSet.
    EXPECT_TRUE(ControllerModel::itemSet(model.outputTexts().value(QStringLiteral("nvoState")), 5));
    // 15 * 60 + 1 is 901 seconds, one past the emergency window, so the matrix result Close
    // applies again. Exactly 900 seconds is not checked here.
    inputs.vmaxPressedSecondsAgo = 15 * 60 + 1;
    EXPECT_EQ(settled(config, inputs).outputs().actual, ControllerModel::Close);
}

TEST(ControllerModelTest, StateBitsFromInputsAndFaults)
{
    ControllerModel::Config config; // DI1 sash contact, DI2 motion detector with reduced face velocity
    ControllerModel::Inputs inputs;
    inputs.sash = true;
    inputs.motion = false;
    inputs.faultMdt = true;
    inputs.faultReferenceSwitch = true;
    const QString state = settled(config, inputs).outputTexts().value(QStringLiteral("nvoState"));
    // The expected string pins every item position for sash open, no motion and the two faults, so
    // reordering the state items breaks this check.
    EXPECT_EQ(state, QStringLiteral("1,0,0,1,0,0,0,0,0,1,0,1,0,0,0,0"));
}

TEST(ControllerModelTest, FlowFollowsFirstOrderAndAlarmsAfterTheDelay)
{
    ControllerModel::Config config;
    config.alarmDelay = 10;
    ControllerModel::Inputs inputs;
    inputs.lonMode = ControllerModel::Open; // settled at 300 l/s
    ControllerModel model = settled(config, inputs);

    inputs.lonMode = ControllerModel::Close; // setpoint 100 l/s
    model.setInputs(inputs);
    // Worked: starting at 300 with a setpoint of 100, 100 + 200 × 0.3679 ≈ 173.58 l/s, checked to
    // within 0.01.
    model.step(ControllerModel::timeConstant);
    // One time constant covers 63 % of the step.
    EXPECT_NEAR(model.outputs().vAct, 100 + 200 * std::exp(-1.0), 0.01);
    EXPECT_FALSE(model.outputs().alarm);

    // A flow that cannot reach its setpoint: hold the setpoint far away by stepping with a huge
    // tolerance breach for longer than the delay.
    config.tolerancePercent = 0; // any deviation counts
    model.setConfig(config);
    // Twelve steps of 1.0 outlast the alarmDelay of 10, so the deviation, now measured against a
    // zero tolerance, has lasted long enough to raise the alarm.
    for (int i = 0; i < 12; ++i)
        model.step(1.0, 1.0); // noise keeps the measured flow off the setpoint
    EXPECT_TRUE(model.outputs().alarm);
    // While the alarm is up, nvoAlarm_V reads "100.0" followed by the flag 1.
    EXPECT_EQ(model.outputTexts().value(QStringLiteral("nvoAlarm_V")), QStringLiteral("100.0 1"));

    config.tolerancePercent = 10;
    model.setConfig(config);
    // Restoring a 10 % tolerance clears the alarm on the very next step, with no delay, and the
    // text falls back to "0.0 0".
    model.step(1.0);
    EXPECT_FALSE(model.outputs().alarm);
    EXPECT_EQ(model.outputTexts().value(QStringLiteral("nvoAlarm_V")), QStringLiteral("0.0 0"));
}

TEST(ControllerModelTest, OutputTextForms)
{
    ControllerModel::Inputs inputs;
    inputs.lonMode = ControllerModel::Open;
    // Default Config via {}: at Open the setpoint is Vmax, 300 l/s. Spread over the 1.5 m × 0.25 m
    // face, 0.3 m³/s gives 0.8 m/s, written with three decimals.
    const QHash<QString, QString> texts = settled({}, inputs).outputTexts();
    EXPECT_EQ(texts.value(QStringLiteral("nvoV_set")), QStringLiteral("300"));
    EXPECT_EQ(texts.value(QStringLiteral("nvoVeloc_act")), QStringLiteral("0.800"));
    // Exactly 13 texts are produced, so adding or dropping an output variable must update this
    // count.
    EXPECT_EQ(texts.size(), 13);
    for (const QString &volt :
         {QStringLiteral("nvoVolt_AI"), QStringLiteral("nvoVolt_AO"), QStringLiteral("nvoVolt_MDT")})
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d\\d$")).match(texts.value(volt)).hasMatch())
            << qPrintable(volt);
}
