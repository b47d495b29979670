// Apply against the embedded object server on the demo device: order, log lines, written values, and
// the per-value error box with Retry, Ignore and Abort.
#include "DemoDevice.h"
#include "WindowFixture.h"

#include "platform/ui/EventLog.h"
#include "tests/support/ToolRun.h"
#include "window/ApplyCancel.h"
#include "window/PendingFrame.h"
#include "window/UnknownValueMark.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace {
constexpr int TimeOpen = 43; // NvCpTable indices
constexpr int SetVmax = 46;
// Numbers passed to field() for the converted controls the user edits. They differ from the table
// indices above.
constexpr int FieldTimeOpen = 28;
constexpr int FieldVmax = 42;
} // namespace

// Runs against the demo device's object server. The table is filled from the server's initial
// values before going live, so those values are where writes start from and what Cancel returns
// to.
class ApplyObjectServerTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        bind(0);
        site.handTo(state);
        site.readInitValues(table);
        goLive();
    }
    // Maps a table index to its raw field through NvCpTable::rawPosition, so marks can be checked
    // by index.
    QLineEdit *rawOf(int index) const { return cp(NvCpTable::rawPosition(index)); }
    // Splits the event log by kind: true gives the error entries, false the plain messages, each
    // kept in log order.
    QStringList messages(bool errors) const
    {
        QStringList lines;
        for (const EventLog::Entry &entry : echLog->entries()) {
            if (entry.error == errors)
                lines.append(entry.text);
        }
        return lines;
    }

    DemoDevice site;
};

// The two edits are made out of order (Vmax, then TimeOpen) but are written by table index:
// TimeOpen (43) before SetVmax (46). Each write gets a "name = value" message line.
TEST_F(ApplyObjectServerTest, WritesMarkedFieldsInIndexOrderWithLogLines)
{
    ASSERT_FALSE(field(FieldVmax)->text().isEmpty());
    field(FieldVmax)->setText(QStringLiteral("320"));
    field(FieldTimeOpen)->setText(QStringLiteral("6"));
    cmdApply->click();

    EXPECT_TRUE(prompts.requests().isEmpty());
    const QStringList lines = messages(false);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral(" = 6"))) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("TimeOpen"), Qt::CaseInsensitive));
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral(" = 320"))) << lines.at(1).toStdString();
    // The error list receives the same lines as the log, including successful writes.
    EXPECT_EQ(lstErrors->count(), 2);
    ASSERT_GT(lstErrors->count(), 1);
    EXPECT_EQ(lstErrors->item(1)->text(), lines.at(1));

    // Compared as a number because the server keeps TimeOpen in its own text form, so "6" need not
    // come back as the same text.
    EXPECT_EQ(site.cpValue(table, TimeOpen).toDouble(), 6.0) << "stored in the server's own format";
    EXPECT_EQ(site.cpValue(table, SetVmax), QStringLiteral("320"));
    // After an accepted write, lastValue holds the written value, so a later cancel would return
    // to 320.
    EXPECT_EQ(table[SetVmax].lastValue, QStringLiteral("320"));
    EXPECT_FALSE(ApplyCancel::showsMark(rawOf(SetVmax)));
    EXPECT_FALSE(binding->applyCancel().ChangesPending());
    EXPECT_FALSE(cmdApply->isEnabled());
    EXPECT_FALSE(cmdCancel->isEnabled());
}

TEST_F(ApplyObjectServerTest, RejectedValueAnsweredIgnoreStaysPendingAndTheRunGoesOn)
{
    const QString before = site.cpValue(table, TimeOpen);
    field(FieldTimeOpen)->setText(QStringLiteral("abc"));
    field(FieldVmax)->setText(QStringLiteral("310"));
    // Queues the answer to the one error box that "abc" causes.
    prompts.addAnswer(PromptAnswer::Ignore);
    cmdApply->click();

    ASSERT_EQ(prompts.requests().size(), 1);
    const PromptRequest &box = prompts.requests().first();
    EXPECT_EQ(box.title, QStringLiteral("fMain cmdApply_Click"));
    EXPECT_EQ(box.buttons, PromptButtons::AbortRetryIgnore);
    EXPECT_EQ(box.icon, PromptIcon::Information);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Error updating UCPTtimeOpen\r\n")))
        << box.text.toStdString();
    // The log and the list name the data point and its caption; the box keeps its text.
    const QStringList errors = messages(true);
    ASSERT_EQ(errors.size(), 1);
    const QString description = box.text.mid(box.text.indexOf(QStringLiteral("\r\n")) + 2);
    // The log and the list put the data point's name and its quoted caption in front of the same
    // description.
    EXPECT_EQ(errors.first(), QStringLiteral("UCPTtimeOpen (\"time open :\"): ") + description);
    ASSERT_GT(lstErrors->count(), 1);
    EXPECT_EQ(lstErrors->item(1)->text(), errors.first());
    // Long lines are cut at the lists' edges; their tooltips hold them whole.
    EXPECT_EQ(lstErrors->item(1)->toolTip(), errors.first());
    const auto *logView = echLog->findChild<QListWidget *>();
    ASSERT_NE(logView, nullptr);
    // Three entries: TimeOpen's message, its error, and SetVmax's message.
    ASSERT_EQ(logView->count(), 3);
    ASSERT_GT(echLog->entries().size(), 1);
    // The log view's tooltip is the entry's full file line, which ends with "Error: " and the
    // error text.
    EXPECT_EQ(logView->item(1)->toolTip(), EventLog::fileLine(echLog->entries().at(1)));
    EXPECT_TRUE(logView->item(1)->toolTip().endsWith(QStringLiteral("Error: ") + errors.first()));

    // The device did not take it: it stays pending, marked, with the device's value to go back to.
    EXPECT_EQ(site.cpValue(table, TimeOpen), before) << "a rejected write changes nothing";
    EXPECT_TRUE(ApplyCancel::showsMark(rawOf(TimeOpen)));
    EXPECT_TRUE(PendingFrame::shows(field(FieldTimeOpen)));
    // Both lastValue and heldByDevice stay at the device's value, which is what Cancel restores.
    EXPECT_EQ(table[TimeOpen].lastValue, before);
    EXPECT_EQ(binding->applyCancel().heldByDevice(TimeOpen), before);
    // The run went on: the next value is written and taken over.
    EXPECT_EQ(site.cpValue(table, SetVmax), QStringLiteral("310"));
    EXPECT_FALSE(ApplyCancel::showsMark(rawOf(SetVmax)));
    EXPECT_FALSE(PendingFrame::shows(field(FieldVmax)));
    EXPECT_TRUE(binding->applyCancel().ChangesPending());
    EXPECT_TRUE(cmdApply->isEnabled());
    EXPECT_TRUE(cmdCancel->isEnabled());
    // Save stays off while a pending value differs from what the device holds.
    EXPECT_FALSE(cmdSave.first()->isEnabled()) << "no snapshot of a value the device does not hold";

    // Cancel brings the device's value back.
    cmdCancel->click();
    EXPECT_EQ(rawOf(TimeOpen)->text(), before);
    EXPECT_EQ(field(FieldTimeOpen)->text(), before);
    EXPECT_FALSE(PendingFrame::shows(field(FieldTimeOpen)));
    EXPECT_FALSE(binding->applyCancel().ChangesPending());
}

TEST_F(ApplyObjectServerTest, TheEditedFieldShowsItsMarkUntilApplied)
{
    field(FieldVmax)->setText(QStringLiteral("315"));
    // A check box is edited too, so the test covers a framed check box as well as a tinted line
    // edit.
    pages->chkObserve(1)->click();
    EXPECT_TRUE(PendingFrame::shows(field(FieldVmax)));
    EXPECT_EQ(field(FieldVmax)->palette().color(QPalette::Base), PendingFrame::tint());
    EXPECT_TRUE(PendingFrame::shows(pages->chkObserve(1)));
    EXPECT_FALSE(PendingFrame::shows(pages->chkObserve(0)));
    EXPECT_FALSE(PendingFrame::shows(field(FieldTimeOpen)));
    cmdApply->click();
    EXPECT_FALSE(PendingFrame::shows(field(FieldVmax)));
    EXPECT_NE(field(FieldVmax)->palette().color(QPalette::Base), PendingFrame::tint());
    EXPECT_FALSE(PendingFrame::shows(pages->chkObserve(1)));
}

// Abort stops the run at the failed TimeOpen write. SetVmax comes later in index order, so it is
// never written, and both stay marked.
TEST_F(ApplyObjectServerTest, AbortLeavesThatAndLaterFieldsPending)
{
    const QString vmaxBefore = site.cpValue(table, SetVmax);
    field(FieldTimeOpen)->setText(QStringLiteral("abc"));
    field(FieldVmax)->setText(QStringLiteral("310"));
    prompts.addAnswer(PromptAnswer::Abort);
    cmdApply->click();

    EXPECT_EQ(prompts.requests().size(), 1);
    EXPECT_TRUE(ApplyCancel::showsMark(rawOf(TimeOpen)));
    EXPECT_TRUE(ApplyCancel::showsMark(rawOf(SetVmax)));
    EXPECT_EQ(site.cpValue(table, SetVmax), vmaxBefore);
    EXPECT_TRUE(binding->applyCancel().ChangesPending());
    EXPECT_TRUE(cmdApply->isEnabled());
    EXPECT_TRUE(cmdCancel->isEnabled());
    // No override cursor is left set after the aborted run.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(PendingFrame::shows(field(FieldTimeOpen)));
    EXPECT_TRUE(PendingFrame::shows(field(FieldVmax)));

    // Corrected and applied again, both reach the device.
    field(FieldTimeOpen)->setText(QStringLiteral("8"));
    cmdApply->click();
    EXPECT_EQ(site.cpValue(table, TimeOpen).toDouble(), 8.0);
    EXPECT_EQ(site.cpValue(table, SetVmax), QStringLiteral("310"));
}

TEST_F(ApplyObjectServerTest, LogLineOfEachValueComesBeforeItsWrite)
{
    field(FieldTimeOpen)->setText(QStringLiteral("abc")); // rejected by the object server
    field(FieldVmax)->setText(QStringLiteral("310"));
    prompts.addAnswer(PromptAnswer::Ignore);
    cmdApply->click();
    QStringList order;
    for (const EventLog::Entry &entry : echLog->entries())
        order.append((entry.error ? QStringLiteral("error: ") : QStringLiteral("message: ")) + entry.text);
    ASSERT_EQ(order.size(), 3) << order.join(QLatin1Char('|')).toStdString();
    // The message for "abc" precedes its error, so the log line is written before the write is
    // tried.
    EXPECT_TRUE(order.at(0).startsWith(QStringLiteral("message: "))) << "logged before the write failed";
    EXPECT_TRUE(order.at(0).endsWith(QStringLiteral(" = abc")));
    EXPECT_TRUE(order.at(1).startsWith(QStringLiteral("error: ")));
    // The later value's line has the exact form "name = value", with nothing else added.
    EXPECT_EQ(order.at(2), QStringLiteral("message: UCPTsetVmax = 310"));
    // The error list holds the same lines in the same order.
    ASSERT_EQ(lstErrors->count(), 3);
    EXPECT_TRUE(lstErrors->item(0)->text().endsWith(QStringLiteral(" = abc")));
    EXPECT_EQ(lstErrors->item(2)->text(), QStringLiteral("UCPTsetVmax = 310"));
}

TEST_F(ApplyObjectServerTest, AppliedFieldShowsTheValueTheDeviceTookOver)
{
    // A flow typed with a fraction is written as whole l/s; after the apply the field shows what the
    // device holds, not what was typed.
    field(FieldVmax)->setText(QLocale::system().toString(320.4));
    ASSERT_EQ(rawOf(SetVmax)->text(), QStringLiteral("320"));
    cmdApply->click();
    EXPECT_EQ(site.cpValue(table, SetVmax), QStringLiteral("320"));
    // The field is rewritten from the device's 320 and no longer shows the fraction.
    EXPECT_EQ(field(FieldVmax)->text(), QStringLiteral("320"));
    EXPECT_FALSE(binding->applyCancel().ChangesPending()) << "showing it is no new edit";
    EXPECT_TRUE(state.WindowLive);
}

// Arms one failing ConfigProperty.setValue call with code 4242. Its description becomes the box's
// second line, and the retried write then succeeds.
TEST_F(ApplyObjectServerTest, RetryRunsTheFailedStepAgain)
{
    site.server().faults().arm(QStringLiteral("ConfigProperty.setValue"), 4242, QStringLiteral("Device busy"),
                               1);
    field(FieldVmax)->setText(QStringLiteral("305"));
    prompts.addAnswer(PromptAnswer::Retry);
    cmdApply->click();
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_EQ(prompts.requests().first().text, QStringLiteral("Error updating UCPTsetVmax\r\nDevice busy"));
    EXPECT_EQ(site.cpValue(table, SetVmax), QStringLiteral("305"));
    // One message line means Retry repeated only the write. The log line written before it was not
    // repeated.
    EXPECT_EQ(messages(false).size(), 1) << "only the write was repeated, not the log line";
}

TEST_F(ApplyObjectServerTest, NetworkVariableEditIsWrittenBeforeTheProperties)
{
    // MonitoringOn is set before the network variable is typed into, and the test then checks that
    // the edit is marked.
    state.MonitoringOn = true;
    nvi(2)->selectAll();
    QTest::keyClicks(nvi(2), QStringLiteral("40"));
    EXPECT_TRUE(ApplyCancel::showsMark(nvi(2)));
    field(FieldVmax)->setText(QStringLiteral("330"));
    cmdApply->click();
    // value(0) gives an empty request when none exists, so the failure text is safe to build
    // either way.
    EXPECT_TRUE(prompts.requests().isEmpty()) << prompts.requests().value(0).text.toStdString();
    const QStringList lines = messages(false);
    ASSERT_EQ(lines.size(), 2);
    // The network variable's line comes first, ahead of the property write.
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("nviSimultan_lev = "))) << lines.at(0).toStdString();
    // Read back by the table row's lnsKey and checked with startsWith, not equality.
    EXPECT_TRUE(site.nvs()->ItemByKey(table[2].lnsKey)->Value().startsWith(QStringLiteral("40")));
}

TEST_F(ApplyObjectServerTest, AValueAnotherUserChangedMeanwhileIsRefusedAndTheFieldShowsItNow)
{
    // The window read UCPTsetVmax when the device opened; another technician writes it afterwards.
    const ToolRun other =
        ToolRun::run(QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("value"),
                                             QStringLiteral("set"), QStringLiteral("Lab2/Floor3/Hood7"),
                                             QStringLiteral("UCPTsetVmax"), QStringLiteral("290")});
    ASSERT_EQ(other.exitCode, 0) << qPrintable(other.errText());
    field(FieldVmax)->setText(QStringLiteral("310"));
    prompts.addAnswer(PromptAnswer::Ignore);
    cmdApply->click();

    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_TRUE(prompts.requests().first().text.endsWith(
        QStringLiteral("UCPTsetVmax: another user changed the value; it is now 290")))
        << prompts.requests().first().text.toStdString();
    // The write is refused, so 290 stays on the device. The window takes it over in the raw field,
    // the converted field and lastValue, leaving nothing pending.
    EXPECT_EQ(site.cpValue(table, SetVmax), QStringLiteral("290")) << "the other technician's value stays";
    EXPECT_EQ(rawOf(SetVmax)->text(), QStringLiteral("290"));
    EXPECT_EQ(field(FieldVmax)->text(), QStringLiteral("290"));
    EXPECT_EQ(table[SetVmax].lastValue, QStringLiteral("290"));
    EXPECT_FALSE(binding->applyCancel().ChangesPending());

    // Now that the window shows it, an edit of it goes through.
    field(FieldVmax)->setText(QStringLiteral("315"));
    cmdApply->click();
    // Still one box, so the second apply raised no error.
    EXPECT_EQ(prompts.requests().size(), 1);
    EXPECT_EQ(site.cpValue(table, SetVmax), QStringLiteral("315"));
}

TEST_F(ApplyObjectServerTest, AWriteNeitherAcknowledgedNorReadBackMarksTheDeviceValueUnknownUntilWritten)
{
    const QString before = site.cpValue(table, SetVmax);
    // Armed with -1, every setValue call fails with 4243 until clear() is called.
    site.server().faults().arm(QStringLiteral("ConfigProperty.setValue"), 4243,
                               QStringLiteral("UCPTsetVmax: no answer to the write nor to its read-back; the "
                                              "device's value is unknown"),
                               -1);
    field(FieldVmax)->setText(QStringLiteral("480"));
    // The flow max may bring a dependent property with it: every write of the run goes unanswered.
    QList<int> written;
    // applyPlan lists every step the run will write, including any dependent property. One Ignore
    // is queued per step, and the written indices are recorded for the checks below.
    for (const ApplyStep &step : binding->applyCancel().pending().applyPlan(table)) {
        written.append(step.index);
        prompts.addAnswer(PromptAnswer::Ignore);
    }
    ASSERT_TRUE(written.contains(SetVmax));
    cmdApply->click();

    // One error box per planned step.
    ASSERT_EQ(prompts.requests().size(), written.size());
    // Faults are cleared so the later apply can succeed.
    site.server().faults().clear();
    // The raw field and the field the user edited both say the device's value is unknown, and why.
    for (QWidget *control :
         {static_cast<QWidget *>(rawOf(SetVmax)), static_cast<QWidget *>(field(FieldVmax))}) {
        // Both the raw field and the converted field carry the unknown mark, and its tooltip names
        // the reason.
        EXPECT_TRUE(UnknownValueMark::shows(control)) << control->objectName().toStdString();
        const QString tip = UnknownValueMark::toolTipOf(control);
        EXPECT_TRUE(tip.startsWith(QStringLiteral("Device value unknown"))) << tip.toStdString();
        EXPECT_TRUE(tip.contains(QStringLiteral("read-back"))) << "the reason the write gave";
    }
    EXPECT_TRUE(binding->applyCancel().deviceValueUnknown(SetVmax));
    // Apply does not take the value over as written: the edit stays pending, the database keeps its value.
    EXPECT_TRUE(binding->applyCancel().isMarked(SetVmax));
    EXPECT_TRUE(PendingFrame::shows(field(FieldVmax)));
    EXPECT_EQ(table[SetVmax].lastValue, before);
    EXPECT_TRUE(cmdApply->isEnabled());
    // Exactly the data points written.
    EXPECT_EQ(binding->applyCancel().unknownValues().indices(), written);

    // Cancel puts the database's value back in the field; the device's value is still unknown.
    cmdCancel->click();
    // Cancel returns the field to the database's value, but the unknown mark stays. Only an
    // acknowledged write removes it.
    EXPECT_EQ(field(FieldVmax)->text(), before);
    EXPECT_FALSE(PendingFrame::shows(field(FieldVmax)));
    EXPECT_TRUE(UnknownValueMark::shows(field(FieldVmax)));

    // An acknowledged write makes it known again.
    field(FieldVmax)->setText(QStringLiteral("470"));
    cmdApply->click();
    // The box count is unchanged, so this write was acknowledged.
    EXPECT_EQ(prompts.requests().size(), written.size());
    EXPECT_EQ(site.cpValue(table, SetVmax), QStringLiteral("470"));
    EXPECT_FALSE(UnknownValueMark::shows(field(FieldVmax)));
    EXPECT_FALSE(UnknownValueMark::shows(rawOf(SetVmax)));
    EXPECT_FALSE(binding->applyCancel().deviceValueUnknown(SetVmax));
    // Once the value is known, the field's tooltip is its ordinary one again.
    EXPECT_EQ(UnknownValueMark::toolTipOf(field(FieldVmax)), field(FieldVmax)->toolTip());
}

TEST_F(ApplyObjectServerTest, AnUnknownDeviceValueIsForgottenWithTheDevice)
{
    // Every write would fail, but Abort after the first box ends the run, so exactly one index is
    // unknown.
    site.server().faults().arm(QStringLiteral("ConfigProperty.setValue"), 4243, QStringLiteral("no answer"),
                               -1);
    field(FieldVmax)->setText(QStringLiteral("480"));
    prompts.addAnswer(PromptAnswer::Abort);
    cmdApply->click();
    const QList<int> unknown = binding->applyCancel().unknownValues().indices();
    ASSERT_EQ(unknown.size(), 1) << "the first write, then the run was aborted";
    ASSERT_TRUE(UnknownValueMark::shows(rawOf(unknown.first())));
    // discard drops the unknown values together with the edits and clears the mark from the raw
    // field.
    binding->applyCancel().discard();
    EXPECT_FALSE(UnknownValueMark::shows(rawOf(unknown.first())));
    EXPECT_TRUE(binding->applyCancel().unknownValues().indices().isEmpty());
}
