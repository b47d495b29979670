// The device window's size, legibility and captions, and what a live value costs it: no layout pass,
// at most one paint per display frame, every value in its fields at once. Also the progress window's
// paced status line.
#include "model/NvCpTable.h"
#include "model/TextContrast.h"
#include "platform/ui/EventLog.h"
#include "platform/ui/RepaintPacer.h"
#include "platform/ui/ScriptedPrompts.h"
#include "tests/support/WaitFor.h"
#include "window/DevicePages.h"
#include "window/DeviceWindowBinding.h"
#include "window/LiveStatusView.h"
#include "window/fMain.h"
#include "window/fProgress.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Two texts per output, so every write is a change.
const QStringList kFirst{QStringLiteral("1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"),
                         QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1"),
                         QStringLiteral("1,0,0,0,1,0,0,0,1,0,0,0,0,0,0,0"),
                         QStringLiteral("5.23"),
                         QStringLiteral("4.10"),
                         QStringLiteral("2.02"),
                         QStringLiteral("0.51"),
                         QStringLiteral("0.0 0"),
                         QStringLiteral("301"),
                         QStringLiteral("300"),
                         QStringLiteral("0"),
                         QStringLiteral("0.498"),
                         QStringLiteral("0.500")};
const QStringList kSecond{QStringLiteral("0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0"),
                          QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0"),
                          QStringLiteral("0,1,1,1,0,0,0,0,0,1,0,0,0,0,0,0"),
                          QStringLiteral("5.25"),
                          QStringLiteral("4.12"),
                          QStringLiteral("2.04"),
                          QStringLiteral("0.52"),
                          QStringLiteral("100.0 1"),
                          QStringLiteral("299"),
                          QStringLiteral("150"),
                          QStringLiteral("12"),
                          QStringLiteral("0.502"),
                          QStringLiteral("0.300")};

double contrast(const QPalette &palette, QPalette::ColorRole text, QPalette::ColorRole background)
{
    const QColor t = palette.color(QPalette::Disabled, text);
    const QColor b = palette.color(QPalette::Disabled, background);
    return TextContrast::ratio({t.red(), t.green(), t.blue()}, {b.red(), b.green(), b.blue()});
}

// Counts events of one type received by any object while it lives.
class EventCounter : public QObject
{
public:
    explicit EventCounter(QEvent::Type type, QObject *only = nullptr) : m_type(type), m_only(only)
    {
        qApp->installEventFilter(this);
    }
    ~EventCounter() override { qApp->removeEventFilter(this); }
    int count() const { return m_count; }
    void reset() { m_count = 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type && (!m_only || watched == m_only))
            ++m_count;
        return false;
    }

private:
    QEvent::Type m_type;
    QObject *m_only;
    int m_count = 0;
};

// Runs what is pending until nothing more is posted (layouts settle, paints go out).
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

class ShownWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PromptService::install(&prompts);
        table.init(window.rawFields());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }
    void TearDown() override { PromptService::install(nullptr); }
    DevicePages *pages() const { return window.SSTab1(); }
    // Writes every output once, with the first or the second text set.
    void writeOutputs(bool second)
    {
        for (int output = 0; output < kFirst.size(); ++output)
            window.txtNvo(output)->setText((second ? kSecond : kFirst).at(output));
    }

    ScriptedPrompts prompts;
    fMain window;
    NvCpTable table;
};

} // namespace

TEST_F(ShownWindow, TheWindowFitsItsContent)
{
    EXPECT_TRUE(window.hasFixedBorder());
    DevicePages *tabs = pages();
    EXPECT_GE(tabs->width(), tabs->minimumSizeHint().width());
    EXPECT_GE(tabs->height(), tabs->minimumSizeHint().height()) << "the tab control gets its minimum size";
    for (int page = 0; page < DevicePages::PageCount; ++page) {
        tabs->setCurrentIndex(page);
        settle();
        const QWidget *content = tabs->page(page);
        EXPECT_GE(content->height(), content->minimumSizeHint().height()) << "page " << page;
        EXPECT_GE(content->width(), content->minimumSizeHint().width()) << "page " << page;
    }
    // The 32 options of "DI / DO" keep their full height, descenders included.
    for (int j = 0; j < DevicePages::DiOptionCount; ++j) {
        for (const QRadioButton *option : {tabs->optDi1(j), tabs->optDi2(j)})
            EXPECT_GE(option->height(), option->sizeHint().height()) << option->objectName().toStdString();
    }
}

TEST_F(ShownWindow, OnASmallScreenThePagesScrollAndTheButtonsStayInView)
{
    const QSize natural = window.naturalSize();
    ASSERT_EQ(window.size(), natural) << "the natural size where the screen has room";
    // A laptop screen whose free area is 90 px lower than the window with its title bar.
    const QMargins frame(2, 30, 2, 2);
    const QRect laptop(0, 0, 1366, natural.height() + frame.top() + frame.bottom() - 90);
    window.fitToScreen(laptop, frame);
    settle();
    EXPECT_EQ(window.height(), natural.height() - 90);
    EXPECT_LE(window.width(), laptop.width());
    for (const QWidget *kept :
         {static_cast<QWidget *>(window.cmdApply()), static_cast<QWidget *>(window.cmdCancel()),
          static_cast<QWidget *>(window.EchLog())}) {
        const QRect shown(kept->mapTo(&window, QPoint(0, 0)), kept->size());
        EXPECT_TRUE(window.rect().contains(shown)) << kept->objectName().toStdString();
    }
    // The tallest page scrolls to its last option.
    DevicePages *tabs = pages();
    tabs->setCurrentIndex(DevicePages::DiDo);
    settle();
    auto *scroller = qobject_cast<QScrollArea *>(tabs->widget(DevicePages::DiDo));
    ASSERT_NE(scroller, nullptr);
    EXPECT_TRUE(scroller->verticalScrollBar()->isVisible());
    scroller->ensureWidgetVisible(tabs->optDi2(15));
    settle();
    const QRect last(tabs->optDi2(15)->mapTo(scroller->viewport(), QPoint(0, 0)), tabs->optDi2(15)->size());
    EXPECT_TRUE(scroller->viewport()->rect().contains(last));

    // Back on a screen with room, the natural size and no scroll bars.
    window.fitToScreen(QRect(0, 0, 1920, 1200), frame);
    settle();
    EXPECT_EQ(window.size(), natural);
    EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
}

TEST_F(ShownWindow, TheWindowFitsEveryScreenAtScaleFactorsFromOneToTwo)
{
    // The free area of each screen in the window's (logical) pixels: the screen's pixels divided by the
    // scale factor, less a panel where a desktop has one.
    const QMargins frame(2, 30, 2, 2);
    const struct
    {
        const char *screen;
        QRect available;
    } screens[] = {
        {"1024 x 600", QRect(0, 0, 1024, 600)},         {"1024 x 600, panel of 32", QRect(0, 32, 1024, 568)},
        {"1280 x 800 at 2", QRect(0, 0, 640, 400)},     {"1366 x 768 at 1.5", QRect(0, 0, 911, 512)},
        {"1280 x 720 at 1.25", QRect(0, 0, 1024, 576)}, {"1920 x 1080 at 2", QRect(1920, 0, 960, 540)},
        {"800 x 600", QRect(0, 0, 800, 600)},
    };
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen.screen);
        window.fitToScreen(screen.available, frame);
        settle();
        EXPECT_TRUE(window.hasFixedBorder());
        EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(window.windowHandle()->flags() & Qt::WindowMaximizeButtonHint);
        const QRect outer = window.geometry().marginsAdded(frame);
        EXPECT_TRUE(screen.available.contains(outer))
            << outer.x() << "," << outer.y() << " " << outer.width() << " x " << outer.height();
        // What the user needs stays in view: the status bar (device and its state), the buttons, both
        // lists, the page captions.
        for (const QWidget *kept :
             {static_cast<QWidget *>(window.statusBar()), static_cast<QWidget *>(window.StatusBar1Panel(2)),
              static_cast<QWidget *>(window.cmdApply()), static_cast<QWidget *>(window.cmdCancel()),
              static_cast<QWidget *>(window.cmdCompare()), static_cast<QWidget *>(window.EchLog()),
              static_cast<QWidget *>(window.lst_Errors()), static_cast<QWidget *>(pages()->tabBar())}) {
            EXPECT_TRUE(kept->isVisible()) << kept->objectName().toStdString();
            const QRect shown(kept->mapTo(&window, QPoint(0, 0)), kept->size());
            EXPECT_TRUE(window.rect().contains(shown)) << kept->objectName().toStdString();
            EXPECT_GE(kept->width(), kept->minimumSizeHint().width()) << kept->objectName().toStdString();
        }
        // The lists keep a few lines.
        EXPECT_GE(window.EchLog()->height(), 3 * window.EchLog()->fontMetrics().lineSpacing());
    }
    // Back on a screen with room: the natural size, every caption whole.
    window.fitToScreen(QRect(0, 0, 1920, 1200), frame);
    settle();
    EXPECT_EQ(window.size(), window.naturalSize());
    EXPECT_FALSE(pages()->usesScrollButtons());
}

TEST_F(ShownWindow, DisabledTextIsLegibleAndDisplayFieldsStayDisabled)
{
    const QLineEdit *display = pages()->txtMyNVCP(35); // "actual volume flow :"
    EXPECT_FALSE(display->isEnabled());
    EXPECT_GE(contrast(display->palette(), QPalette::Text, QPalette::Base), TextContrast::Legible);
    const QLabel *limit = pages()->lblAutomatic(0);
    EXPECT_FALSE(limit->isEnabled());
    EXPECT_GE(contrast(limit->palette(), QPalette::WindowText, QPalette::Window), TextContrast::Legible);
    const QRadioButton *unused = pages()->optDi1(5);
    EXPECT_FALSE(unused->isEnabled());
    EXPECT_GE(contrast(unused->palette(), QPalette::WindowText, QPalette::Window), TextContrast::Legible);
    EXPECT_GE(contrast(window.cmdApply()->palette(), QPalette::ButtonText, QPalette::Button),
              TextContrast::Legible);
}

TEST_F(ShownWindow, ErrorListAndEventLogHaveCaptions)
{
    for (QWidget *list :
         {static_cast<QWidget *>(window.lst_Errors()), static_cast<QWidget *>(window.EchLog())}) {
        const QList<QLabel *> labels = window.findChildren<QLabel *>();
        const auto caption = std::find_if(labels.cbegin(), labels.cend(),
                                          [list](const QLabel *label) { return label->buddy() == list; });
        ASSERT_NE(caption, labels.cend()) << list->objectName().toStdString();
        EXPECT_FALSE((*caption)->text().isEmpty());
        EXPECT_TRUE((*caption)->isVisible());
        EXPECT_LE((*caption)->geometry().bottom(), list->geometry().top()) << "above its list";
    }
}

TEST_F(ShownWindow, RawFieldsKeepTheirNamesAfterValuesArrive)
{
    window.cmdToggleTabs_Click(); // "Show All"
    writeOutputs(false);
    for (int position = 0; position < NvCpTable::CpCount; ++position)
        window.txtCp(position)->setText(QStringLiteral("1"));
    settle();
    const QList<QLabel *> labels = window.tabData()->findChildren<QLabel *>();
    for (int index = 0; index < NvCpTable::Count; ++index) {
        const QLineEdit *field = table[index].rawField;
        const auto name = std::find_if(labels.cbegin(), labels.cend(),
                                       [field](const QLabel *label) { return label->buddy() == field; });
        ASSERT_NE(name, labels.cend()) << table[index].name.toStdString();
        EXPECT_EQ((*name)->text(), table[index].name);
        EXPECT_TRUE((*name)->isVisible());
    }
}

TEST_F(ShownWindow, LiveValuesLayOutNothing)
{
    for (const int page : {DevicePages::Diagnostics, DevicePages::Mode, DevicePages::ActualValues}) {
        pages()->setCurrentIndex(page);
        writeOutputs(true);
        settle();
        EventCounter layouts(QEvent::LayoutRequest);
        for (int round = 0; round < 6; ++round) {
            writeOutputs(round % 2 == 0);
            window.binding().liveStatus().Timer1_Timer(); // the Mode page blinks and writes its rows
            settle();
        }
        EXPECT_EQ(layouts.count(), 0) << "page " << page;
    }
}

TEST_F(ShownWindow, LiveValuesLandAtOnceAndPaintOncePerFrame)
{
    pages()->setCurrentIndex(DevicePages::Diagnostics);
    settle();
    // A frame long enough that none ends during the test: what is painted is decided by the pacer alone.
    RepaintPacer *pacer = window.repaintPacer();
    ASSERT_NE(pacer, nullptr);
    pacer->setInterval(60 * 60 * 1000);
    QLineEdit *voltage = pages()->txtMyNVCP(30);
    // Whether this change paints at once or waits, once it is painted a new frame has begun.
    window.txtNvo(3)->setText(QStringLiteral("1.00"));
    settle();
    pacer->flush();
    EventCounter paints(QEvent::Paint, voltage);
    for (int n = 0; n < 200; ++n) {
        const QString text = QString::number(n % 2 ? 5.25 : 5.23, 'f', 2);
        window.txtNvo(3)->setText(text);
        EXPECT_EQ(voltage->text(), text) << "the display field follows at once";
        settle();
    }
    EXPECT_EQ(paints.count(), 0) << "no paint before the frame ends";
    EXPECT_TRUE(pacer->isHolding());
    pacer->flush(); // the end of the frame
    EXPECT_EQ(paints.count(), 1) << "one paint for all the changes of the frame";
    EXPECT_FALSE(pacer->isHolding());
}

namespace {
// Answers prompts and notes the status line the progress window last painted when each was asked.
class PaintedLineAtPrompt : public ScriptedPrompts
{
public:
    QStringList painted; // every line painted
    QStringList atPrompt;
    PromptAnswer ask(const PromptRequest &request) override
    {
        atPrompt.append(painted.value(painted.size() - 1));
        return ScriptedPrompts::ask(request);
    }
};

class PaintRecorder : public QObject
{
public:
    PaintRecorder(QLabel *label, QStringList &painted) : m_label(label), m_painted(painted)
    {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted.append(m_label->text());
        return false;
    }

private:
    QLabel *m_label;
    QStringList &m_painted;
};
} // namespace

TEST(ProgressWindowPaint, LinesArePacedAndTheLastIsShownBeforeAPrompt)
{
    PaintedLineAtPrompt prompts;
    PromptService::install(&prompts);
    fProgress &progress = fProgress::window();
    progress.repaintPacer()->setInterval(60 * 60 * 1000); // no interval ends during the test
    ASSERT_EQ(progress.statusLine(), QString::fromLatin1(fProgress::InitialStatus));
    progress.DisplayStatus(QStringLiteral("Complete DRF look-up in progress..."));
    // The window comes up a moment after its first line, with its parts made then.
    ZX_TRY_VERIFY(progress.isVisible(), 5000);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    auto *status = progress.findChild<QLabel *>(QStringLiteral("lblStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Complete DRF look-up in progress..."));
    PaintRecorder recorder(status, prompts.painted);
    settle();
    progress.DisplayStatus(QStringLiteral("Testing the device..."));
    settle();
    const int paintedBefore = prompts.painted.size();

    // Pending events run at most once per display frame while lines come faster than that.
    bool ranAfterLine = false;
    const auto queueEvent = [&ranAfterLine] {
        ranAfterLine = false;
        QMetaObject::invokeMethod(
            qApp, [&ranAfterLine] { ranAfterLine = true; }, Qt::QueuedConnection);
    };
    const double frameMs = RepaintPacer::frameNs(&progress) / 1e6;
    int runs = 0;
    QElapsedTimer clock;
    clock.start();
    for (int position = 0; position < 37; ++position) {
        queueEvent();
        progress.DisplayStatus(QStringLiteral("Reading Configuration Property: CP%1...").arg(position));
        runs += ranAfterLine ? 1 : 0;
        EXPECT_EQ(progress.statusLine(),
                  QStringLiteral("Reading Configuration Property: CP%1...").arg(position));
    }
    EXPECT_LE(runs, 1 + int(clock.elapsed() / frameMs)) << "events ran more often than once per frame";
    EXPECT_EQ(prompts.painted.size(), paintedBefore) << "no paint inside the interval";
    // A line after a frame lets them run (lines only, no other round of the event loop in between).
    QDeadlineTimer deadline(5000);
    while (!ranAfterLine && !deadline.hasExpired())
        progress.DisplayStatus(QStringLiteral("Reading Configuration Property: CP36..."));
    EXPECT_TRUE(ranAfterLine) << "no line let events run after a frame";

    Prompt::ask(QStringLiteral("Object not found"), QStringLiteral("fMain ReadInitValues"),
                PromptButtons::AbortRetryIgnore, PromptIcon::Error);
    ASSERT_EQ(prompts.atPrompt.size(), 1);
    EXPECT_EQ(prompts.atPrompt.first(), QStringLiteral("Reading Configuration Property: CP36..."))
        << "the last line is on the screen when the prompt comes up";
    fProgress::closeWindow();
    // The next routine opens the same window again; its first line lets events run, however recent the
    // last run was.
    queueEvent();
    fProgress::window().DisplayStatus(QStringLiteral("Complete DRF look-up in progress..."));
    EXPECT_TRUE(ranAfterLine);
    EXPECT_EQ(&fProgress::window(), &progress) << "one window, kept";
    fProgress::closeWindow();
    PromptService::install(nullptr);
}
