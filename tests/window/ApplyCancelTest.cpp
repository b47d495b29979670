// Pending marks and cancel on the assembled controls. Apply against the object server is in
// ApplyObjectServerTest.
#include "WindowFixture.h"

#include "model/BitFieldSettings.h"
#include "model/TextContrast.h"
#include "platform/ui/EventLog.h"
#include "window/ApplyCancel.h"
#include "window/PendingFrame.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

class ApplyCancelTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        bind(1);
        readTypicalDevice();
        goLive();
    }
    // Shortcut to the binding's apply/cancel controller, through which every test below reads
    // marks, pending state and signals.
    ApplyCancel &pending() { return binding->applyCancel(); }
};

// A key press in a raw field marks it and beeps once. A key press in an input network variable
// marks it and records it as pending, but does not beep again. An output variable is never marked.
TEST_F(ApplyCancelTest, KeyPressesInRawFieldsMark)
{
    // The spy is attached before the first key press, so the counts below are running totals for
    // this test.
    QSignalSpy beeps(&pending(), &ApplyCancel::beeped);
    QTest::keyClick(cp(12), Qt::Key_5);
    EXPECT_TRUE(ApplyCancel::showsMark(cp(12)));
    EXPECT_EQ(beeps.count(), 1);
    QTest::keyClick(nvi(2), Qt::Key_7);
    EXPECT_TRUE(ApplyCancel::showsMark(nvi(2)));
    EXPECT_TRUE(pending().isMarked(2));
    EXPECT_EQ(beeps.count(), 1) << "no beep for a network variable";
    QTest::keyClick(nvo(3), Qt::Key_1);
    EXPECT_FALSE(ApplyCancel::showsMark(nvo(3))) << "output variables are never marked";
}

// Three kinds of control are edited and then undone by one Cancel: the raw text behind a converted
// field, the lock check box with the red window it brings, and an option in the Di1 group.
TEST_F(ApplyCancelTest, CancelRestoresRawTextsFieldsAndBitControls)
{
    // Setting the converted field rewrites cp(31): 500 m³/h divided by 3.6 is 138.9, which rounds
    // to the 139 checked on the next line.
    field(41)->setText(QStringLiteral("500")); // volume flow min, m³/h
    EXPECT_EQ(cp(31)->text(), QStringLiteral("139"));
    pages->check_LockAO()->click();
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(255, 0, 0));
    pages->optDi1(4)->click();

    // The spy is attached only now, so the expected count of 1 is the single pending-state change
    // the cancel sends, not any change from the edits.
    QSignalSpy pendingState(&pending(), &ApplyCancel::pendingStateChanged);
    cmdCancel->click();
    EXPECT_EQ(cp(31)->text(), QStringLiteral("100"));
    // The restored raw 100 times 3.6 gives the 360 m³/h shown.
    EXPECT_EQ(field(41)->text(), QStringLiteral("360")) << "the restored value in the current unit";
    EXPECT_EQ(pages->check_LockAO()->checkState(), Qt::Unchecked);
    // The window's palette is back to the application's Button colour, so the lock's red went with
    // the cancelled check.
    EXPECT_EQ(window.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    EXPECT_TRUE(pages->optDi1(0)->isChecked());
    // The bit controls keep their values in raw positions too (ConfigControl, ConfigDi1), and none
    // of those may keep a mark.
    for (int position : {31, BitFieldSettings::ConfigControl, BitFieldSettings::ConfigDi1})
        EXPECT_FALSE(ApplyCancel::showsMark(cp(position))) << position;
    EXPECT_TRUE(state.WindowLive);
    EXPECT_FALSE(pending().ChangesPending());
    EXPECT_FALSE(cmdApply->isEnabled());
    EXPECT_FALSE(cmdCancel->isEnabled());
    EXPECT_TRUE(cmdSave.first()->isEnabled());
    EXPECT_EQ(pendingState.count(), 1);
    EXPECT_EQ(echLog->entries().size(), 0) << "cancel writes and logs nothing";

    // 720 divided by 3.6 is 200, so the converted field still drives its raw text after a cancel.
    field(41)->setText(QStringLiteral("720"));
    EXPECT_EQ(cp(31)->text(), QStringLiteral("200")) << "edits flow again after the cancel";
}

// Cancel must rewrite the shown value even when the raw text equals the kept value, because the
// edited field can differ from it.
TEST_F(ApplyCancelTest, CancelShowsTheRestoredValueEvenWhenTheRawTextDidNotChange)
{
    // Reading with the window not live makes 28 the device's value before any edit counts.
    state.WindowLive = false;
    readCp(30, QStringLiteral("28")); // UCPTsetVmax, shown as 101 m³/h
    state.WindowLive = true;
    // 28 l/s times 3.6 is 100.8, which is shown rounded as 101.
    ASSERT_EQ(field(42)->text(), QStringLiteral("101"));
    // 100 m³/h is 27.78 l/s, which rounds to the 28 the raw field already holds.
    field(42)->selectAll();
    QTest::keyClicks(field(42), QStringLiteral("100"));
    ASSERT_EQ(cp(30)->text(), QStringLiteral("28"));
    // The raw text is unchanged, yet an edit is pending, so pending state follows the edited
    // control and not only a changed raw text.
    ASSERT_TRUE(pending().ChangesPending());
    // A bit control whose click left the text as it was (the option already chosen) is shown again too.
    pages->optDi2(0)->click();
    ASSERT_EQ(cp(BitFieldSettings::ConfigDi2)->text(), QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1"));
    // Putting the typical raw text back by hand leaves the radio group showing option 0 while the
    // text already matches. Cancel must repaint this case too.
    cp(BitFieldSettings::ConfigDi2)->setText(typicalCpTexts().at(BitFieldSettings::ConfigDi2));

    cmdCancel->click();
    EXPECT_EQ(field(42)->text(), QStringLiteral("101"));
    EXPECT_TRUE(pages->optDi2(10)->isChecked()) << "sash window contact, as the device has it";
    EXPECT_FALSE(pending().ChangesPending());
}

TEST_F(ApplyCancelTest, TheControlsTheUserChangedShowTheMarkUntilCancelled)
{
    field(41)->setText(QStringLiteral("500"));
    pages->optDi1(3)->click();
    pages->optDi1(4)->click(); // only the option chosen last is the edit
    pages->chkAlarmTrans(2)->click();
    pages->comModeChange(1)->setCurrentIndex(3);
    // Emitted by hand because setCurrentIndex does not emit activated, which is the signal a
    // user's choice sends.
    emit pages->comModeChange(1)->activated(3);
    pages->check_LockAO()->click(); // the window turns red; the marks are drawn on the controls
    for (QWidget *control :
         std::initializer_list<QWidget *>{field(41), pages->optDi1(4), pages->chkAlarmTrans(2),
                                          pages->comModeChange(1), pages->check_LockAO()})
        EXPECT_TRUE(PendingFrame::shows(control)) << control->objectName().toStdString();
    // These controls were not touched and must show no frame. optDi1(3) is among them because its
    // click was superseded by optDi1(4).
    for (QWidget *control :
         std::initializer_list<QWidget *>{field(42), pages->optDi1(3), pages->chkAlarmTrans(1),
                                          pages->comModeChange(0), pages->chkAutomatic()})
        EXPECT_FALSE(PendingFrame::shows(control)) << control->objectName().toStdString();
    // Besides the frame, an edited line edit takes PendingFrame's tint as its Base colour.
    EXPECT_EQ(field(41)->palette().color(QPalette::Base), PendingFrame::tint());
    // The mark is a frame and a corner drawn on the control: it reads on the red window and without colour.
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    pages->setCurrentIndex(DevicePages::Setpoints);
    const QImage picture = field(41)->grab().toImage();
    // Pixel (4,4) falls in the filled corner, and the middle of row 1 falls on the top edge of the
    // frame.
    EXPECT_EQ(picture.pixelColor(4, 4), PendingFrame::frameColour()) << "the filled corner";
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 1), PendingFrame::frameColour()) << "the frame";
    // A check box has the frame but no corner, which would hide its box.
    pages->setCurrentIndex(DevicePages::Diagnostics);
    const QImage box = pages->check_LockAO()->grab().toImage();
    EXPECT_EQ(box.pixelColor(box.width() / 2, 1), PendingFrame::frameColour());
    EXPECT_NE(box.pixelColor(4, 4), PendingFrame::frameColour());

    cmdCancel->click();
    for (QWidget *control :
         std::initializer_list<QWidget *>{field(41), pages->optDi1(4), pages->chkAlarmTrans(2),
                                          pages->comModeChange(1), pages->check_LockAO()})
        EXPECT_FALSE(PendingFrame::shows(control)) << control->objectName().toStdString();
    EXPECT_NE(field(41)->palette().color(QPalette::Base), PendingFrame::tint());
}

TEST_F(ApplyCancelTest, ShowingNoDeviceDropsTheEditsTheValuesKeptForCancelAndTheBitControls)
{
    // The window between two devices: the edits made for the first, the values a cancel would bring
    // back, and what the bit controls show all go, as the session does when another device is chosen.
    const QString vmax = cp(30)->text();
    const QString vmaxShown = field(42)->text();
    field(41)->setText(QStringLiteral("500"));
    pages->optDi1(4)->click();
    pages->check_LockAO()->click();
    ASSERT_TRUE(pending().ChangesPending());

    binding->showNoDeviceValues();
    EXPECT_FALSE(pending().ChangesPending());
    EXPECT_FALSE(cmdApply->isEnabled());
    EXPECT_FALSE(cmdCancel->isEnabled());
    for (int position : {30, 31, BitFieldSettings::ConfigDi1, BitFieldSettings::ConfigControl})
        EXPECT_FALSE(ApplyCancel::showsMark(cp(position))) << position;
    EXPECT_TRUE(state.WindowLive);

    // Collects every bit control still showing a value. That means a checked radio in either Di
    // group, a mode-change combo with a current index, or a check box in any state but partially
    // checked.
    QStringList showing;
    for (QButtonGroup *group : {pages->groupDi1(), pages->groupDi2()}) {
        if (group->checkedButton())
            showing.append(group->checkedButton()->objectName());
    }
    for (int r = 0; r < DevicePages::ModeChangeCount; ++r) {
        if (pages->comModeChange(r)->currentIndex() >= 0)
            showing.append(pages->comModeChange(r)->objectName());
    }
    QList<QCheckBox *> boxes = {pages->chkAutomatic(), pages->check_LockAO()};
    for (int j = 0; j < DevicePages::AlarmTransCount; ++j)
        boxes.append(pages->chkAlarmTrans(j));
    for (int j = 0; j < DevicePages::ObserveCount; ++j)
        boxes.append(pages->chkObserve(j));
    for (QCheckBox *box : std::as_const(boxes)) {
        if (box->checkState() != Qt::PartiallyChecked)
            showing.append(box->objectName());
    }
    EXPECT_TRUE(showing.isEmpty()) << "still showing a value: "
                                   << qPrintable(showing.join(QStringLiteral(", ")));
    EXPECT_EQ(window.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button))
        << "the lock's red went with it";

    // An edit cancelled now has nothing of the first device to go back to.
    QTest::keyClick(cp(30), Qt::Key_5);
    ASSERT_TRUE(cmdCancel->isEnabled());
    cmdCancel->click();
    // Neither the raw text nor its converted field returns to the values saved at the start.
    EXPECT_NE(cp(30)->text(), vmax);
    EXPECT_NE(field(42)->text(), vmaxShown);
}

TEST_F(ApplyCancelTest, AMarkedRawFieldReadsOnItsGround)
{
    QTest::keyClick(cp(12), Qt::Key_5);
    const QPalette marked = cp(12)->palette();
    EXPECT_EQ(marked.color(QPalette::Text), ApplyCancel::markColour());
    const QColor text = marked.color(QPalette::Text);
    const QColor ground = marked.color(QPalette::Base);
    // The mark colour must reach TextContrast::Legible against the field's Base colour, so marked
    // text stays readable on its ground.
    EXPECT_GE(TextContrast::ratio({text.red(), text.green(), text.blue()},
                                  {ground.red(), ground.green(), ground.blue()}),
              TextContrast::Legible);
    // The Base colour is taken before the edit, so the check after the cancel proves the ground is
    // returned, not just changed.
    const QColor before = nvi(2)->palette().color(QPalette::Base);
    QTest::keyClick(nvi(2), Qt::Key_7);
    cmdCancel->click();
    EXPECT_EQ(nvi(2)->palette().color(QPalette::Base), before) << "the ground it had before";
}

// With nothing marked, Apply writes no log entry, adds no error line and raises no prompt.
TEST_F(ApplyCancelTest, ApplyWithNothingPendingDoesNothing)
{
    cmdApply->click();
    EXPECT_TRUE(echLog->entries().isEmpty());
    EXPECT_EQ(lstErrors->count(), 0);
    EXPECT_TRUE(prompts.requests().isEmpty());
}

// 151 lines fill the list. The 152nd drops the oldest ("0"), so item 0 becomes "1", and the
// current row moves to 150, the newest line.
TEST_F(ApplyCancelTest, ErrorListKeepsAtMost151Lines)
{
    for (int i = 0; i < 151; ++i)
        ApplyCancel::addErrorListLine(lstErrors, QString::number(i));
    ApplyCancel::addErrorListLine(lstErrors, QStringLiteral("new"));
    EXPECT_EQ(lstErrors->count(), 151);
    // Guards item(0) against an empty list before it is dereferenced.
    ASSERT_GT(lstErrors->count(), 0);
    EXPECT_EQ(lstErrors->item(0)->text(), QStringLiteral("1"));
    EXPECT_EQ(lstErrors->currentRow(), 150);
}
