// Every text of the device window against the ground it is drawn on, in each state of the window: no
// edits, edits pending, the output lock's red window, and both; also under a dark desktop palette. The rule
// is the project's own (TextContrast::Legible); the colours the window is given (the lock's red, the Save
// buttons' light red and light green, the raw fields' red mark) stay as they are and their grounds or texts
// follow.
#include "model/BitFieldSettings.h"
#include "model/TextContrast.h"
#include "platform/ui/EventLog.h"
#include "platform/ui/ScriptedPrompts.h"
#include "window/ApplyCancel.h"
#include "window/BitFieldBinding.h"
#include "window/DevicePages.h"
#include "window/DeviceWindowBinding.h"
#include "window/LegiblePalette.h"
#include "window/LiveStatusView.h"
#include "window/PendingFrame.h"
#include "window/fMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// One text colour on the ground it is drawn on. The name is printed when the pair fails.
struct Pair
{
    std::string what;
    QColor text;
    QColor ground;
};

// Passes only the red, green and blue components, so alpha plays no part in the ratio.
double ratioOf(const QColor &a, const QColor &b)
{
    return TextContrast::ratio({a.red(), a.green(), a.blue()}, {b.red(), b.green(), b.blue()});
}

class WindowContrastTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before the window is built, so any prompt the window raises gets a scripted
        // answer.
        PromptService::install(&prompts);
        open();
    }
    void TearDown() override
    {
        // Destroys the window before the desktop palette is restored and the prompt service is
        // cleared.
        window.reset();
        QApplication::setPalette(desktop);
        PromptService::install(nullptr);
    }
    // A new window under the desktop's palette, or under a dark one (light text on dark grounds) as a
    // dark desktop theme gives it.
    void open(bool dark = false)
    {
        // The old window goes first. The palette is set before emplace, so the new window is built
        // under it.
        window.reset();
        QApplication::setPalette(dark ? darkPalette() : desktop);
        window.emplace();
        table = NvCpTable();
        // The table is rebuilt on the new window's raw fields, since the old ones went with the
        // old window.
        table.init(window->rawFields());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window));
    }
    static QPalette darkPalette()
    {
        // Only Active and Inactive are set role by role. For Disabled, only the three text roles
        // are given a mid grey. The test recognises this palette by its Window colour, 53 grey.
        QPalette dark(QColor(53, 53, 53));
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            dark.setColor(group, QPalette::Window, QColor(53, 53, 53));
            dark.setColor(group, QPalette::WindowText, QColor(238, 238, 238));
            dark.setColor(group, QPalette::Base, QColor(35, 35, 35));
            dark.setColor(group, QPalette::Text, QColor(238, 238, 238));
            dark.setColor(group, QPalette::Button, QColor(60, 60, 60));
            dark.setColor(group, QPalette::ButtonText, QColor(238, 238, 238));
            dark.setColor(group, QPalette::Highlight, QColor(42, 130, 218));
            dark.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
        }
        dark.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
        dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
        dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
        return dark;
    }

    // The window in one of its states; `locked`: the analog output lock (red window), `pending`: edits
    // not yet applied.
    void enter(bool locked, bool pending)
    {
        window->WindowLive = false;
        window->txtCp(BitFieldSettings::ConfigControl)
            ->setText(locked ? QStringLiteral("1,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0")
                             : QStringLiteral("1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
        window->WindowLive = true;
        if (pending)
            window->SSTab1()->txtMyNVCP(42)->setText(QStringLiteral("320"));
        for (int button = 0; button < 4; ++button) {
            window->cmdSave(button)->show();
            // The parameter file colours them: light red (no snapshot) and light green (one saved).
            const QColor colour = button % 2 ? QColor(128, 255, 128) : QColor(255, 128, 128);
            window->cmdSave(button)->setPalette(
                LegiblePalette::withButtonColour(window->cmdSave(button)->palette(), colour));
        }
        // Fills the log and the error list, so that their lines have something to be drawn
        // against.
        window->EchLog()->addMessage(QStringLiteral("UCPTsetVmax = 320"));
        window->EchLog()->addError(QStringLiteral("Nv update error: nvoV_act"));
        window->addErrorListLine(QStringLiteral("UCPTsetVmax = 320"));
        // Lets the palette and state changes reach the widgets before pairs() reads them.
        QCoreApplication::processEvents();
    }

    // What is drawn where, as the window's palettes say.
    std::vector<Pair> pairs() const
    {
        std::vector<Pair> list;
        // Collects pairs for both the Active and the Inactive group. The later entries each use a
        // single group: Active, or Disabled for a disabled widget.
        auto add = [&list](const std::string &what, const QColor &text, const QColor &ground) {
            list.push_back({what, text, ground});
        };
        const QPalette::ColorGroup groups[] = {QPalette::Active, QPalette::Inactive};
        for (const QPalette::ColorGroup group : groups) {
            const std::string g = group == QPalette::Active ? " (active)" : " (inactive)";
            const QPalette menu = window->menuBar()->palette();
            add("menu" + g, menu.color(group, QPalette::ButtonText), menu.color(group, QPalette::Window));
            add("menu window text" + g, menu.color(group, QPalette::WindowText),
                menu.color(group, QPalette::Window));
            const QPalette bar = window->statusBar()->palette();
            add("status bar" + g, window->StatusBar1Panel(1)->palette().color(group, QPalette::WindowText),
                bar.color(group, QPalette::Window));
            // The three captions sit on the window itself, so their text is paired with the
            // window's Window colour, not their own.
            for (const QLabel *caption : window->findChildren<QLabel *>(
                     QRegularExpression(QStringLiteral("^lbl(Errors|EchLog|DeviceTemplate)$"))))
                add(caption->objectName().toStdString() + g,
                    caption->palette().color(group, QPalette::WindowText),
                    window->palette().color(group, QPalette::Window));
            const QPalette list = window->lst_Errors()->palette();
            add("error list line" + g, list.color(group, QPalette::Text), list.color(group, QPalette::Base));
            add("error list selected line" + g, list.color(group, QPalette::HighlightedText),
                list.color(group, QPalette::Highlight));
            const QPalette log = window->EchLog()->palette();
            // The error line's colour is computed from the log's own base. A dark base therefore
            // gets its own error colour.
            add("event log error line" + g, EventLog::errorColourOn(log.color(group, QPalette::Base)),
                log.color(group, QPalette::Base));
            add("event log line" + g, log.color(group, QPalette::Text), log.color(group, QPalette::Base));
            const QPalette tabs = window->SSTab1()->palette();
            add("page captions" + g, tabs.color(group, QPalette::WindowText),
                tabs.color(group, QPalette::Window));
            const QLineEdit *edited = window->SSTab1()->txtMyNVCP(42);
            add("edited field" + g, edited->palette().color(group, QPalette::Text),
                edited->palette().color(group, QPalette::Base));
            // A mode label in its lit blink phase, on the fixed light yellow.
            QLabel *day = window->SSTab1()->lblDay();
            LiveStatusView::setBackground(day, StatusColour::LightYellow);
            add("lit mode label" + g, day->palette().color(group, QPalette::WindowText),
                day->palette().color(group, QPalette::Window));
        }
        // Enabled and disabled buttons on their own colours.
        QList<const QPushButton *> buttons{window->cmdApply(), window->cmdCancel(), window->cmdCompare(),
                                           window->cmdDiagramm()};
        for (int button = 0; button < 4; ++button)
            buttons.append(window->cmdSave(button));
        for (const QPushButton *button : buttons) {
            // A button's text is checked in the group it is actually drawn in: Disabled when the
            // button is disabled, Active otherwise.
            const QPalette::ColorGroup group = button->isEnabled() ? QPalette::Active : QPalette::Disabled;
            add(button->objectName().toStdString() + (button->isEnabled() ? "" : " (disabled)"),
                button->palette().color(group, QPalette::ButtonText),
                button->palette().color(group, QPalette::Button));
        }
        // Disabled menus.
        for (const QAction *action : window->menuBar()->actions()) {
            if (action->isEnabled())
                continue;
            const QPalette menu = window->menuBar()->palette();
            add("menu " + action->text().toStdString() + " (disabled)",
                menu.color(QPalette::Disabled, QPalette::ButtonText),
                menu.color(QPalette::Disabled, QPalette::Window));
            add("menu " + action->text().toStdString() + " (disabled, window text)",
                menu.color(QPalette::Disabled, QPalette::WindowText),
                menu.color(QPalette::Disabled, QPalette::Window));
        }
        // Display fields stay disabled, so their Disabled roles are what is drawn.
        const QLineEdit *display = window->SSTab1()->txtMyNVCP(35);
        add("display field (disabled)", display->palette().color(QPalette::Disabled, QPalette::Text),
            display->palette().color(QPalette::Disabled, QPalette::Base));
        const QLineEdit *vmaxKey = window->SSTab1()->txtMyNVCP(48);
        add("Vmax Key field",
            vmaxKey->palette().color(vmaxKey->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                     QPalette::Text),
            vmaxKey->palette().color(vmaxKey->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                     QPalette::Base));
        const QLineEdit *raw = window->txtCp(30);
        // Uses the palette's default group, which is the Active one.
        add("raw field", raw->palette().color(QPalette::Text), raw->palette().color(QPalette::Base));
        for (const QGroupBox *frame : window->SSTab1()->frames())
            add("frame " + frame->title().toStdString(), frame->palette().color(QPalette::WindowText),
                frame->palette().color(QPalette::Window));
        return list;
    }

    ScriptedPrompts prompts;
    // Captured when the fixture is constructed, before open() changes anything. It is the light
    // case and what TearDown restores.
    const QPalette desktop = QApplication::palette();
    // Optional so that open() can destroy the window and build a new one under another palette.
    std::optional<fMain> window;
    NvCpTable table;
};

TEST_F(WindowContrastTest, EveryTextIsLegibleInEveryStateOfTheWindow)
{
    const struct
    {
        const char *name;
        bool locked;
        bool pending;
        bool dark; // under a dark desktop palette
    } states[] = {{"no edits", false, false, false},
                  {"edits pending", false, true, false},
                  {"output locked", true, false, false},
                  {"output locked, edits pending", true, true, false},
                  {"dark palette, edits pending", false, true, true},
                  {"dark palette, output locked, edits pending", true, true, true}};
    for (const auto &state : states) {
        SCOPED_TRACE(state.name);
        // Reopens only when the current window's ground does not match the wanted palette. A red
        // locked window counts as not dark here.
        if (state.dark != (window->palette().color(QPalette::Window) == QColor(53, 53, 53)))
            open(state.dark);
        enter(state.locked, state.pending);
        // Checks that the state was really entered before any pairs are judged.
        ASSERT_EQ(window->palette().color(QPalette::Window) == QColor(255, 0, 0), state.locked);
        ASSERT_EQ(window->cmdApply()->isEnabled(), state.pending);
        ASSERT_EQ(window->mnuOptions()->isEnabled(), !state.pending);
        for (const Pair &pair : pairs()) {
            EXPECT_GE(ratioOf(pair.text, pair.ground), TextContrast::Legible)
                << pair.what << ": " << pair.text.name().toStdString() << " on "
                << pair.ground.name().toStdString();
        }
        // Clears the pending edits, so the next state starts from none. enter() rewrites the
        // control word each time in any case.
        window->binding().cmdCancel_Click();
    }
}

TEST_F(WindowContrastTest, TheMarkedRawFieldKeepsTheRedItIsGiven)
{
    enter(false, false);
    // Typing into raw field 30 marks it. The mark's red text is fixed, so only its base can bring
    // the contrast up to the rule.
    QTest::keyClick(window->txtCp(30), Qt::Key_5);
    const QPalette marked = window->txtCp(30)->palette();
    EXPECT_EQ(marked.color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_GE(ratioOf(marked.color(QPalette::Text), marked.color(QPalette::Base)), TextContrast::Legible);
    // The pending frame reads against the tint of the field it marks.
    EXPECT_GE(ratioOf(PendingFrame::frameColour(), PendingFrame::tint()), 3.0)
        << "a graphical mark needs 3:1";
}

} // namespace
