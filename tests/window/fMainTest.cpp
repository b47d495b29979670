// The whole device window: access modes from the marker file, the load, the raw/user page swap, the
// first activation, flow unit labels, the options menu, and the output lock's colour.
#include "window/fMain.h"
#include "model/PlugInSettings.h"
#include "platform/ui/EventLog.h"
#include "platform/ui/ScriptedPrompts.h"
#include "window/ApplyCancel.h"
#include "window/DevicePages.h"
#include "window/DeviceWindowBinding.h"
#include "window/frmOption.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// A marker file written byte for byte; an empty optional writes no file.
class Marker
{
public:
    explicit Marker(const std::optional<QByteArray> &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("quorvalent.ini"));
        if (content) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(*content);
        }
        fMain::setMarkerFile(path);
    }
    ~Marker() { fMain::setMarkerFile(QString()); }

private:
    QTemporaryDir m_dir;
};
} // namespace

class fMainTest : public ::testing::Test
{
protected:
    fMainTest() { PromptService::install(&prompts); }
    ~fMainTest() override
    {
        PromptService::install(nullptr);
        setFlowUnit(0);
    }
    ScriptedPrompts prompts;
};

TEST_F(fMainTest, AccessModesShowTheirControls)
{
    struct Case
    {
        std::optional<QByteArray> marker;
        AccessMode mode;
        bool saves;    // cmdSave(0..2), diagram, Lens
        bool toggle;   // "show all"
        QString save3; // caption of cmdSave(3)
    };
    const Case cases[] = {
        {QByteArray("tamaril\n"), AccessMode::TechnicianMode, true, false, QStringLiteral("emergency")},
        {QByteArray("qk"), AccessMode::FullMode, true, true, QStringLiteral("emergency")},
        {QByteArray("qk\r\nmore"), AccessMode::FullMode, true, true, QStringLiteral("emergency")},
        {QByteArray("tamaril \n"), AccessMode::CustomerMode, false, false, QStringLiteral("Save")},
        {QByteArray("Qk\n"), AccessMode::CustomerMode, false, false, QStringLiteral("Save")},
        {QByteArray("\nqk\n"), AccessMode::CustomerMode, false, false, QStringLiteral("Save")},
        {QByteArray(""), AccessMode::CustomerMode, false, false, QStringLiteral("Save")},
        {std::nullopt, AccessMode::CustomerMode, false, false, QStringLiteral("Save")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.marker ? c.marker->toStdString() : std::string("no file"));
        Marker marker(c.marker);
        fMain window;
        EXPECT_EQ(window.accessMode(), c.mode);
        const QStringList captions{QStringLiteral("Vmax"), QStringLiteral("Vmin"), QStringLiteral("reduced")};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(window.cmdSave(i)->isVisibleTo(&window), c.saves) << i;
            EXPECT_EQ(window.cmdSave(i)->text(), captions.at(i));
        }
        EXPECT_TRUE(window.cmdSave(3)->isVisibleTo(&window));
        EXPECT_EQ(window.cmdSave(3)->text(), c.save3);
        EXPECT_EQ(window.cmdDiagramm()->isVisibleTo(&window), c.saves);
        EXPECT_EQ(window.mnuLense()->isVisible(), c.saves);
        EXPECT_EQ(window.cmdToggleTabs()->isVisibleTo(&window), c.toggle);
        EXPECT_EQ(window.accessView().customerMarker.isEmpty(), c.mode != AccessMode::CustomerMode);
        EXPECT_EQ(window.accessView().nvUpdateErrorsToList, c.mode == AccessMode::FullMode);
    }
}

TEST_F(fMainTest, LoadLeavesThePagesReadyAndTheTimerRunning)
{
    Marker marker(std::nullopt);
    fMain window;
    DevicePages *pages = window.SSTab1();
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Actual alues"));
    EXPECT_EQ(pages->tabText(9), QStringLiteral("Control"));
    EXPECT_EQ(pages->comModeChange(4)->itemText(4), QStringLiteral("open"));
    EXPECT_EQ(pages->optDi2(2)->text(), QStringLiteral("emergency operation"));
    EXPECT_EQ(pages->chkAutomatic()->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(window.cmdDiagramm()->text(), QStringLiteral("diagram"));
    EXPECT_EQ(window.cmdToggleTabs()->text(), QStringLiteral("show all"));
    EXPECT_TRUE(window.Timer1()->isActive());
    EXPECT_FALSE(window.WindowLive);
}

TEST_F(fMainTest, ShowAllSwapsTheTabControls)
{
    Marker marker(QByteArray("qk"));
    fMain window;
    window.cmdToggleTabs()->click();
    EXPECT_TRUE(window.tabData()->isVisibleTo(&window));
    EXPECT_FALSE(window.SSTab1()->isVisibleTo(&window));
    EXPECT_EQ(window.cmdToggleTabs()->text(), QStringLiteral("Show Tabs"));
    window.cmdToggleTabs()->click();
    EXPECT_FALSE(window.tabData()->isVisibleTo(&window));
    EXPECT_TRUE(window.SSTab1()->isVisibleTo(&window));
    EXPECT_EQ(window.cmdToggleTabs()->text(), QStringLiteral("Show All"));
}

namespace {
// Raw field of data point `index` in table order.
QLineEdit *rawFieldOf(const fMain &window, int index)
{
    const int position = NvCpTable::rawPosition(index);
    return index < NvCpTable::FirstNvo  ? window.txtNvi(position)
           : index < NvCpTable::FirstCp ? window.txtNvo(position)
                                        : window.txtCp(position);
}

void setEveryRawField(const fMain &window, const QString &prefix)
{
    for (int index = 0; index < NvCpTable::Count; ++index)
        rawFieldOf(window, index)->setText(prefix + QString::number(index));
}
} // namespace

// What the raw page shows once "show all" is pressed is what its fields hold, whatever happened to
// them while the page was hidden: a reset shows the names again, values that came show themselves.
TEST_F(fMainTest, RawPageShowsWhatItsFieldsHoldWhenShown)
{
    struct Case
    {
        const char *name;
        bool shownBefore; // the page was shown with the old values and hidden again
        bool reset;       // while hidden: the reset of a device change, or new values
    };
    const Case cases[] = {
        {"reset, page never shown", false, true},
        {"reset after the page was shown", true, true},
        {"new values, page never shown", false, false},
        {"new values after the page was shown", true, false},
    };
    const NvCpTable names;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Marker marker(QByteArray("qk"));
        fMain window;
        setEveryRawField(window, QStringLiteral("old "));
        if (c.shownBefore) {
            window.cmdToggleTabs()->click();
            window.cmdToggleTabs()->click();
        }
        if (c.reset)
            window.binding().showNoDeviceValues();
        else
            setEveryRawField(window, QStringLiteral("new "));
        window.cmdToggleTabs()->click();
        ASSERT_TRUE(window.tabData()->isVisibleTo(&window));
        for (int index = 0; index < NvCpTable::Count; ++index) {
            const QString expected = c.reset ? names[index].name + QLatin1Char(':')
                                             : QStringLiteral("new ") + QString::number(index);
            EXPECT_EQ(rawFieldOf(window, index)->text(), expected) << index;
            EXPECT_EQ(rawFieldOf(window, index)->displayText(), expected) << index;
        }
        // Shown, every change shows at once.
        for (const int index : {0, NvCpTable::FirstNvo + 2, NvCpTable::FirstCp + 30}) {
            rawFieldOf(window, index)->setText(QStringLiteral("shown"));
            EXPECT_EQ(rawFieldOf(window, index)->displayText(), QStringLiteral("shown")) << index;
        }
    }
}

// Hidden, the raw fields hold values for the rules but lay out none of them for display, before the
// page was ever shown and after it was hidden again.
TEST_F(fMainTest, HiddenRawFieldsLayOutNoText)
{
    Marker marker(QByteArray("qk"));
    fMain window;
    for (const bool shownBefore : {false, true}) {
        SCOPED_TRACE(shownBefore ? "after the page was shown" : "page never shown");
        if (shownBefore) {
            window.cmdToggleTabs()->click();
            window.cmdToggleTabs()->click();
        }
        setEveryRawField(window, QStringLiteral("v "));
        for (int index = 0; index < NvCpTable::Count; ++index) {
            EXPECT_EQ(rawFieldOf(window, index)->text(), QStringLiteral("v ") + QString::number(index));
            EXPECT_TRUE(rawFieldOf(window, index)->displayText().isEmpty()) << index;
        }
    }
}

TEST_F(fMainTest, CtrlTabSwitchesPagesFromAnywhereInTheWindow)
{
    Marker marker(std::nullopt);
    fMain window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    DevicePages *pages = window.SSTab1();
    const struct
    {
        const char *where;
        QWidget *focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int from;
        int to;
    } cases[] = {
        {"event log", window.EchLog(), Qt::Key_Tab, Qt::ControlModifier, 0, 1},
        {"error list", window.lst_Errors(), Qt::Key_Tab, Qt::ControlModifier, 1, 2},
        {"Compare button", window.cmdCompare(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2,
         1},
        {"a page's field", pages->txtMyNVCP(42), Qt::Key_Tab, Qt::ControlModifier, 1, 2},
        {"around the end", window.EchLog(), Qt::Key_Tab, Qt::ControlModifier, DevicePages::PageCount - 1, 0},
        {"back around the start", window.EchLog(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier,
         0, DevicePages::PageCount - 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        pages->setCurrentIndex(c.from);
        c.focus->setFocus();
        QTest::keyClick(c.focus, c.key, c.modifiers);
        EXPECT_EQ(pages->currentIndex(), c.to);
    }
}

TEST_F(fMainTest, FirstActivationMakesTheWindowLive)
{
    Marker marker(std::nullopt);
    fMain window;
    window.txtCp(30)->setText(QStringLiteral("300")); // read before the window shows
    EXPECT_EQ(window.SSTab1()->txtMyNVCP(42)->text(), QStringLiteral("300"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.WindowLive);
    window.SSTab1()->txtMyNVCP(42)->setText(QStringLiteral("310"));
    EXPECT_EQ(window.txtCp(30)->text(), QStringLiteral("310"));
    EXPECT_TRUE(ApplyCancel::showsMark(window.txtCp(30)));
    EXPECT_TRUE(window.cmdApply()->isEnabled());
    EXPECT_FALSE(window.mnuOptions()->isEnabled()) << "no options while edits are pending";
}

TEST_F(fMainTest, FlowUnitLabels)
{
    Marker marker(std::nullopt);
    const struct
    {
        qint16 unit;
        QString text;
    } cases[] = {{0, QStringLiteral("l/s")}, {2, QStringLiteral("cfm")}, {7, QString()}};
    for (const auto &c : cases) {
        setFlowUnit(c.unit);
        fMain window;
        const QList<QLabel *> labels = window.SSTab1()->flowUnitLabels();
        ASSERT_EQ(labels.size(), 11);
        for (const QLabel *label : labels)
            EXPECT_EQ(label->text(), c.text) << c.unit;
        if (c.unit == 7) {
            window.txtCp(30)->setText(QStringLiteral("300"));
            EXPECT_EQ(window.SSTab1()->txtMyNVCP(42)->text(), QString()) << "no unit, no flow";
        }
    }
}

TEST_F(fMainTest, OptionsMenuOpensTheOptionsWindowModally)
{
    Marker marker(std::nullopt);
    setFlowUnit(2);
    fMain window;
    bool seen = false;
    QTimer::singleShot(0, &window, [&] {
        auto *options = qobject_cast<frmOption *>(QApplication::activeModalWidget());
        seen = options && options->optUnits(2)->isChecked();
        if (options)
            options->cmdCancel()->click();
    });
    window.mnuOptions()->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(prompts.requests().isEmpty());
}

TEST_F(fMainTest, LockPaintsTheWindowButNotThePages)
{
    Marker marker(std::nullopt);
    fMain window;
    const QColor pageColour = window.SSTab1()->palette().color(QPalette::Window);
    window.txtCp(19)->setText(QStringLiteral("0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0"));
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(window.SSTab1()->palette().color(QPalette::Window), pageColour);
    window.txtCp(19)->setText(QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
    EXPECT_EQ(window.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
}
