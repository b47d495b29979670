/*
 * Tests the main window `fMain`, the message-box prompts, the progress window `fProgress` and
 * `EventLog`, each built directly without a host session. Prompts go through `PromptService`.
 * Where a test installs `ScriptedPrompts`, it queues answers and file names ahead of time and
 * afterwards reads back the requests it recorded. `ErrorBox` uses `MessageBoxPrompts` and presses
 * a button from a zero-delay timer that runs inside the box's modal loop. The progress tests drive
 * its single per-process window through `DisplayStatus` and `closeWindow`, and check when it is
 * shown and when the wait cursor is set.
 */
#include "platform/ui/EventLog.h"
#include "platform/ui/MessageBoxPrompts.h"
#include "platform/ui/ScriptedPrompts.h"
#include "tests/support/AltKeys.h"
#include "tests/support/TempLnsRoot.h"
#include "tests/support/WaitFor.h"
#include "window/fMain.h"
#include "window/fProgress.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Returns an empty list if the file cannot be opened. Empty lines are skipped, so a trailing
// newline adds no entry.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(MainWindowFrame, RawFieldsCarryTheirTableIndexAndName)
{
    fMain window;
    const RawFields fields = window.rawFields();
    ASSERT_EQ(fields.nvi.size(), 3);
    ASSERT_EQ(fields.nvo.size(), 13);
    ASSERT_EQ(fields.cp.size(), 37);
    NvCpTable table;
    // Binds the table's entries to the window's raw fields; each entry must then carry a field
    // whose tag equals its index and whose text is its name followed by a colon.
    table.init(fields);
    for (int index = 0; index < NvCpTable::Count; ++index) {
        const QLineEdit *field = table[index].rawField;
        ASSERT_NE(field, nullptr) << index;
        EXPECT_EQ(fMain::tagOf(field), index);
        EXPECT_EQ(field->text(), table[index].name + QLatin1Char(':'));
    }
    // Tags follow table order nvi, nvo, cp: the first nvo comes after the 3 nvi at tag 3, and cp
    // 36 is 3 + 13 + 36 = 52.
    EXPECT_EQ(fMain::tagOf(window.txtNvo(0)), 3);
    EXPECT_EQ(fMain::tagOf(window.txtCp(36)), 52);
    EXPECT_NE(window.txtNvo(0)->palette().color(QPalette::Base),
              window.txtNvi(0)->palette().color(QPalette::Base))
        << "output fields are grey";
    // An index past the 37 cp fields yields null rather than a widget.
    EXPECT_EQ(window.txtCp(37), nullptr);
}

TEST(MainWindowFrame, LoadsWithItsCaptionControlsAndTimer)
{
    fMain window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("KELM Zephyrax01"));
    EXPECT_TRUE(window.hasFixedBorder());
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window.Timer1()->isActive());
    EXPECT_EQ(window.Timer1()->interval(), 500);
    EXPECT_FALSE(window.isVisible());

    // `isVisibleTo` is checked relative to the window because the window itself is never shown
    // here.
    EXPECT_FALSE(window.tabData()->isVisibleTo(&window));
    EXPECT_TRUE(window.SSTab1()->isVisibleTo(&window));
    ASSERT_EQ(window.tabData()->count(), 1);
    EXPECT_EQ(window.tabData()->tabText(0), QStringLiteral("Monitor"));

    EXPECT_EQ(window.cmdCancel()->text(), QStringLiteral("&Cancel"));
    EXPECT_FALSE(window.cmdCancel()->isEnabled());
    EXPECT_EQ(window.cmdApply()->text(), QStringLiteral("&Apply"));
    EXPECT_FALSE(window.cmdApply()->isEnabled());
    EXPECT_EQ(window.lblDeviceTemplate()->text(), QStringLiteral("Device Template"));
    EXPECT_FALSE(window.lblDeviceTemplate()->isVisibleTo(&window));
    ASSERT_NE(window.StatusBar1Panel(1), nullptr);
    ASSERT_NE(window.StatusBar1Panel(2), nullptr);
}

TEST(MainWindowFrame, MenusInTheirOrder)
{
    fMain window;
    QStringList device;
    const QList<QAction *> actions = window.mnuDevice()->actions();
    // Separators become "-" so the list compares the menu's full layout, breaks included.
    for (const QAction *action : actions)
        device.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(device,
              QStringList({QStringLiteral("&Save Log"), QStringLiteral("Save Log &As..."),
                           QStringLiteral("C&lear Log..."), QStringLiteral("-"),
                           QStringLiteral("&Compare with snapshot…"),
                           QStringLiteral("Commissioning &report…"), QStringLiteral("-"),
                           QStringLiteral("&Monitor"), QStringLiteral("-"), QStringLiteral("E&xit")}));
    EXPECT_EQ(window.mnuSaveLog()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(window.smnuMonitor(0)->text(), QStringLiteral("&Enabled"));
    EXPECT_EQ(window.smnuMonitor(1)->text(), QStringLiteral("&Disabled"));
    EXPECT_EQ(window.mnuOptions()->text(), QStringLiteral("&Options"));
    EXPECT_EQ(window.mnuLense()->text(), QStringLiteral("&Lens"));
    EXPECT_FALSE(window.mnuLense()->isVisible());
    EXPECT_EQ(window.mnuAbout()->text(), QStringLiteral("A&bout"));
}

TEST(MainWindowFrame, EachAltKeyReachesOneMenuOrButton)
{
    // Alt+A is "&Apply"'s; the menus of the bar and the buttons of the window share no letter.
    fMain window;
    QStringList owners;
    QHash<QChar, QString> letters;
    // Takes the letter after the first '&'. Captions without one, or ending in it, are skipped.
    // Lower-casing makes Alt+A and Alt+a the same key, and a clash reports both captions.
    auto take = [&](const QString &caption) {
        const qsizetype amp = caption.indexOf(QLatin1Char('&'));
        if (amp < 0 || amp + 1 >= caption.size())
            return;
        const QChar letter = caption.at(amp + 1).toLower();
        EXPECT_FALSE(letters.contains(letter))
            << caption.toStdString() << " and " << letters.value(letter).toStdString() << " share Alt+"
            << QString(letter).toStdString();
        letters.insert(letter, caption);
    };
    for (const QAction *action : window.menuBar()->actions())
        take(action->text());
    for (const QPushButton *button : window.findChildren<QPushButton *>())
        take(button->text());
    EXPECT_EQ(window.cmdApply()->text(), QStringLiteral("&Apply"));
    EXPECT_EQ(letters.value(QLatin1Char('a')), QStringLiteral("&Apply"));
}

TEST(MainWindowFrame, MonitorChoicesAreSignalledAndChecksFollowTheSession)
{
    fMain window;
    QSignalSpy chosen(&window, &fMain::monitorChosen);
    EXPECT_FALSE(window.smnuMonitor(0)->isChecked());
    EXPECT_TRUE(window.smnuMonitor(1)->isChecked());

    // Choosing Enabled signals true but does not tick it; the checks follow `MonitoringOn`, which
    // nothing has set yet.
    window.smnuMonitor(0)->trigger();
    ASSERT_EQ(chosen.size(), 1);
    ASSERT_EQ(chosen[0].size(), 1);
    EXPECT_TRUE(chosen[0][0].toBool());
    EXPECT_FALSE(window.smnuMonitor(0)->isChecked()) << "monitoring was not switched on by anyone";
    EXPECT_TRUE(window.smnuMonitor(1)->isChecked());

    // With `MonitoringOn` set, choosing Disabled signals false while Enabled stays ticked, because
    // the checks show the session's state, not the choice just made.
    window.MonitoringOn = true;
    window.smnuMonitor(1)->trigger();
    ASSERT_EQ(chosen.size(), 2);
    ASSERT_EQ(chosen[1].size(), 1);
    EXPECT_FALSE(chosen[1][0].toBool());
    EXPECT_TRUE(window.smnuMonitor(0)->isChecked());
}

TEST(MainWindowFrame, ErrorListKeepsAtMost151LinesAndSelectsTheLast)
{
    fMain window;
    for (int line = 1; line <= 152; ++line)
        window.addErrorListLine(QStringLiteral("line %1").arg(line));
    QListWidget *list = window.lst_Errors();
    ASSERT_EQ(list->count(), 151);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("line 2"));
    EXPECT_EQ(list->currentRow(), 150);
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("line 152"));
}

TEST(MainWindowFrame, ClearLogAsksThenEmptiesTheEventLogAndTheErrorList)
{
    ScriptedPrompts prompts;
    PromptService::install(&prompts);
    // Uninstalls the scripted prompts even when an `ASSERT` leaves the test early.
    const auto restore = qScopeGuard([] { PromptService::install(nullptr); });
    fMain window;
    const struct
    {
        PromptAnswer answer;
        bool emptied;
    } cases[] = {{PromptAnswer::No, false}, {PromptAnswer::Yes, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(toString(c.answer).toStdString());
        // Each round starts with no recorded requests and adds a fresh entry to both logs, so No
        // must leave them non-empty and Yes must empty both.
        prompts.clear();
        window.EchLog()->addError(QStringLiteral("Nv update error: nvoV_act"));
        window.addErrorListLine(QStringLiteral("Nv update error: nvoV_act"));
        prompts.addAnswer(c.answer);
        window.mnuClearLog()->trigger();
        ASSERT_EQ(prompts.requests().size(), 1);
        EXPECT_EQ(prompts.requests().first().text, fMain::clearLogQuestion());
        EXPECT_EQ(prompts.requests().first().buttons, PromptButtons::YesNo);
        EXPECT_EQ(prompts.requests().first().defaultButton, PromptAnswer::No);
        EXPECT_EQ(window.EchLog()->entries().isEmpty(), c.emptied);
        EXPECT_EQ(window.lst_Errors()->count() == 0, c.emptied);
    }
}

TEST(ErrorBox, EachButtonHasItsAltKey)
{
    // The message box as the user gets it: its buttons read while it is open, then one is pressed.
    MessageBoxPrompts boxes;
    const struct
    {
        PromptButtons buttons;
        PromptAnswer press;
        QStringList captions; // the last is pressed
    } cases[] = {
        {PromptButtons::AbortRetryIgnore,
         PromptAnswer::Ignore,
         {QStringLiteral("&Abort"), QStringLiteral("&Retry"), QStringLiteral("&Ignore")}},
        {PromptButtons::YesNo, PromptAnswer::No, {QStringLiteral("&Yes"), QStringLiteral("&No")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(toString(c.buttons).toStdString());
        QStringList shown;
        bool pressed = false;
        // `ask` blocks in the box's modal loop, so this zero-delay timer runs inside it. It reads
        // the buttons, then clicks the one captioned last, which ends `ask`. If no modal box is
        // found, `pressed` stays false and the `ASSERT` below fails.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            const AltKeys keys = AltKeys::of(*box);
            EXPECT_TRUE(keys.without.isEmpty()) << keys.without.join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(keys.twice.isEmpty()) << keys.twice.join(QStringLiteral(" | ")).toStdString();
            for (const QAbstractButton *button : box->buttons())
                shown.append(button->text());
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == c.captions.last()) {
                    pressed = true;
                    button->click();
                }
            }
        });
        // `PromptAnswer::None` as the default gives the box no preferred button.
        const PromptAnswer answer =
            boxes.ask({QStringLiteral("UCPTsetVmax: out of range"), QStringLiteral("fMain cmdApply_Click"),
                       c.buttons, PromptIcon::Error, PromptAnswer::None});
        ASSERT_TRUE(pressed) << shown.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(answer, c.press);
        for (const QString &caption : c.captions)
            EXPECT_TRUE(shown.contains(caption)) << caption.toStdString();
    }
}

TEST(MainWindowFrame, ErrorLinesOfAPreviousDeviceNameIt)
{
    fMain window;
    window.addErrorListLine(QStringLiteral("Nv update error: nvoV_act"));
    // Naming prefixes only the lines added since the previous naming with "name: ". The third
    // line, added after the last naming, stays unprefixed, and each tool tip matches its text.
    window.nameErrorLines(QStringLiteral("Lab2/Floor3/Hood7"));
    window.addErrorListLine(QStringLiteral("Nv update error: nvoState"));
    window.nameErrorLines(QStringLiteral("Lab2/Floor3/Hood8"));
    window.addErrorListLine(QStringLiteral("Nv update error: nvoMode_act"));
    const QListWidget *list = window.lst_Errors();
    ASSERT_EQ(list->count(), 3);
    const char *const named[] = {"Lab2/Floor3/Hood7: Nv update error: nvoV_act",
                                 "Lab2/Floor3/Hood8: Nv update error: nvoState",
                                 "Nv update error: nvoMode_act"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(list->item(row)->text(), QString::fromUtf8(named[row]));
        EXPECT_EQ(list->item(row)->toolTip(), QString::fromUtf8(named[row]));
    }
}

TEST(MainWindowFrame, ClosingStopsTheTimerAndClosesOtherWindows)
{
    fMain window;
    QWidget other;
    other.show();
    window.show();
    QSignalSpy closed(&window, &fMain::closed);
    // Closing the main window also hides the other top-level window, stops `Timer1`, zeroes its
    // interval and emits `closed` once.
    window.close();
    EXPECT_FALSE(other.isVisible());
    EXPECT_FALSE(window.Timer1()->isActive());
    EXPECT_EQ(window.Timer1()->interval(), 0);
    EXPECT_EQ(closed.size(), 1);
}

TEST(ProgressWindow, StatusShowsTheWindowAndTheHourglassUntilItCloses)
{
    ASSERT_EQ(fProgress::current(), nullptr);
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    // Getting the window sets the wait cursor at once but does not show the window.
    fProgress &progress = fProgress::window();
    EXPECT_EQ(progress.statusLine(), QString::fromLatin1(fProgress::InitialStatus));
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("KELM Zephyrax01"));
    EXPECT_FALSE(progress.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(progress.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_FALSE(progress.isVisible());

    // Twenty status lines keep the bar within 0..99; the window appears only once events run.
    for (int step = 0; step < 20; ++step) {
        progress.DisplayStatus(QStringLiteral("Reading Configuration Property: UCPTsetVmax..."));
        EXPECT_GE(progress.barValue(), 0);
        EXPECT_LE(progress.barValue(), 99);
    }
    // It comes up within a frame of its first line, once events run.
    ZX_TRY_VERIFY(progress.isVisible(), 5000);
    EXPECT_EQ(progress.statusLine(), QStringLiteral("Reading Configuration Property: UCPTsetVmax..."));
    EXPECT_EQ(&fProgress::window(), &progress) << "one window per process";

    // `closeWindow` clears `current` and removes the wait cursor. A second call finds nothing
    // open.
    fProgress::closeWindow();
    EXPECT_EQ(fProgress::current(), nullptr);
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    fProgress::closeWindow(); // closing twice is harmless

    // A routine that ends before its window came up leaves nothing to show.
    fProgress::window().DisplayStatus(QStringLiteral("Testing the device..."));
    fProgress::closeWindow();
    QCoreApplication::processEvents();
    EXPECT_FALSE(progress.isVisible());
}

TEST(ProgressWindow, AShortRoutineNeverSeesTheWindowALongOneDoes)
{
    // Lines and event rounds for well under the moment a wait becomes noticeable: nothing comes up.
    fProgress &progress = fProgress::window();
    QElapsedTimer clock;
    clock.start();
    // Status lines and event rounds for a third of `ShowAfterMs` must not bring the window up. The
    // check is skipped if the loop overran the whole delay.
    while (clock.elapsed() < fProgress::ShowAfterMs / 3) {
        progress.DisplayStatus(QStringLiteral("Reading Configuration Property: UCPTsetVmax..."));
        QCoreApplication::processEvents();
    }
    const bool shown = progress.isVisible();
    // On a machine so busy that this took the whole moment, the window may rightly be up.
    if (clock.elapsed() < fProgress::ShowAfterMs) {
        EXPECT_FALSE(shown);
    }
    fProgress::closeWindow();
    QCoreApplication::processEvents();
    EXPECT_FALSE(progress.isVisible());

    // A routine that goes on comes up, made then, showing its latest line.
    fProgress::window().DisplayStatus(QStringLiteral("Testing the device..."));
    ZX_TRY_VERIFY(progress.isVisible(), 5000);
    EXPECT_TRUE(progress.isBuilt());
    const auto *status = progress.findChild<QLabel *>(QStringLiteral("lblStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Testing the device..."));
    fProgress::closeWindow();
}

class EventLogTest : public ::testing::Test
{
protected:
    // The scripted prompts serve the log's file dialogs and error boxes and are uninstalled after
    // each test.
    void SetUp() override { PromptService::install(&prompts); }
    void TearDown() override { PromptService::install(nullptr); }

    // Members are built in declaration order: the temporary root, then the prompts, then the log.
    TempLnsRoot root;
    ScriptedPrompts prompts;
    EventLog log;
};

TEST_F(EventLogTest, SaveAsksForAFileOnlyTheFirstTime)
{
    log.addMessage(QStringLiteral("Monitoring enabled"));
    log.addError(QStringLiteral("Nv update error: nvoState"));
    const QString first = root.file(QStringLiteral("first.log"));
    prompts.addFile(first);
    ASSERT_TRUE(log.SaveEntries());
    EXPECT_EQ(prompts.fileRequests().size(), 1);
    ASSERT_FALSE(prompts.fileRequests().isEmpty());
    EXPECT_TRUE(prompts.fileRequests()[0].save);

    // Each line is a 19-character "yyyy-MM-dd hh:mm:ss" time, two spaces, then the text, with
    // "Error: " before errors.
    QStringList lines = readLines(first);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("  Monitoring enabled"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("  Error: Nv update error: nvoState")))
        << lines[1].toStdString();
    ASSERT_FALSE(log.entries().isEmpty());
    EXPECT_EQ(lines[0].left(19), log.entries()[0].time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));

    log.addMessage(QStringLiteral("third"));
    // A save with a file already chosen writes there without asking, so there is still one file
    // request and the file has 3 lines.
    ASSERT_TRUE(log.SaveEntries());
    EXPECT_EQ(prompts.fileRequests().size(), 1) << "the second save goes to the same file";
    EXPECT_EQ(readLines(first).size(), 3);

    const QString second = root.file(QStringLiteral("second.log"));
    prompts.addFile(second);
    // Save As always asks, even with a last file, and the new file becomes the last file.
    ASSERT_TRUE(log.SaveEntriesAs());
    EXPECT_EQ(prompts.fileRequests().size(), 2);
    EXPECT_EQ(readLines(second).size(), 3);
    EXPECT_EQ(log.lastFile(), second);
}

TEST_F(EventLogTest, CancelledOrFailedSaveWritesNothingAndKeepsTheLastFile)
{
    log.addMessage(QStringLiteral("x"));
    // With no file queued, the dialog counts as cancelled: nothing is saved and the last file
    // stays empty.
    EXPECT_FALSE(log.SaveEntries()); // the script has no file: cancelled
    EXPECT_EQ(log.lastFile(), QString());

    // A folder that does not exist makes the write fail: one error prompt, and the last file is
    // left unchanged.
    prompts.addFile(root.file(QStringLiteral("no/such/folder/x.log")));
    EXPECT_FALSE(log.SaveEntriesAs());
    EXPECT_EQ(log.lastFile(), QString());
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_EQ(prompts.requests()[0].icon, PromptIcon::Error);
}

TEST_F(EventLogTest, ClearEntriesEmptiesTheLog)
{
    log.addMessage(QStringLiteral("a"));
    log.addError(QStringLiteral("b"));
    ASSERT_EQ(log.entries().size(), 2);
    // `addError` flags its entry as an error; `addMessage` leaves its entry unflagged.
    EXPECT_TRUE(log.entries()[1].error);
    log.ClearEntries();
    EXPECT_TRUE(log.entries().isEmpty());
}

} // namespace
