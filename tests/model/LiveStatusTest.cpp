/*
 * Checks the live-status logic that turns changes of the device outputs and a periodic tick into
 * field texts, lamp colours and blinking mode labels. outputChanged maps an output index to a
 * field text, an alarm lamp, or the state texts and fault lamps drawn from a 16-item state list.
 * tick works on TickInputs and returns label colours, which the Ticks fixture feeds back into the
 * next call, so blinking depends on the sequence of ticks. modeInForce and blinkingLabel are
 * tested on their own for the priority rule and the label each mode lights.
 */
#include "model/LiveStatus.h"

#include "model/BitFieldSettings.h"
#include "model/BitList.h"
#include "model/FlowUnit.h"
#include "model/ModeText.h"

#include <gtest/gtest.h>

namespace {
using C = StatusColour;
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QString stateWith(std::initializer_list<int> items)
{
    // Builds a 16-item state list through BitList, so the text has the format the code under test
    // reads, with the given items set.
    QString text = BitList::allClear(16);
    for (int item : items)
        text = BitList::withItem(text, item, true);
    return text;
}

// The same single set item at either end of the list. Output 0 accepts both forms, while output 1
// accepts only kDay.
const QString kDay = s("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1");
const QString kDayLeft = s("1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");

TEST(StatusColour, FixedColours)
{
    EXPECT_EQ(fixedRgb(C::Red), (Rgb{255, 0, 0}));
    EXPECT_EQ(fixedRgb(C::Green), (Rgb{0, 255, 0}));
    EXPECT_EQ(fixedRgb(C::Yellow), (Rgb{255, 255, 128}));
    EXPECT_EQ(fixedRgb(C::LightYellow), (Rgb{255, 255, 192}));
    // ButtonFace has no fixed RGB value.
    EXPECT_FALSE(fixedRgb(C::ButtonFace).has_value());
    EXPECT_EQ(LiveStatus::InitialLamp, C::Yellow);
}

TEST(LiveStatusOutputs, TextFields)
{
    struct Case
    {
        int output;
        QString text;
        qint16 unit;
        int field;
        QString expected;
    };
    // Outputs 0 and 1 give mode words, and outputs 3 to 6, 11 and 12 copy their text. Outputs 8 to
    // 10 are flows converted into the unit shown: 28 l/s × 3.6 = 100.8 gives 101 m³/h, and unit 7
    // gives an empty text. None of these set a lamp or the state.
    const Case cases[] = {
        {0, kDay, LitresPerSecond, 11, s("day operation")},
        {0, kDayLeft, LitresPerSecond, 11, s("day operation")},
        {1, kDay, LitresPerSecond, 12, s("day operation")},
        {1, kDayLeft, LitresPerSecond, 12, s("---")}, // mode actual: right-hand form only
        {0, s("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"), LitresPerSecond, 11, s("---")},
        {3, s("5.23"), LitresPerSecond, 30, s("5.23")},
        {4, s("2.00"), CubicMetresPerHour, 31, s("2.00")},
        {5, s("0.15"), LitresPerSecond, 32, s("0.15")},
        {6, s("0.01"), LitresPerSecond, 33, s("0.01")},
        {8, s("28"), CubicMetresPerHour, 35, s("101")},
        {9, s("100"), CubicFeetPerMinute, 36, s("212")},
        {10, s("350"), LitresPerSecond, 40, s("350")},
        {8, s("---"), CubicMetresPerHour, 35, s("---")},
        {9, s("28"), 7, 36, s("")},
        {11, s("0.500"), CubicMetresPerHour, 37, s("0.500")}, // velocities are never converted
        {12, s("0.400"), LitresPerSecond, 38, s("0.400")},
    };
    for (const Case &c : cases) {
        const OutputDisplay d = LiveStatus::outputChanged(c.output, c.text, c.unit, kEnglish);
        EXPECT_EQ(d.field, c.field) << c.output;
        EXPECT_EQ(d.fieldText, c.expected) << c.output;
        EXPECT_FALSE(d.alarmLamp.has_value());
        EXPECT_FALSE(d.state.has_value());
    }
}

TEST(LiveStatusOutputs, AlarmLampFromLastCharacter)
{
    // Output 7 sets only the alarm lamp, from the last character of its text. "1" gives red and
    // anything else gives green, so a trailing blank or an empty text also gives green.
    const std::pair<const char *, C> cases[] = {
        {"100.0 1", C::Red}, {"0.0 0", C::Green}, {"1", C::Red}, {"", C::Green}, {"100.0 1 ", C::Green}};
    for (const auto &[text, colour] : cases) {
        const OutputDisplay d = LiveStatus::outputChanged(7, s(text), LitresPerSecond, kEnglish);
        EXPECT_EQ(d.field, -1);
        ASSERT_TRUE(d.alarmLamp.has_value());
        EXPECT_EQ(*d.alarmLamp, colour) << text;
    }
}

TEST(LiveStatusOutputs, StateTextsAndFaultLamps)
{
    // Output 2 carries the state list. Items 1 to 4 and 9 to 12 between them drive the four state
    // texts and the four fault lamps, so items 1, 5 and 9 make the first text active and the first
    // lamp red.
    const OutputDisplay d = LiveStatus::outputChanged(2, stateWith({1, 5, 9}), LitresPerSecond, kEnglish);
    EXPECT_EQ(d.field, -1);
    ASSERT_TRUE(d.state.has_value());
    EXPECT_EQ(d.state->stateTexts,
              (std::array<QString, 4>{s("active"), s("not active"), s("not active"), s("not active")}));
    EXPECT_EQ(d.state->faultLamps, (std::array<C, 4>{C::Red, C::Green, C::Green, C::Green}));

    const StateDisplay all = LiveStatus::stateDisplay(stateWith({1, 2, 3, 4, 9, 10, 11, 12}));
    EXPECT_EQ(all.stateTexts, (std::array<QString, 4>{s("active"), s("active"), s("active"), s("active")}));
    EXPECT_EQ(all.faultLamps, (std::array<C, 4>{C::Red, C::Red, C::Red, C::Red}));

    // Items 5..8 and 13..16 show nothing here.
    const StateDisplay other = LiveStatus::stateDisplay(stateWith({5, 6, 7, 8, 13, 14, 15, 16}));
    EXPECT_EQ(other.stateTexts[0], s("not active"));
    EXPECT_EQ(other.faultLamps, (std::array<C, 4>{C::Green, C::Green, C::Green, C::Green}));

    // The expected display with nothing set: every text is not active and every lamp is green.
    const StateDisplay none = {{s("not active"), s("not active"), s("not active"), s("not active")},
                               {C::Green, C::Green, C::Green, C::Green}};
    // Texts too short for the fault items, or no bit list at all, leave every lamp green.
    for (const char *text : {"", "1", "1,1,1", "nvoState:", "1,1,1,1,0,0,0,0"})
        EXPECT_EQ(LiveStatus::stateDisplay(s(text)).faultLamps, none.faultLamps) << text;
    // A null text gives this full all-clear display, texts included.
    EXPECT_EQ(LiveStatus::stateDisplay(QString()), none);
    EXPECT_EQ(LiveStatus::stateDisplay(s("1,0")).stateTexts[0], s("active")); // short: the items it has
}

TEST(LiveStatusOutputs, UnknownOutputChangesNothing)
{
    // Outputs -1, 13 and 99 leave the field at -1 and set neither a lamp nor the state.
    for (int output : {-1, 13, 99}) {
        const OutputDisplay d = LiveStatus::outputChanged(output, kDay, LitresPerSecond, kEnglish);
        EXPECT_EQ(d.field, -1);
        EXPECT_FALSE(d.alarmLamp || d.state);
    }
}

// A small fixture that keeps the label backgrounds between ticks, as the widget does.
class Ticks : public ::testing::Test
{
protected:
    // Runs one tick and copies the returned mode and Vmax label colours into the next input, since
    // the blink state lives only in those colours. The tick must give a result because the mode
    // tab is selected.
    TickResult tick()
    {
        const auto result = LiveStatus::tick(in);
        EXPECT_TRUE(result.has_value());
        in.modeLabels = result->modeLabels;
        in.vmaxLabel = result->vmaxLabel;
        return *result;
    }
    // Returns the index of the label shown in LightYellow, or -1 if there is none; a second lit
    // label fails the test.
    static int litLabel(const TickResult &r)
    {
        int lit = -1;
        for (int i = 0; i < 5; ++i) {
            if (r.modeLabels[static_cast<size_t>(i)] == C::LightYellow) {
                EXPECT_EQ(lit, -1) << "two labels lit";
                lit = i;
            }
        }
        return lit;
    }

    // Starting inputs: mode tab shown, all-clear state, DI functions open and close, no network
    // mode, LON priority.
    TickInputs in = [] {
        TickInputs inputs;
        inputs.modeTabSelected = true;
        inputs.nvoState = BitList::allClear(16);
        inputs.configDi1 = BitFieldSettings::diOptionValue(4); // open
        inputs.configDi2 = BitFieldSettings::diOptionValue(3); // close
        inputs.networkMode = s("---");
        inputs.priority = s("LON");
        return inputs;
    }();
};

TEST_F(Ticks, NothingHappensOffTheModeTab)
{
    in.modeTabSelected = false;
    in.nvoState = stateWith({1, 5});
    // Off the mode tab, tick gives nothing even when state items are set.
    EXPECT_FALSE(LiveStatus::tick(in).has_value());
}

TEST_F(Ticks, DiTexts)
{
    struct Case
    {
        std::initializer_list<int> state;
        bool di1Pending;
        bool di2Pending;
        const char *di1;
        const char *di2;
    };
    // State items 1 and 2 show the functions configured for DI 1 and DI 2; a clear item shows
    // "---".
    const Case cases[] = {
        {{}, false, false, "---", "---"},      {{1}, false, false, "open", "---"},
        {{2}, false, false, "---", "close"},   {{1, 2}, false, false, "open", "close"},
        {{1, 2}, true, false, "---", "close"}, // a pending edit blanks only its own row
        {{1, 2}, false, true, "open", "---"},
    };
    for (const Case &c : cases) {
        in.nvoState = stateWith(c.state);
        in.configDi1Pending = c.di1Pending;
        in.configDi2Pending = c.di2Pending;
        const TickResult r = tick();
        EXPECT_EQ(r.di1Text, s(c.di1));
        EXPECT_EQ(r.di2Text, s(c.di2));
    }
    // A DI function that is not a mode, and a left-hand form, show "---" while active.
    in.nvoState = stateWith({1, 2});
    in.configDi1Pending = in.configDi2Pending = false;
    in.configDi1 = BitFieldSettings::diOptionValue(10);
    in.configDi2 = ModeText::leftHandForm(0);
    const TickResult r = tick();
    EXPECT_EQ(r.di1Text, s("---"));
    EXPECT_EQ(r.di2Text, s("---"));
}

TEST(LiveStatusModeInForce, Priority)
{
    struct Case
    {
        const char *network;
        const char *priority;
        const char *di1;
        const char *di2;
        const char *expected;
    };
    // With DI priority, a DI 1 mode wins over DI 2, which wins over the network mode. With LON or
    // an empty priority only the network mode counts. "---" everywhere gives an empty text.
    const Case cases[] = {
        {"reduced operation", "DI", "---", "close", "close"},
        {"reduced operation", "DI", "open", "close", "open"},
        {"reduced operation", "DI", "---", "---", "reduced operation"},
        {"reduced operation", "LON", "open", "close", "reduced operation"},
        {"---", "LON", "open", "---", ""},
        {"---", "DI", "---", "---", ""},
        {" ---", "DI", "--- ", "---", ""}, // compared after trimming
        {"open ", " DI ", "---", "---", "open"},
        {"day operation", "", "open", "close", "day operation"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LiveStatus::modeInForce(s(c.network), s(c.priority), s(c.di1), s(c.di2)), s(c.expected))
            << c.network << " / " << c.priority;
}

TEST_F(Ticks, DiTwoWinsOverNetworkWithDiPriority)
{
    in.priority = s("DI");
    in.networkMode = s("reduced operation");
    in.nvoState = stateWith({2});
    // DI priority lets DI 2's close win over reduced operation, so label 3 lights.
    const TickResult r = tick();
    EXPECT_EQ(r.modeInForce, s("close"));
    EXPECT_EQ(litLabel(r), 3);
}

TEST_F(Ticks, NoModeInForceBlinksDay)
{
    in.priority = s("LON");
    in.nvoState = stateWith({1}); // DI 1 "open" does not count with LON priority
    // With no mode in force, the day label blinks by default and the Vmax key shows as off.
    const TickResult r = tick();
    EXPECT_EQ(r.modeInForce, QString());
    EXPECT_EQ(litLabel(r), 0);
    EXPECT_EQ(r.vmaxKeyText, s("---"));
    EXPECT_EQ(r.vmaxLabel, C::ButtonFace);
}

TEST_F(Ticks, BlinkPeriodIsTwoTicks)
{
    in.networkMode = s("close");
    std::vector<int> lit;
    for (int i = 0; i < 6; ++i)
        lit.push_back(litLabel(tick()));
    // The label in force is lit on one tick and dark on the next.
    EXPECT_EQ(lit, (std::vector<int>{3, -1, 3, -1, 3, -1}));
}

TEST_F(Ticks, ModeChangeDarkensTheOldLabelWhenTheNewOneLights)
{
    in.networkMode = s("close");
    EXPECT_EQ(litLabel(tick()), 3);
    in.networkMode = s("open");
    // "open" was dark: it lights and every other label goes dark.
    TickResult r = tick();
    EXPECT_EQ(litLabel(r), 4);
    EXPECT_EQ(r.modeLabels[3], C::ButtonFace);
    r = tick();
    EXPECT_EQ(litLabel(r), -1);

    // Darkening a lit label leaves another lit label as it is.
    in.modeLabels = {C::LightYellow, C::ButtonFace, C::ButtonFace, C::ButtonFace, C::LightYellow};
    // Label 4 is in force and was lit, so it goes dark; label 0 stays lit because only the label
    // in force is toggled.
    r = tick();
    EXPECT_EQ(r.modeLabels,
              (std::array<C, 5>{C::LightYellow, C::ButtonFace, C::ButtonFace, C::ButtonFace, C::ButtonFace}));
}

TEST_F(Ticks, VmaxKeyOverridesModes)
{
    in.networkMode = s("close");
    EXPECT_EQ(litLabel(tick()), 3);
    // This set includes item 5, which the tooltip names as the Vmax key.
    in.nvoState = stateWith({1, 5, 9});
    TickResult r = tick();
    EXPECT_EQ(r.modeLabels,
              (std::array<C, 5>{C::ButtonFace, C::ButtonFace, C::ButtonFace, C::ButtonFace, C::ButtonFace}));
    EXPECT_EQ(r.vmaxKeyText, s("emergency operation"));
    EXPECT_EQ(r.vmaxLabel, C::LightYellow);
    r = tick();
    EXPECT_EQ(r.vmaxLabel, C::ButtonFace);
    r = tick();
    EXPECT_EQ(r.vmaxLabel, C::LightYellow);
    // DI texts are still worked out while the key is in force.
    EXPECT_EQ(r.di1Text, s("open"));

    // The key released: the Vmax label goes dark and the mode blinks again.
    in.nvoState = BitList::allClear(16);
    // Once the key is released, the mode label lights again on the very next tick.
    r = tick();
    EXPECT_EQ(r.vmaxKeyText, s("---"));
    EXPECT_EQ(r.vmaxLabel, C::ButtonFace);
    EXPECT_EQ(litLabel(r), 3);
}

TEST(LiveStatusBlink, LabelOfMode)
{
    // Each mode word maps to one of the five labels; an empty or "---" mode falls back to label 0.
    EXPECT_EQ(LiveStatus::blinkingLabel(s("day operation")), 0);
    EXPECT_EQ(LiveStatus::blinkingLabel(s("reduced operation")), 1);
    EXPECT_EQ(LiveStatus::blinkingLabel(s("emergency operation")), 2);
    EXPECT_EQ(LiveStatus::blinkingLabel(s("close")), 3);
    EXPECT_EQ(LiveStatus::blinkingLabel(s("open")), 4);
    EXPECT_EQ(LiveStatus::blinkingLabel(QString()), 0);
    EXPECT_EQ(LiveStatus::blinkingLabel(s("---")), 0);
}
} // namespace
