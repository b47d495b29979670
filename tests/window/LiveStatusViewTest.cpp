// The live status display through the widgets: output fields to display fields, labels and lamps;
// the window timer's mode indication, driven tick by tick.
#include "WindowFixture.h"

#include "model/BitFieldSettings.h"
#include "window/ApplyCancel.h"
#include "window/Lamp.h"
#include "window/LiveStatusView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {
// Lamp and label colours the tests compare against. Lit is the background of a lit mode label, and
// of the Vmax label in its lit blink phase.
const QColor Red(255, 0, 0);
const QColor Green(0, 255, 0);
const QColor Lit(255, 255, 192);
// The application palette's button colour. The tests expect it on a label in its dark blink phase.
QColor buttonFace()
{
    return QApplication::palette().color(QPalette::Button);
}
// Reads the label palette's Window role, which is where the view puts its lit or dark background.
QColor background(const QLabel *label)
{
    return label->palette().color(QPalette::Window);
}
// Builds the 16-entry form of a set of items from 1-based positions, which must lie in 1..16. For
// example, items({1, 5, 9}) gives "1,0,0,0,1,0,0,0,1,0,0,0,0,0,0,0", and items({}) gives sixteen
// zeros.
QString items(std::initializer_list<int> set)
{
    QStringList list(16, QStringLiteral("0"));
    for (int item : set)
        list[item - 1] = QStringLiteral("1");
    return list.join(QLatin1Char(','));
}
// The text a mode display field shows when no mode applies.
const QString NoMode = QStringLiteral("---");
} // namespace

class LiveStatusViewTest : public WindowFixture
{
protected:
    // Binds in unit 0 first, then loads the device values whose DI functions the tests rely on,
    // then goes live.
    void SetUp() override
    {
        bind(0);
        readTypicalDevice(); // DI 1 "day operation", DI 2 "sash window contact"
        goLive();
    }
    // Calls the timer handler directly, one call per tick, so each test steps through the blink
    // phases exactly.
    void tick() { binding->liveStatus().Timer1_Timer(); }
    // The timer acts only while the Mode page is current, as the last test shows, so tests that
    // tick switch here first.
    void onModePage() { pages->setCurrentIndex(DevicePages::Mode); }
    // Index of the one lit mode label, -1 when none is lit, -2 when several are.
    int litModeLabel() const
    {
        // Starts at -1 and records the first lit row. A second lit row turns the result into -2,
        // and it stays -2 because every later lit row finds it no longer -1. For example, if rows
        // 1 and 3 are lit, the result goes from 1 to -2.
        int lit = -1;
        for (int r = 0; r < 5; ++r) {
            if (background(pages->modeLabel(r)) == Lit)
                lit = lit == -1 ? r : -2;
        }
        return lit;
    }
};

TEST_F(LiveStatusViewTest, StateBitsGiveStateTextsLampsAndTheVmaxIndication)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pages->shapeState(i)->color(), QColor(255, 255, 128)) << "yellow before the first value";
    // Item 1 is set, so only state 0 is expected to be active. Items 5 and 9 being set leaves
    // states 1 to 3 not active.
    nvo(2)->setText(items({1, 5, 9}));
    EXPECT_EQ(pages->lblState(0)->text(), QStringLiteral("active"));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(pages->lblState(i)->text(), QStringLiteral("not active"));
    EXPECT_EQ(pages->shapeState(0)->color(), Red);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(pages->shapeState(i)->color(), Green);
    // Fault and no fault differ in shape as well, for those who cannot tell red from green.
    EXPECT_EQ(pages->shapeState(0)->shape(), Lamp::Shape::Warning);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(pages->shapeState(i)->shape(), Lamp::Shape::Tick);

    // With item 1 set, a tick on the Mode page lights no mode label. It writes the emergency text
    // and lights the Vmax label instead.
    onModePage();
    tick();
    EXPECT_EQ(litModeLabel(), -1);
    EXPECT_EQ(field(48)->text(), QStringLiteral("emergency operation"));
    EXPECT_EQ(background(pages->lblVmax()), Lit);
    tick();
    EXPECT_EQ(background(pages->lblVmax()), buttonFace()) << "blinks: dark on the next tick";

    // Two entries instead of sixteen. The view treats this as no item set at all, so every lamp
    // turns green.
    nvo(2)->setText(QStringLiteral("0,1"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pages->shapeState(i)->color(), Green);
    EXPECT_EQ(pages->lblState(0)->text(), QStringLiteral("not active")) << "a short text has no item set";
}

TEST_F(LiveStatusViewTest, OutputsReachTheirFields)
{
    // Rebinding in the other unit, so that nvo 8's raw value is converted before it is shown.
    bind(1); // m³/h
    EXPECT_EQ(pages->shapeAlarm()->shape(), Lamp::Shape::Circle) << "no value yet";
    // The last token of nvo 7 picks the lamp: "1" gives a red warning and "0" gives a green tick.
    nvo(7)->setText(QStringLiteral("100.0 1"));
    EXPECT_EQ(pages->shapeAlarm()->color(), Red);
    EXPECT_EQ(pages->shapeAlarm()->shape(), Lamp::Shape::Warning);
    nvo(7)->setText(QStringLiteral("0.0 0"));
    EXPECT_EQ(pages->shapeAlarm()->color(), Green);
    EXPECT_EQ(pages->shapeAlarm()->shape(), Lamp::Shape::Tick);
    // Both outputs get the left-hand item form. Field 11 reads it, while field 12 stays empty of a
    // mode.
    nvo(0)->setText(items({1}));
    nvo(1)->setText(items({1}));
    EXPECT_EQ(field(11)->text(), QStringLiteral("day operation"));
    EXPECT_EQ(field(12)->text(), NoMode) << "mode actual accepts the right-hand form only";
    // The raw flow value is converted to the bound unit, so the shown text differs from the raw
    // one. nvo 3 and nvo 11 below are passed through unchanged.
    nvo(8)->setText(QStringLiteral("28"));
    EXPECT_EQ(field(35)->text(), QStringLiteral("101"));
    nvo(3)->setText(QStringLiteral("5.23"));
    EXPECT_EQ(field(30)->text(), QStringLiteral("5.23"));
    nvo(11)->setText(QStringLiteral("0.500"));
    EXPECT_EQ(field(37)->text(), QStringLiteral("0.500"));
}

TEST_F(LiveStatusViewTest, ModeInForceByPriority)
{
    struct Case
    {
        const char *what;
        QString priority; // nviMode_prio raw: "... 1" LON, "... 0" DI
        QString networkMode;
        QString state;
        QString di1;
        QString di2;
        // Expected lit row. These cases show that rows 0, 1, 3 and 4 match diOptionValue indices
        // 0, 1, 3 and 4.
        int lit;
    };
    const QString lon = QStringLiteral("100.0 1");
    const QString di = QStringLiteral("0.0 0");
    const QString reduced = BitFieldSettings::diOptionValue(1);
    const QString close = BitFieldSettings::diOptionValue(3);
    const QString open = BitFieldSettings::diOptionValue(4);
    const QString none = items({});
    // Each case expects a different row than the case before. A mode change lights its new label
    // on the next tick, so one tick per case suffices whatever the blink phase is.
    const Case cases[] = {
        {"DI priority: DI 2 beats the network", di, reduced, items({2}), open, close, 3},
        {"DI priority: DI 1 beats DI 2", di, reduced, items({1, 2}), open, close, 4},
        {"LON priority: only the network", lon, reduced, items({1, 2}), open, close, 1},
        {"LON priority, no network mode: day label", lon, none, items({1}), open, close, 0},
        {"a DI function that is no mode does not count", di, reduced, items({1}),
         BitFieldSettings::diOptionValue(10), close, 1},
    };
    onModePage();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        nvi(1)->setText(c.priority);
        nvi(0)->setText(c.networkMode);
        nvo(2)->setText(c.state);
        cp(BitFieldSettings::ConfigDi1)->setText(c.di1);
        cp(BitFieldSettings::ConfigDi2)->setText(c.di2);
        // Resets all five mode labels to one common palette before the tick, so a label left lit
        // by an earlier case is not counted again.
        for (int r = 0; r < 5; ++r)
            pages->modeLabel(r)->setPalette(pages->lblVmax()->palette());
        tick();
        EXPECT_EQ(litModeLabel(), c.lit);
    }
}

TEST_F(LiveStatusViewTest, BlinkingOverTicksAndModeChange)
{
    onModePage();
    nvi(1)->setText(QStringLiteral("100.0 1"));
    nvi(0)->setText(BitFieldSettings::diOptionValue(3)); // close, right-hand form
    // Successive ticks alternate the lit label between on and off.
    tick();
    EXPECT_EQ(litModeLabel(), 3);
    tick();
    EXPECT_EQ(litModeLabel(), -1);
    tick();
    EXPECT_EQ(litModeLabel(), 3);
    // The mode changes while the label is in its lit phase.
    nvi(0)->setText(BitFieldSettings::diOptionValue(0)); // day
    tick();
    EXPECT_EQ(litModeLabel(), 0) << "lighting the new label darkens the old one";
    EXPECT_EQ(field(48)->text(), NoMode);
    EXPECT_EQ(background(pages->lblVmax()), buttonFace());
}

TEST_F(LiveStatusViewTest, TimerActsOnlyOnTheModePageAndPendingDiShowsNoMode)
{
    // Items 1 and 2 are set before the page switch, so only the page decides whether the tick
    // writes anything.
    nvo(2)->setText(items({1, 2}));
    // On any page other than Mode, the tick leaves the DI fields, labels and mode field untouched.
    pages->setCurrentIndex(DevicePages::Diagnostics);
    tick();
    EXPECT_EQ(field(8)->text(), QStringLiteral("---"));
    EXPECT_EQ(litModeLabel(), -1);
    EXPECT_EQ(field(48)->text(), QStringLiteral("---"));

    onModePage();
    tick();
    EXPECT_EQ(field(8)->text(), QStringLiteral("day operation")) << "catches up on the Mode page";
    EXPECT_EQ(field(9)->text(), NoMode) << "sash window contact is no mode";

    // Clicking an option is an edit that has not been applied. While the DI configuration is
    // pending, field 8 shows no mode.
    pages->optDi1(2)->click(); // edited, not applied
    tick();
    EXPECT_EQ(field(8)->text(), NoMode);
    // Cancel discards both DI edits, so the next tick goes back to the applied DI 1 function.
    pages->optDi2(4)->click();
    binding->applyCancel().cancel();
    tick();
    EXPECT_EQ(field(8)->text(), QStringLiteral("day operation"));
}
