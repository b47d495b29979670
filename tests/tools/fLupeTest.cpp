// The lens window on a device window: initial selections, the read-outs before and after the first
// tick, the flow unit, the state texts and faults, and closing.
#include "tools/fLupe.h"

#include "model/PlugInSettings.h"
#include "platform/ui/ScriptedPrompts.h"
#include "tools/LensReadout.h"
#include "window/DevicePages.h"
#include "window/fMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

class fLupeTest : public ::testing::Test
{
protected:
    // Every prompt raised while the fixture lives goes to the scripted stub. The destructor
    // installs null again once the windows are gone.
    fLupeTest() { PromptService::install(&prompts); }
    ~fLupeTest() override
    {
        // The lens goes before the main window it was built from. Setting the flow unit back to 0
        // keeps one test's unit from carrying into the next.
        lens.reset();
        window.reset();
        setFlowUnit(0);
        PromptService::install(nullptr);
    }

    // The flow unit is set before the main window is built. The lens is then made on that window's
    // tab pages, its nvoState field txtNvo(2) and its FlowUnit, with the hood path that ends up in
    // the title.
    fLupe &open(qint16 flowUnit = 0)
    {
        setFlowUnit(flowUnit);
        window = std::make_unique<fMain>();
        lens = std::make_unique<fLupe>(*window->SSTab1(), window->txtNvo(2), window->FlowUnit,
                                       QStringLiteral("Lab2/Floor3/Hood7"));
        return *lens;
    }
    // Text of the lens's k-th large read-out label, 0 to 2.
    QString readout(int k) const { return lens->lbl(k)->text(); }
    void select(int k, const char *entry)
    {
        // findText gives -1 for an entry that is not listed, which leaves the combo with no
        // selection. The table test checks each entry with findText first.
        lens->comboSelect(k)->setCurrentIndex(lens->comboSelect(k)->findText(QLatin1String(entry)));
    }

    ScriptedPrompts prompts;
    std::unique_ptr<fMain> window;
    std::unique_ptr<fLupe> lens;
};

TEST_F(fLupeTest, OpensWithItsSelectionsAndDotsUntilTheFirstTick)
{
    fLupe &l = open();
    EXPECT_EQ(l.windowTitle(), QStringLiteral("lens - Lab2/Floor3/Hood7"));
    EXPECT_TRUE(fLupe::LensOpen);
    EXPECT_EQ(l.comboSelect(0)->currentText(), QStringLiteral("actual face velocity"));
    EXPECT_EQ(l.comboSelect(1)->currentText(), QStringLiteral("actual volume flow"));
    EXPECT_EQ(l.comboSelect(2)->currentText(), QStringLiteral("volume flow simultaneity setpoint"));
    // 23 entries, the same count as the rows of the table in
    // EveryEntryShowsItsOwnSourceWithItsUnit.
    EXPECT_EQ(l.comboSelect(2)->count(), 23);
    EXPECT_FALSE(l.comboSelect(0)->isEditable());
    EXPECT_EQ(l.Timer1()->interval(), 500);
    EXPECT_TRUE(l.Timer1()->isActive());
    EXPECT_GE(l.lbl(0)->font().pointSize(), 72);
    window->txtNvo(11)->setText(QStringLiteral("0.512")); // actual face velocity
    // Setting the source field does not reach the lens by itself: until the first tick, every
    // read-out shows three dots.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(readout(k), QStringLiteral("...")) << k;
    // Waits for the 500 ms timer to tick on its own, up to 2 s, and carry the face velocity
    // across.
    EXPECT_TRUE(QTest::qWaitFor([&] { return readout(0) == QStringLiteral("0.512"); }, 2000));
    EXPECT_EQ(readout(1), QStringLiteral("---")) << "what the main window shows before a value";

    // A new choice shows at the next tick; the same quantity may show twice.
    select(2, "actual face velocity");
    // Changing a selection does not refresh the read-out. Timer1_Timer is called directly so the
    // test does not have to wait for the timer.
    EXPECT_EQ(readout(2), QStringLiteral("---"));
    l.Timer1_Timer();
    EXPECT_EQ(readout(2), QStringLiteral("0.512"));
}

TEST_F(fLupeTest, FlowsInCfmAsTheMainWindowShowsThem)
{
    open(2);
    window->txtNvo(8)->setText(QStringLiteral("100")); // nvoV_act in l/s
    lens->Timer1_Timer();
    // The lens shows exactly what the main window shows. With unit 2, 100 l/s × 2.119 ≈ 212 cfm.
    EXPECT_EQ(readout(1), window->SSTab1()->txtMyNVCP(35)->text());
    EXPECT_EQ(readout(1), QStringLiteral("212"));
}

TEST_F(fLupeTest, StateTextsAndFaultsFollowNvoState)
{
    open();
    select(0, "state MDT fault");
    select(1, "state digital input 1");
    select(2, "state auto zero fault");
    lens->Timer1_Timer();
    // Until a state word is written, both faults read "ok" and the digital input reads "---".
    EXPECT_EQ(readout(0), QStringLiteral("ok")) << "before nvoState is read";
    EXPECT_EQ(readout(1), QStringLiteral("---"));
    EXPECT_EQ(readout(2), QStringLiteral("ok"));

    // Item 1: digital input 1 active; item 10: MDT fault.
    window->txtNvo(2)->setText(QStringLiteral("1,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0"));
    lens->Timer1_Timer();
    // Entries not flagged in the word keep "ok", as auto zero fault does here.
    EXPECT_EQ(readout(0), QStringLiteral("fault"));
    EXPECT_EQ(readout(1), QStringLiteral("active"));
    EXPECT_EQ(readout(2), QStringLiteral("ok"));

    window->txtNvo(2)->setText(QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
    lens->Timer1_Timer();
    EXPECT_EQ(readout(0), QStringLiteral("ok"));
    EXPECT_EQ(readout(1), QStringLiteral("not active"));
}

TEST_F(fLupeTest, EveryEntryShowsItsOwnSourceWithItsUnit)
{
    open(1); // flows in m³/h
    // Items 9 and 11: the auto zero and velocity sensor faults.
    window->txtNvo(2)->setText(QStringLiteral("0,0,0,0,0,0,0,0,1,0,1,0,0,0,0,0"));
    // Each field and state label gets its own index in its text, so the table can show which
    // source an entry reads.
    for (int i = 0; i < DevicePages::FieldCount; ++i)
        window->SSTab1()->txtMyNVCP(i)->setText(QStringLiteral("field %1").arg(i));
    for (int i = 0; i < DevicePages::StateCount; ++i)
        window->SSTab1()->lblState(i)->setText(QStringLiteral("label %1").arg(i));
    const struct
    {
        const char *entry;
        const char *shown;
        const char *unit; // beside the read-out, as beside the field
    } rows[] = {
        {"actual face velocity", "field 37", "m/s"},
        {"actual volume flow", "field 35", "m\u00B3/h"},
        {"face velocity setpoint", "field 38", "m/s"},
        {"Mode actual", "field 12", ""},
        {"Mode feedback", "field 11", ""},
        {"Mode LON", "field 7", ""},
        {"Priority (digital input / LON)", "field 10", ""},
        {"simultaneity level", "field 39", "%"},
        {"simultaneity volume flow setpoint", "field 40", "m\u00B3/h"},
        {"state auto zero", "label 2", ""},
        {"state auto zero fault", "fault", ""},
        {"state digital input 1", "label 0", ""},
        {"state digital input 2", "label 1", ""},
        {"state MDT fault", "ok", ""},
        {"state reduced face velocity", "label 3", ""},
        {"state reference switch fault", "ok", ""},
        {"state velocity sensor fault", "fault", ""},
        {"voltage AI", "field 30", "V"},
        {"voltage AO", "field 31", "V"},
        {"voltage MDT", "field 32", "V"},
        {"voltage offset MDT", "field 33", "V"},
        {"volume flow setpoint", "field 36", "m\u00B3/h"},
        {"volume flow simultaneity setpoint", "field 40", "m\u00B3/h"},
    };
    // The table must cover every entry of the combo exactly once.
    ASSERT_EQ(lens->comboSelect(0)->count(), int(std::size(rows)));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.entry);
        ASSERT_GE(lens->comboSelect(0)->findText(QLatin1String(row.entry)), 0);
        // Resetting the label means a value left over from the previous row cannot pass for this
        // row's.
        lens->lbl(0)->setText(QStringLiteral("before"));
        select(0, row.entry);
        lens->Timer1_Timer();
        EXPECT_EQ(readout(0), QLatin1String(row.shown));
        EXPECT_EQ(lens->lblUnit(0)->text(), QString::fromUtf8(row.unit));
    }
}

TEST_F(fLupeTest, CloseAndEscStopTheTimerAndClearTheFlag)
{
    fLupe &l = open();
    l.show();
    // Esc on a child combo closes the lens. Closing hides it, clears LensOpen and stops its timer.
    QTest::keyClick(l.comboSelect(1), Qt::Key_Escape);
    EXPECT_FALSE(l.isVisible());
    EXPECT_FALSE(fLupe::LensOpen);
    EXPECT_FALSE(l.Timer1()->isActive());

    // open() builds a fresh lens, so the selection is back to its default and not what was picked
    // before.
    fLupe &again = open();
    again.show();
    EXPECT_EQ(again.comboSelect(1)->currentText(), QStringLiteral("actual volume flow")) << "not kept";
    again.cmdClose()->click();
    EXPECT_FALSE(fLupe::LensOpen);
}
