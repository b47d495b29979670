// Bit-field settings through the widgets: raw texts select options, list items and check states
// without writing back; user choices replace single characters and mark the raw field pending.
#include "WindowFixture.h"

#include "model/BitFieldSettings.h"
#include "window/ApplyCancel.h"
#include "window/BitFieldBinding.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>

namespace {
using B = BitFieldSettings;
const QString AllClear = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");

QColor background(const QWidget &widget)
{
    return widget.palette().color(QPalette::Window);
}

// The user picks list item i: the list changes and reports the choice.
void choose(QComboBox *list, int item)
{
    list->setCurrentIndex(item);
    emit list->activated(item);
}
} // namespace

class BitFieldBindingTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        bind(0);
        readTypicalDevice();
    }
    bool marked(int position) const
    {
        return binding->applyCancel().isMarked(NvCpTable::indexOfCp(position)) &&
               ApplyCancel::showsMark(cp(position));
    }
};

TEST_F(BitFieldBindingTest, RawTextsSetTheControlsWithoutWritingBack)
{
    EXPECT_TRUE(pages->optDi1(0)->isChecked());
    EXPECT_TRUE(pages->optDi2(10)->isChecked()); // sash window contact
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(pages->comModeChange(r)->currentIndex(), r);
    const Qt::CheckState alarms[] = {Qt::Checked, Qt::Checked, Qt::Unchecked, Qt::Unchecked, Qt::Checked};
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(pages->chkAlarmTrans(j)->checkState(), alarms[j]) << j;
    EXPECT_EQ(pages->chkObserve(0)->checkState(), Qt::Checked);
    EXPECT_EQ(pages->chkAutomatic()->checkState(), Qt::Checked);
    EXPECT_EQ(pages->check_LockAO()->checkState(), Qt::Unchecked);
    EXPECT_FALSE(pages->txtMyNVCP(19)->isEnabled());
    EXPECT_FALSE(binding->applyCancel().ChangesPending());
    EXPECT_TRUE(prompts.requests().isEmpty());
}

TEST_F(BitFieldBindingTest, DigitalInputOptions)
{
    readCp(B::ConfigDi1, QStringLiteral("0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0")); // item 11: "n.a." option 5
    EXPECT_TRUE(pages->optDi1(5)->isChecked());
    EXPECT_FALSE(pages->optDi1(5)->isEnabled());
    readCp(B::ConfigDi1, AllClear);
    EXPECT_TRUE(pages->optDi1(5)->isChecked()) << "no item set: the previous option stays";

    goLive();
    QSignalSpy beeps(&binding->applyCancel(), &ApplyCancel::beeped);
    pages->optDi1(15)->click(); // "no function"
    EXPECT_EQ(cp(B::ConfigDi1)->text(), QStringLiteral("1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
    EXPECT_TRUE(marked(B::ConfigDi1));
    EXPECT_FALSE(marked(B::ConfigDi2));
    pages->optDi2(3)->click(); // "close"
    EXPECT_EQ(cp(B::ConfigDi2)->text(), QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0"));
    EXPECT_EQ(beeps.count(), 2);
}

TEST_F(BitFieldBindingTest, ModeChangeReplacesOnlyTheRowsWindow)
{
    // Group 8 cleared: the "day operation" row shows no selection; odd separators are kept.
    QString raw = cp(B::ModeChange)->text();
    ASSERT_GT(raw.size(), 1);
    raw.replace(112, 15, AllClear.left(15));
    raw[1] = QLatin1Char(';');
    readCp(B::ModeChange, raw);
    EXPECT_EQ(pages->comModeChange(0)->currentIndex(), -1);

    goLive();
    choose(pages->comModeChange(2), 3); // emergency row -> "close"
    const QString written = cp(B::ModeChange)->text();
    EXPECT_EQ(written.mid(80, 15), QStringLiteral("0,0,0,0,1,0,0,0"));
    EXPECT_EQ(written.left(80), raw.left(80));
    EXPECT_EQ(written.mid(95), raw.mid(95));
    EXPECT_TRUE(marked(B::ModeChange));
}

TEST_F(BitFieldBindingTest, CheckBoxesReplaceSingleItems)
{
    goLive();
    pages->chkAlarmTrans(2)->click();
    EXPECT_EQ(cp(B::ConfigAlarm)->text(), QStringLiteral("1,1,1,0,1,0,0,0,0,0,0,0,0,0,0,0"));
    EXPECT_TRUE(marked(B::ConfigAlarm));

    readCp(B::ConfigObserve, QStringLiteral("1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0")); // live: raw reaches nothing
    pages->chkObserve(1)->click();                                               // uncheck velocity
    EXPECT_EQ(cp(B::ConfigObserve)->text(), QStringLiteral("1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
}

TEST_F(BitFieldBindingTest, LockPaintsTheWindowAndWritesItemFour)
{
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    goLive();
    pages->check_LockAO()->click();
    EXPECT_EQ(background(window), QColor(255, 0, 0));
    EXPECT_EQ(cp(B::ConfigControl)->text(), QStringLiteral("1,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0"));
    EXPECT_TRUE(marked(B::ConfigControl));
    pages->check_LockAO()->click();
    EXPECT_EQ(background(window), buttonFace);
    EXPECT_EQ(cp(B::ConfigControl)->text(), QStringLiteral("1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
}

TEST_F(BitFieldBindingTest, AutomaticOffEnablesTheLimitsClearsEveryItemAndShowsTheLockCleared)
{
    readCp(B::ConfigControl, QStringLiteral("1,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0"));
    EXPECT_EQ(background(window), QColor(255, 0, 0)) << "a locked device shows red from its value";
    goLive();
    pages->chkAutomatic()->click();
    EXPECT_TRUE(pages->txtMyNVCP(19)->isEnabled());
    EXPECT_TRUE(pages->txtMyNVCP(20)->isEnabled());
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(pages->lblAutomatic(i)->isEnabled()) << i;
    EXPECT_EQ(cp(B::ConfigControl)->text(), AllClear);
    // The whole text is written, the lock item included: the controls show what apply will write.
    EXPECT_EQ(pages->check_LockAO()->checkState(), Qt::Unchecked);
    EXPECT_EQ(background(window), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(pages->chkAutomatic()->checkState(), Qt::Unchecked);
    EXPECT_TRUE(marked(B::ConfigControl));
    // Locking again from there writes the lock item into the new text.
    pages->check_LockAO()->click();
    EXPECT_EQ(cp(B::ConfigControl)->text(), QStringLiteral("0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0"));
    EXPECT_EQ(background(window), QColor(255, 0, 0));
}

TEST_F(BitFieldBindingTest, ClicksBeforeActivationOnlyEnableAndPaint)
{
    pages->chkAutomatic()->click(); // off
    EXPECT_TRUE(pages->txtMyNVCP(19)->isEnabled());
    pages->check_LockAO()->click();
    EXPECT_EQ(background(window), QColor(255, 0, 0));
    pages->optDi1(3)->click();
    EXPECT_EQ(cp(B::ConfigControl)->text(), typicalCpTexts().at(B::ConfigControl));
    EXPECT_EQ(cp(B::ConfigDi1)->text(), typicalCpTexts().at(B::ConfigDi1));
    EXPECT_FALSE(binding->applyCancel().ChangesPending());
}

TEST_F(BitFieldBindingTest, ErrorsOfTheClickHandlersNameTheHandler)
{
    goLive();
    cp(B::ConfigObserve)->setText(QStringLiteral("1"));
    cp(B::ConfigControl)->setText(QStringLiteral("1,0"));
    cp(B::ConfigAlarm)->setText(QString());
    cp(B::ModeChange)->setText(QStringLiteral("0,0"));
    pages->chkObserve(1)->click();
    pages->check_LockAO()->click();
    pages->chkAlarmTrans(0)->click();
    choose(pages->comModeChange(0), 1);
    ASSERT_EQ(prompts.requests().size(), 4);
    EXPECT_EQ(prompts.requests().at(0).title, QStringLiteral("Error in chkObserve_Click"));
    EXPECT_EQ(prompts.requests().at(1).title, QStringLiteral("LNS Device Plug-in"));
    EXPECT_TRUE(prompts.requests().at(1).text.startsWith(QStringLiteral("Error in check_LockAO_Click: ")));
    EXPECT_EQ(prompts.requests().at(2).title, QStringLiteral("Error in chkAlarmTrans_Click"));
    EXPECT_EQ(prompts.requests().at(3).title, QStringLiteral("Error in comModeChange_Change"));
    EXPECT_EQ(background(window), QColor(255, 0, 0)) << "the colour part runs before the failing write";
    EXPECT_FALSE(binding->applyCancel().ChangesPending()) << "nothing was written, nothing marked";
}
