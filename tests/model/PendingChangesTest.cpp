#include "model/PendingChanges.h"
#include "model/ErrorList.h"

#include <gtest/gtest.h>

namespace {
int cp(int position)
{
    return NvCpTable::indexOfCp(position);
}

TEST(PendingChanges, NothingPendingPlansNothing)
{
    PendingChanges pending;
    EXPECT_FALSE(pending.changesPending());
    EXPECT_TRUE(pending.applyPlan().isEmpty());
    EXPECT_TRUE(pending.cancelPlan(true).isEmpty());
    EXPECT_EQ(pending.controls(), PendingChanges::controlsFor(false));
}

TEST(PendingChanges, ApplyWritesInIndexOrderNetworkVariablesFirst)
{
    PendingChanges pending;
    pending.mark(46); // "UCPTsetVmax", marked first
    pending.mark(43); // "UCPTtimeOpen"
    pending.mark(1);  // "nviMode_prio"
    pending.mark(46); // marking twice is one step
    ASSERT_TRUE(pending.changesPending());

    const QList<ApplyStep> plan = pending.applyPlan();
    ASSERT_EQ(plan.size(), 3);
    EXPECT_EQ(plan[0].index, 1);
    EXPECT_EQ(plan[0].action, ApplyStep::Action::WriteNvi);
    EXPECT_EQ(plan[1].index, 43);
    EXPECT_EQ(plan[1].action, ApplyStep::Action::WriteCp);
    EXPECT_EQ(plan[2].index, 46);
    EXPECT_EQ(theNvCpTable()[plan[1].index].name, QStringLiteral("UCPTtimeOpen"));
    EXPECT_EQ(theNvCpTable()[plan[2].index].name, QStringLiteral("UCPTsetVmax"));
}

TEST(PendingChanges, OutputVariablesTakeNoMark)
{
    PendingChanges pending;
    pending.mark(5);
    pending.mark(-1);
    pending.mark(NvCpTable::Count);
    EXPECT_FALSE(pending.isMarked(5));
    EXPECT_FALSE(pending.changesPending());
}

TEST(PendingChanges, AbortedApplyKeepsTheRestPending)
{
    PendingChanges pending;
    pending.mark(cp(30));
    pending.mark(cp(27));
    pending.mark(cp(31));
    const QList<ApplyStep> plan = pending.applyPlan();
    ASSERT_EQ(plan.size(), 3);
    // The first step is written, the second is aborted: no finish().
    pending.unmark(plan[0].index);
    EXPECT_TRUE(pending.changesPending());
    EXPECT_TRUE(pending.controls().applyEnabled);
    EXPECT_FALSE(pending.controls().saveEnabled);
    const QList<ApplyStep> rest = pending.applyPlan();
    ASSERT_EQ(rest.size(), 2);
    EXPECT_EQ(rest[0].index, cp(30));
    EXPECT_EQ(rest[1].index, cp(31));

    for (const ApplyStep &step : rest)
        pending.unmark(step.index);
    pending.finish();
    EXPECT_FALSE(pending.changesPending());
    EXPECT_EQ(pending.controls(), PendingChanges::controlsFor(false));
}

TEST(PendingChanges, ARunThatLeavesMarksStaysPending)
{
    // A write the device refused and the user ignored keeps its mark through the end of the run.
    PendingChanges pending;
    pending.mark(cp(30));
    pending.mark(cp(31));
    pending.unmark(cp(31));
    pending.finish();
    EXPECT_TRUE(pending.changesPending());
    EXPECT_EQ(pending.controls(), PendingChanges::controlsFor(true));
    ASSERT_EQ(pending.applyPlan().size(), 1);
    EXPECT_EQ(pending.cancelPlan(false).size(), 1);
    pending.unmark(cp(30));
    pending.finish();
    EXPECT_FALSE(pending.changesPending());
}

TEST(PendingChanges, CancelReleasesEditHoldOnlyForNetworkVariablesWhileMonitoring)
{
    PendingChanges pending;
    pending.mark(cp(0));
    pending.mark(0);
    const QList<CancelStep> on = pending.cancelPlan(true);
    ASSERT_EQ(on.size(), 2);
    EXPECT_EQ(on[0].index, 0);
    EXPECT_TRUE(on[0].releaseEditHold);
    EXPECT_EQ(on[1].index, cp(0));
    EXPECT_FALSE(on[1].releaseEditHold);
    const QList<CancelStep> off = pending.cancelPlan(false);
    ASSERT_EQ(off.size(), 2);
    EXPECT_FALSE(off[0].releaseEditHold);
}

TEST(PendingChanges, PendingStateLocksControls)
{
    const PendingControls locked = PendingChanges::controlsFor(true);
    EXPECT_TRUE(locked.applyEnabled);
    EXPECT_TRUE(locked.cancelEnabled);
    EXPECT_FALSE(locked.saveEnabled);
    EXPECT_FALSE(locked.optionsEnabled);
    EXPECT_FALSE(locked.lensEnabled);
    EXPECT_FALSE(locked.diagramEnabled);
    const PendingControls free = PendingChanges::controlsFor(false);
    EXPECT_FALSE(free.applyEnabled);
    EXPECT_FALSE(free.cancelEnabled);
    EXPECT_TRUE(free.saveEnabled && free.optionsEnabled && free.lensEnabled && free.diagramEnabled);
}

TEST(PendingChanges, Texts)
{
    EXPECT_EQ(PendingChanges::applyLogLine(QStringLiteral("UCPTtimeOpen"), QStringLiteral("12")),
              QStringLiteral("UCPTtimeOpen = 12"));
    EXPECT_EQ(
        PendingChanges::applyErrorText(QStringLiteral("UCPTsetVmax"), QStringLiteral("Value out of range")),
        QStringLiteral("Error updating UCPTsetVmax\r\nValue out of range"));
    EXPECT_EQ(PendingChanges::applyErrorTitle(), QStringLiteral("fMain cmdApply_Click"));
}

TEST(ErrorList, KeepsAtMost151Lines)
{
    ErrorList list;
    for (int i = 1; i <= 151; ++i)
        EXPECT_EQ(list.addLine(QString::number(i)), i - 1);
    EXPECT_EQ(list.rowCount(), 151);
    // Full: adding drops the oldest first, the new line is the last row.
    EXPECT_EQ(list.addLine(QStringLiteral("152")), 150);
    EXPECT_EQ(list.rowCount(), 151);
    ASSERT_FALSE(list.stringList().isEmpty());
    EXPECT_EQ(list.stringList().first(), QStringLiteral("2"));
    EXPECT_EQ(list.stringList().last(), QStringLiteral("152"));
    for (int i = 153; i <= 400; ++i)
        list.addLine(QString::number(i));
    EXPECT_EQ(list.rowCount(), 151);
    ASSERT_FALSE(list.stringList().isEmpty());
    EXPECT_EQ(list.stringList().first(), QStringLiteral("250"));
}

TEST(ErrorList, BelowTheCapNothingIsDropped)
{
    ErrorList list;
    for (int i = 1; i <= 150; ++i)
        list.addLine(QString::number(i));
    list.addLine(QStringLiteral("151"));
    EXPECT_EQ(list.rowCount(), 151);
    ASSERT_FALSE(list.stringList().isEmpty());
    EXPECT_EQ(list.stringList().first(), QStringLiteral("1"));
}
} // namespace
