// Field mapping through the widgets: raw fields to edit fields before the window goes live, edits to
// raw fields after, with the pending mark and the beep of every edit.
#include "WindowFixture.h"

#include "model/BitFieldSettings.h"
#include "tests/support/WaitFor.h"
#include "window/ApplyCancel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {
constexpr int SetVmax = 30;   // txtCp position of "UCPTsetVmax"
constexpr int LimitOpen = 20; // "UCPTlimitOpen"
constexpr int TimeLoop = 26;  // "UCPTtimeLoop"
constexpr int VTol = 15;      // "UCPTvTol"
constexpr int FieldVmax = 42; // "volume flow max :"
constexpr int FieldLimitOpen = 19;
constexpr int FieldTimeLoop = 27;

// Replaces a field's text the way a user does: select everything, type the new text.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}
} // namespace

class FieldBindingTest : public WindowFixture
{
};

TEST_F(FieldBindingTest, FlowShownInTheUnitAndTypedBackInLitresPerSecondWithMarkAndBeep)
{
    bind(1); // m³/h
    readCp(SetVmax, QStringLiteral("28"));
    EXPECT_EQ(field(FieldVmax)->text(), QStringLiteral("101")); // 28 x 3.6 = 100.8
    EXPECT_FALSE(binding->applyCancel().ChangesPending()) << "values read before activation are not edits";

    goLive();
    QSignalSpy beeps(&binding->applyCancel(), &ApplyCancel::beeped);
    typeInto(field(FieldVmax), QStringLiteral("100"));
    EXPECT_EQ(cp(SetVmax)->text(), QStringLiteral("28")); // 27.78 rounded
    EXPECT_EQ(field(FieldVmax)->text(), QStringLiteral("100")) << "the typed text stays";
    EXPECT_TRUE(ApplyCancel::showsMark(cp(SetVmax)));
    EXPECT_EQ(beeps.count(), 3) << "each change of the field beeps: \"1\", \"10\", \"100\"";
    EXPECT_TRUE(cmdApply->isEnabled());
    EXPECT_TRUE(cmdCancel->isEnabled());
    for (QPushButton *save : std::as_const(cmdSave))
        EXPECT_FALSE(save->isEnabled());
}

TEST_F(FieldBindingTest, TransformsOfEachKindBothWays)
{
    struct Case
    {
        int position;
        int field;
        qint16 unit;
        QString raw;
        QString shown;
        QString typed;
        QString written;
    };
    const Case cases[] = {
        {SetVmax, FieldVmax, 2, QStringLiteral("100"), QStringLiteral("212"), QStringLiteral("100"),
         QStringLiteral("47")},
        {SetVmax, FieldVmax, 0, QStringLiteral("300"), QStringLiteral("300"), QStringLiteral("abc"),
         QStringLiteral("abc")},
        {VTol, 15, 0, QStringLiteral("10 0"), QStringLiteral("10"), QStringLiteral("12"),
         QStringLiteral("12 0")},
        {12, 13, 0, QStringLiteral("30"), QStringLiteral("30"), QStringLiteral("45"), QStringLiteral("45")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        binding.reset();
        state.WindowLive = false;
        bind(c.unit);
        readCp(c.position, c.raw);
        EXPECT_EQ(field(c.field)->text(), c.shown);
        goLive();
        typeInto(field(c.field), c.typed);
        EXPECT_EQ(cp(c.position)->text(), c.written);
        EXPECT_TRUE(binding->applyCancel().isMarked(NvCpTable::indexOfCp(c.position)));
    }
}

TEST_F(FieldBindingTest, DisabledFieldsTakeNoTypingUntilAutomaticCalculationIsOff)
{
    bind(0);
    readCp(TimeLoop, QStringLiteral("1"));
    readCp(BitFieldSettings::ConfigControl, QStringLiteral("1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
    readCp(LimitOpen, QStringLiteral("38"));
    goLive();

    typeInto(field(FieldTimeLoop), QStringLiteral("9"));
    EXPECT_EQ(field(FieldTimeLoop)->text(), QStringLiteral("1"));
    typeInto(field(FieldLimitOpen), QStringLiteral("50"));
    EXPECT_EQ(field(FieldLimitOpen)->text(), QStringLiteral("38"));
    EXPECT_FALSE(binding->applyCancel().ChangesPending());

    pages->chkAutomatic()->click(); // off
    ASSERT_TRUE(field(FieldLimitOpen)->isEnabled());
    typeInto(field(FieldLimitOpen), QStringLiteral("50"));
    EXPECT_EQ(cp(LimitOpen)->text(), QStringLiteral("50"));
    EXPECT_FALSE(field(FieldTimeLoop)->isEnabled());
}

TEST_F(FieldBindingTest, RawCpAfterActivationLeavesTheFieldAlone)
{
    bind(0);
    readCp(SetVmax, QStringLiteral("300"));
    goLive();
    cp(SetVmax)->setText(QStringLiteral("250")); // typed in the raw view
    EXPECT_EQ(field(FieldVmax)->text(), QStringLiteral("300"));
}

TEST_F(FieldBindingTest, RawNviAlwaysReachesItsField)
{
    bind(0);
    goLive();
    nvi(0)->setText(QStringLiteral("0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0"));
    EXPECT_EQ(field(7)->text(), QStringLiteral("close"));
    nvi(0)->setText(QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
    EXPECT_EQ(field(7)->text(), QStringLiteral("---"));
    nvi(1)->setText(QStringLiteral("100.0 1"));
    EXPECT_EQ(field(10)->text(), QStringLiteral("LON"));
    nvi(1)->setText(QString());
    EXPECT_EQ(field(10)->text(), QStringLiteral("DI"));
    nvi(2)->setText(QStringLiteral("80"));
    EXPECT_EQ(field(39)->text(), QStringLiteral("80"));
    EXPECT_FALSE(binding->applyCancel().ChangesPending()) << "display fields write nothing back";
}

TEST_F(FieldBindingTest, ToleranceWithoutSecondPartIsReportedAndTheFieldKeepsItsText)
{
    bind(0);
    readCp(VTol, QStringLiteral("5 0"));
    readCp(VTol, QStringLiteral("7"));
    EXPECT_EQ(field(15)->text(), QStringLiteral("5"));
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_EQ(prompts.requests().first().title, QStringLiteral("LNS Device Plug-in"));
    EXPECT_EQ(prompts.requests().first().buttons, PromptButtons::Ok);
    EXPECT_TRUE(prompts.requests().first().text.contains(QStringLiteral("7")));
}

TEST_F(FieldBindingTest, FocusSelectsTheWholeText)
{
    bind(0);
    readCp(SetVmax, QStringLiteral("300"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    pages->setCurrentIndex(DevicePages::Setpoints);
    field(FieldVmax)->deselect();
    QTest::mouseClick(field(FieldVmax), Qt::LeftButton, {}, QPoint(4, 4));
    ZX_TRY_COMPARE(field(FieldVmax)->selectedText(), QStringLiteral("300"), 5000);
}
