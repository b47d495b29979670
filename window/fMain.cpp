#include "fMain.h"

#include "ApplyCancel.h"
#include "DevicePages.h"
#include "DeviceWindowBinding.h"
#include "LegiblePalette.h"
#include "frmOption.h"
#include "model/PlugInSettings.h"
#include "platform/ui/EventLog.h"
#include "platform/ui/PromptService.h"
#include "platform/ui/RepaintPacer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <utility>

namespace {
const char *const kTagProperty = "Tag";

// The widget keeps the background and text colours it has now when the window's change (the output
// lock's red and the text made to read on it).
void keepOwnBackground(QWidget *widget)
{
    QPalette own = widget->palette();
    own.setColor(QPalette::Window, own.color(QPalette::Window));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        own.setColor(group, QPalette::WindowText, own.color(group, QPalette::WindowText));
    widget->setPalette(own);
}

QString &markerFileOverride()
{
    static QString path;
    return path;
}
// The window is at least this wide; its height is what its content needs.
constexpr int kMinimumWidth = 760;
constexpr int kStripHeight = 120;
} // namespace

fMain::fMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fMain"));
    // Fixed single border: title, system menu, minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    // Display-only values are disabled text: drawn dark enough to read.
    setPalette(LegiblePalette::from(palette()));

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);

    m_tabArea = new QGridLayout();
    m_SSTab1 = new DevicePages(central);
    m_tabData = new QTabWidget(central);
    m_tabData->setObjectName(QStringLiteral("tabData"));
    m_tabData->addTab(buildRawFieldPage(), QStringLiteral("Monitor"));
    m_tabData->hide();
    m_tabArea->addWidget(m_SSTab1, 0, 0);
    m_tabArea->addWidget(m_tabData, 0, 0);
    // The output lock paints the window's background red; the tab controls keep their own colours.
    keepOwnBackground(m_SSTab1);
    keepOwnBackground(m_tabData);
    column->addLayout(m_tabArea, 1);

    // The error list and the event log share one strip, each under its caption.
    auto *strip = new QGridLayout();
    strip->setVerticalSpacing(2);
    m_lstErrors = new QListWidget(central);
    m_lstErrors->setObjectName(QStringLiteral("lst_Errors"));
    m_EchLog = new EventLog(central);
    m_EchLog->setObjectName(QStringLiteral("EchLog"));
    m_lstErrors->setFixedHeight(kStripHeight);
    m_EchLog->setFixedHeight(kStripHeight);
    auto *errorsCaption = new QLabel(QStringLiteral("Errors"), central);
    errorsCaption->setObjectName(QStringLiteral("lblErrors"));
    errorsCaption->setBuddy(m_lstErrors);
    auto *logCaption = new QLabel(QStringLiteral("Event log"), central);
    logCaption->setObjectName(QStringLiteral("lblEchLog"));
    logCaption->setBuddy(m_EchLog);
    strip->addWidget(errorsCaption, 0, 0);
    strip->addWidget(logCaption, 0, 1);
    strip->addWidget(m_lstErrors, 1, 0);
    strip->addWidget(m_EchLog, 1, 1);
    strip->setColumnStretch(0, 1);
    strip->setColumnStretch(1, 2);
    column->addLayout(strip);

    m_buttonRow = new QWidget(central);
    // One row of buttons; on a narrow screen the left group takes a row of its own above the others.
    auto *rows = new QVBoxLayout(m_buttonRow);
    rows->setContentsMargins(0, 0, 0, 0);
    m_buttonsAbove = new QHBoxLayout;
    m_buttons = new QHBoxLayout;
    rows->addLayout(m_buttonsAbove);
    rows->addLayout(m_buttons);
    m_cmdDiagramm = new QPushButton(QStringLiteral("diagram"), m_buttonRow);
    m_cmdDiagramm->setObjectName(QStringLiteral("cmdDiagramm"));
    m_cmdDiagramm->hide();
    m_cmdToggleTabs = new QPushButton(QStringLiteral("show all"), m_buttonRow);
    m_cmdToggleTabs->setObjectName(QStringLiteral("cmdToggleTabs"));
    m_cmdToggleTabs->hide();
    m_lblDeviceTemplate = new QLabel(QStringLiteral("Device Template"), m_buttonRow);
    m_lblDeviceTemplate->setObjectName(QStringLiteral("lblDeviceTemplate"));
    m_lblDeviceTemplate->hide();
    for (int index = 0; index < 4; ++index) {
        // Buttons whose background colour can be set (the parameter file colours them).
        auto *save = new QPushButton(QStringLiteral("Save"), m_buttonRow);
        save->setObjectName(QStringLiteral("cmdSave(%1)").arg(index));
        save->setAutoFillBackground(true);
        save->hide();
        m_cmdSave.append(save);
    }
    m_cmdCancel = new QPushButton(QStringLiteral("&Cancel"), m_buttonRow);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setEnabled(false);
    m_cmdCompare = new QPushButton(QStringLiteral("Com&pare…"), m_buttonRow);
    m_cmdCompare->setObjectName(QStringLiteral("cmdCompare"));
    m_cmdCompare->setToolTip(QStringLiteral("Compare with snapshot: the values of a saved snapshot against "
                                            "the device's values now"));
    m_cmdApply = new QPushButton(QStringLiteral("&Apply"), m_buttonRow);
    m_cmdApply->setObjectName(QStringLiteral("cmdApply"));
    m_cmdApply->setEnabled(false);
    layOutButtons(false);
    column->addWidget(m_buttonRow);
    setCentralWidget(central);

    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    m_panel1 = new QLabel(bar);
    m_panel1->setObjectName(QStringLiteral("StatusBar1Panel1"));
    m_panel2 = new QLabel(bar);
    m_panel2->setObjectName(QStringLiteral("StatusBar1Panel2"));
    bar->addWidget(m_panel1, 3);
    bar->addWidget(m_panel2, 1);

    m_Timer1 = new QTimer(this);
    m_Timer1->setObjectName(QStringLiteral("Timer1"));
    m_Timer1->setInterval(500);

    buildMenus();
    // The menu bar and the status bar are the system's, drawn in its colours also while the output lock
    // paints the window red (where a disabled menu would not read).
    keepOwnBackground(menuBar());
    keepOwnBackground(bar);
    bar->setAutoFillBackground(true);

    FlowUnit = flowUnit();
    m_binding = new DeviceWindowBinding(controls(), *this, theNvCpTable(), this);
    // Live values change the fields as they arrive; the window paints at most once per display frame.
    m_pacer = new RepaintPacer(this);
    connect(m_tabData, &QTabWidget::currentChanged, this, &fMain::dataTabClicked);
    // The tab control switches pages on Ctrl+Tab only while it has the focus; these switch them from
    // anywhere in the window (a log, a button, the raw fields' list). Shift+Tab arrives as Backtab.
    for (const auto &[keys, step] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                                     std::pair{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1}}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { switchPage(step); });
    }
    connect(m_cmdToggleTabs, &QPushButton::clicked, this, &fMain::cmdToggleTabs_Click);
    connect(m_mnuOptions, &QAction::triggered, this, &fMain::mnuOptions_Click);
    connect(m_cmdDiagramm, &QPushButton::clicked, this, &fMain::diagramRequested);
    connect(m_cmdCompare, &QPushButton::clicked, this, &fMain::compareRequested);
    for (int index = 0; index < m_cmdSave.size(); ++index)
        connect(m_cmdSave.at(index), &QPushButton::clicked, this,
                [this, index] { emit saveRequested(index); });
    load();
}

fMain::~fMain() = default;

QWidget *fMain::buildRawFieldPage()
{
    auto *scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("rawFieldPage"));
    scroll->setWidgetResizable(true);
    auto *list = new QWidget(scroll);
    list->hide();

    // The names give the fields their initial text, so the list is readable before values arrive.
    const NvCpTable names;
    const QColor buttonFace = palette().color(QPalette::Button);
    for (int index = 0; index < NvCpTable::Count; ++index) {
        const NvCpRecord &record = names[index];
        auto *field = new QLineEdit(record.name + QLatin1Char(':'), list);
        field->setProperty(kTagProperty, index);
        // Hidden, a field keeps its text (every rule reads and writes it there) but lays out nothing
        // for display: each reset and each value would otherwise measure 53 texts nobody sees.
        field->setEchoMode(QLineEdit::NoEcho);
        const int position = NvCpTable::rawPosition(index);
        switch (record.kind) {
        case NvCpKind::Nvi:
            field->setObjectName(QStringLiteral("txtNvi_%1").arg(position));
            m_txtNvi.append(field);
            break;
        case NvCpKind::Nvo: {
            field->setObjectName(QStringLiteral("txtNvo_%1").arg(position));
            QPalette grey = field->palette();
            grey.setColor(QPalette::Base, buttonFace);
            field->setPalette(grey);
            m_txtNvo.append(field);
            break;
        }
        case NvCpKind::Cp:
            field->setObjectName(QStringLiteral("txtCp_%1").arg(position));
            m_txtCp.append(field);
            break;
        }
    }
    m_rawPage = scroll;
    return scroll;
}

void fMain::layOutRawFieldPage()
{
    // The page is laid out the first time it is shown: most sessions never show it, and measuring its
    // 53 rows is a good part of building the window.
    if (!m_rawPage || m_rawPage->widget())
        return;
    QWidget *list = m_txtCp.value(0) ? m_txtCp.value(0)->parentWidget() : nullptr;
    if (!list)
        return;
    auto *layout = new QFormLayout(list);
    layout->setVerticalSpacing(2);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const NvCpTable names;
    for (int index = 0; index < NvCpTable::Count; ++index) {
        const NvCpRecord &record = names[index];
        const int position = NvCpTable::rawPosition(index);
        QLineEdit *field = record.kind == NvCpKind::Nvi   ? m_txtNvi.value(position)
                           : record.kind == NvCpKind::Nvo ? m_txtNvo.value(position)
                                                          : m_txtCp.value(position);
        // The field's text becomes the value; the name stays beside it.
        auto *name = new QLabel(record.name, list);
        name->setObjectName(QStringLiteral("lbl") + field->objectName());
        name->setBuddy(field);
        layout->addRow(name, field);
    }
    list->show();
    m_rawPage->setWidget(list);
}

void fMain::showRawTexts(bool shown)
{
    // Shown, each field lays out the text it holds now, so what it shows is never an older value.
    const QLineEdit::EchoMode mode = shown ? QLineEdit::Normal : QLineEdit::NoEcho;
    for (const QList<QLineEdit *> *fields : {&m_txtNvi, &m_txtNvo, &m_txtCp})
        for (QLineEdit *field : *fields)
            field->setEchoMode(mode);
}

void fMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    m_mnuDevice = bar->addMenu(QStringLiteral("&Device"));
    m_mnuDevice->setObjectName(QStringLiteral("mnuDevice"));
    m_mnuSaveLog = m_mnuDevice->addAction(QStringLiteral("&Save Log"));
    m_mnuSaveLog->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_mnuSaveLogAs = m_mnuDevice->addAction(QStringLiteral("Save Log &As..."));
    // Not the first item, where a slip of the mouse or Enter on the opened menu would take it, and it
    // asks: what it empties cannot be brought back.
    m_mnuClearLog = m_mnuDevice->addAction(QStringLiteral("C&lear Log..."));
    m_mnuDevice->addSeparator();
    m_mnuCompare = m_mnuDevice->addAction(QStringLiteral("&Compare with snapshot…"));
    m_mnuReport = m_mnuDevice->addAction(QStringLiteral("Commissioning &report…"));
    m_mnuReport->setObjectName(QStringLiteral("mnuReport"));
    m_mnuDevice->addSeparator();
    m_mnuMonitor = m_mnuDevice->addMenu(QStringLiteral("&Monitor"));
    m_smnuMonitor0 = m_mnuMonitor->addAction(QStringLiteral("&Enabled"));
    m_smnuMonitor1 = m_mnuMonitor->addAction(QStringLiteral("&Disabled"));
    m_smnuMonitor0->setCheckable(true);
    m_smnuMonitor1->setCheckable(true);
    setMonitorChecks(false);
    m_mnuDevice->addSeparator();
    m_mnuExit = m_mnuDevice->addAction(QStringLiteral("E&xit"));

    m_mnuOptions = bar->addAction(QStringLiteral("&Options"));
    m_mnuLense = bar->addAction(QStringLiteral("&Lens"));
    m_mnuLense->setVisible(false);
    // "&Apply" has Alt+A: the about box takes the next letter of its caption.
    m_mnuAbout = bar->addAction(QStringLiteral("A&bout"));

    connect(m_mnuClearLog, &QAction::triggered, this, &fMain::mnuClearLog_Click);
    connect(m_mnuSaveLog, &QAction::triggered, m_EchLog, &EventLog::SaveEntries);
    connect(m_mnuSaveLogAs, &QAction::triggered, m_EchLog, &EventLog::SaveEntriesAs);
    // A click toggles the check mark by itself; the marks follow MonitoringOn, which the handler of
    // the choice sets, so they are put back before the choice is passed on.
    connect(m_smnuMonitor0, &QAction::triggered, this, [this] {
        setMonitorChecks(MonitoringOn);
        emit monitorChosen(true);
    });
    connect(m_smnuMonitor1, &QAction::triggered, this, [this] {
        setMonitorChecks(MonitoringOn);
        emit monitorChosen(false);
    });
    connect(m_mnuExit, &QAction::triggered, this, &fMain::exitChosen);
    connect(m_mnuLense, &QAction::triggered, this, &fMain::lensRequested);
    connect(m_mnuAbout, &QAction::triggered, this, &fMain::aboutRequested);
    connect(m_mnuCompare, &QAction::triggered, this, &fMain::compareRequested);
    connect(m_mnuReport, &QAction::triggered, this, &fMain::reportRequested);
}

DeviceWindowControls fMain::controls() const
{
    DeviceWindowControls c;
    c.window = const_cast<fMain *>(this);
    c.pages = m_SSTab1;
    c.raw = rawFields();
    c.cmdApply = m_cmdApply;
    c.cmdCancel = m_cmdCancel;
    c.cmdSave = m_cmdSave;
    c.cmdDiagramm = m_cmdDiagramm;
    c.mnuOptions = m_mnuOptions;
    c.mnuLense = m_mnuLense;
    c.lst_Errors = m_lstErrors;
    c.EchLog = m_EchLog;
    c.Timer1 = m_Timer1;
    return c;
}

void fMain::setMarkerFile(const QString &path)
{
    markerFileOverride() = path;
}

QString fMain::markerFile()
{
    if (!markerFileOverride().isEmpty())
        return markerFileOverride();
    return findMarkerFile(QCoreApplication::applicationDirPath());
}

void fMain::load()
{
    setWindowTitle(QStringLiteral("KELM Zephyrax01"));

    m_accessMode = accessModeFromMarkerFile(markerFile());
    m_accessView = accessModeView(m_accessMode);
    for (int index = 0; index < m_cmdSave.size(); ++index) {
        m_cmdSave.at(index)->setText(m_accessView.saveCaptions.value(index));
        m_cmdSave.at(index)->setVisible(m_accessView.saveVisible.at(static_cast<size_t>(index)));
    }
    m_cmdDiagramm->setVisible(m_accessView.diagramVisible);
    m_mnuLense->setVisible(m_accessView.lensMenuVisible);
    m_cmdToggleTabs->setVisible(m_accessView.toggleTabsVisible);

    m_binding->loadPages();
    fitToContent();
    const QRect available = availableArea();
    QPoint topLeft = available.center() - QPoint(width() / 2, height() / 2);
    // The title bar stays on the screen.
    topLeft.setY(std::max(topLeft.y(), available.top() + frameMarginsOrEstimate().top()));
    move(topLeft);
    m_Timer1->start();
}

void fMain::fitToContent()
{
    // The fixed single border: exactly the size the content asks for, so no page is squeezed (the
    // largest page sets the tab control's size), and at least wide enough for the ten page captions.
    layOutCompact(false, kStripHeight);
    layout()->activate();
    const QSize content = sizeHint().expandedTo(minimumSizeHint());
    m_naturalSize = content.expandedTo(QSize(kMinimumWidth, 0));
    fitToScreen(availableArea(), frameMarginsOrEstimate());
}

void fMain::fitToScreen(const QRect &available, const QMargins &frame)
{
    if (!m_naturalSize.isValid())
        return;
    // The natural size where the screen has room for it; otherwise the room there is, and the pages
    // scroll. A narrow screen scrolls the page captions and wraps the buttons; a low one takes lines
    // from the error list and the event log (a few stay) once the pages are as low as they go.
    const QSize room = available.size().shrunkBy(frame);
    const bool narrow = room.width() < m_naturalSize.width();
    layOutCompact(narrow, kStripHeight);
    const int over = minimumSizeHint().height() - room.height();
    if (over > 0) {
        const int fewLines = 3 * m_lstErrors->fontMetrics().lineSpacing() + 2 * m_lstErrors->frameWidth();
        layOutCompact(narrow, std::max(fewLines, kStripHeight - over));
    }
    setFixedSize(m_naturalSize.boundedTo(room).expandedTo(minimumSizeHint()));
    // A window moved to a smaller screen, or one whose frame turned out larger, keeps its title bar and
    // its status bar on the screen.
    const QRect outer = geometry().marginsAdded(frame);
    QRect inside = outer;
    inside.moveRight(std::min(inside.right(), available.right()));
    inside.moveBottom(std::min(inside.bottom(), available.bottom()));
    inside.moveLeft(std::max(inside.left(), available.left()));
    inside.moveTop(std::max(inside.top(), available.top()));
    if (inside.topLeft() != outer.topLeft())
        move(pos() + (inside.topLeft() - outer.topLeft()));
}

void fMain::layOutCompact(bool narrow, int stripHeight)
{
    // With room the ten captions show whole; without it the tab bar scrolls.
    m_SSTab1->setUsesScrollButtons(narrow);
    if (m_buttonsWrapped != narrow)
        layOutButtons(narrow);
    m_lstErrors->setFixedHeight(stripHeight);
    m_EchLog->setFixedHeight(stripHeight);
    // The tab bar's new least width reaches the window's layout only through posted layout requests;
    // the fit that follows needs it now.
    m_SSTab1->tabBar()->updateGeometry();
    m_SSTab1->updateGeometry();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    layout()->activate();
}

void fMain::layOutButtons(bool wrapped)
{
    for (QHBoxLayout *row : {m_buttonsAbove, m_buttons}) {
        // Deleting a layout item leaves its widget: only its place in the row goes.
        while (QLayoutItem *item = row->takeAt(0))
            delete item;
    }
    QHBoxLayout *left = wrapped ? m_buttonsAbove : m_buttons;
    left->addWidget(m_cmdDiagramm);
    left->addWidget(m_cmdToggleTabs);
    left->addWidget(m_lblDeviceTemplate);
    left->addStretch(1);
    if (wrapped)
        m_buttons->addStretch(1);
    for (QPushButton *save : std::as_const(m_cmdSave))
        m_buttons->addWidget(save);
    m_buttons->addWidget(m_cmdCompare);
    m_buttons->addWidget(m_cmdCancel);
    m_buttons->addWidget(m_cmdApply);
    m_buttonsWrapped = wrapped;
}

QRect fMain::availableArea() const
{
    const QScreen *screen = this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), m_naturalSize);
}

QMargins fMain::frameMarginsOrEstimate() const
{
    // The window manager tells the frame once the window is shown; before that, room for a title bar.
    if (const QWindow *window = windowHandle()) {
        const QMargins margins = window->frameMargins();
        if (!margins.isNull())
            return margins;
    }
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return {4, std::max(title, 24) + 8, 4, 4};
}

void fMain::cmdToggleTabs_Click()
{
    const bool showRaw = m_tabData->isHidden();
    if (showRaw) {
        layOutRawFieldPage();
        showRawTexts(true);
    }
    m_SSTab1->setVisible(!showRaw);
    m_tabData->setVisible(showRaw);
    if (!showRaw)
        showRawTexts(false);
    m_cmdToggleTabs->setText(showRaw ? QStringLiteral("Show Tabs") : QStringLiteral("Show All"));
}

void fMain::mnuOptions_Click()
{
    frmOption options(FlowUnit, IniFileName(), this);
    options.exec();
}

void fMain::setActivationStep(std::function<bool()> step)
{
    m_activationStep = std::move(step);
}

void fMain::activated()
{
    if (m_activated || m_activationBusy)
        return;
    if (!m_activationStep) {
        m_activated = true;
        WindowLive = true;
        emit firstActivation();
        return;
    }
    if (!m_activationArmed)
        return;
    m_activationArmed = false;
    m_activationBusy = true;
    QMetaObject::invokeMethod(this, &fMain::runActivationStep, Qt::QueuedConnection);
}

void fMain::runActivationStep()
{
    // The step may show message boxes; activations they cause are not new attempts. A director's call
    // may end the plug-in while a box is open, so the window is looked at again only if it still exists.
    const QPointer<fMain> self(this);
    const std::function<bool()> step = m_activationStep;
    bool done = false;
    try {
        done = step && step();
    } catch (...) {
        // A failing step is a failed activation; the next activation tries again.
    }
    if (!self)
        return;
    m_activationBusy = false;
    if (!done || m_activated)
        return;
    m_activated = true;
    WindowLive = true;
    emit firstActivation();
}

void fMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Now the screen and the frame are known; a move to another screen fits the window to that one.
    if (QWindow *window = windowHandle(); window && !m_followsScreen) {
        m_followsScreen = true;
        connect(window, &QWindow::screenChanged, this,
                [this] { fitToScreen(availableArea(), frameMarginsOrEstimate()); });
    }
    fitToScreen(availableArea(), frameMarginsOrEstimate());
    m_activationArmed = true;
    activated();
}

void fMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow())
        activated();
    else if (!m_activationBusy)
        m_activationArmed = true;
}

int fMain::tagOf(const QLineEdit *field)
{
    return field ? field->property(kTagProperty).toInt() : -1;
}

QLabel *fMain::StatusBar1Panel(int panel) const
{
    return panel == 1 ? m_panel1 : panel == 2 ? m_panel2 : nullptr;
}

void fMain::setMonitorChecks(bool monitoringOn)
{
    m_smnuMonitor0->setChecked(monitoringOn);
    m_smnuMonitor1->setChecked(!monitoringOn);
}

void fMain::addErrorListLine(const QString &text)
{
    ApplyCancel::addErrorListLine(m_lstErrors, text);
}

bool fMain::hasFixedBorder() const
{
    return minimumSize() == maximumSize();
}

void fMain::setObjectServer(lns::ObjectServer *server)
{
    if (m_lcaOS == server)
        return;
    delete m_lcaOS.data();
    m_lcaOS = server;
    if (server)
        server->setParent(this);
}

void fMain::switchPage(int step)
{
    QTabWidget *tabs = m_SSTab1->isVisibleTo(this) ? static_cast<QTabWidget *>(m_SSTab1) : m_tabData;
    const int count = tabs->count();
    for (int offset = 1; offset < count; ++offset) {
        const int index = ((tabs->currentIndex() + step * offset) % count + count) % count;
        if (tabs->isTabEnabled(index) && tabs->isTabVisible(index)) {
            tabs->setCurrentIndex(index);
            return;
        }
    }
}

void fMain::nameErrorLines(const QString &device)
{
    // A line named once keeps its name: a later move names only the lines that came after it.
    constexpr int NamedRole = Qt::UserRole + 1;
    for (int row = 0; row < m_lstErrors->count(); ++row) {
        QListWidgetItem *item = m_lstErrors->item(row);
        if (item->data(NamedRole).toBool())
            continue;
        item->setText(device + QStringLiteral(": ") + item->text());
        item->setToolTip(item->text());
        item->setData(NamedRole, true);
    }
}

QString fMain::clearLogQuestion()
{
    return QStringLiteral("Clear the event log and the error list? Lines not saved are lost.");
}

void fMain::mnuClearLog_Click()
{
    if (Prompt::ask(clearLogQuestion(), questionTitle(), PromptButtons::YesNo, PromptIcon::Question,
                    PromptAnswer::No) != PromptAnswer::Yes)
        return;
    m_EchLog->ClearEntries();
    m_lstErrors->clear();
}

void fMain::closeEvent(QCloseEvent *event)
{
    // Closing is never refused. The tool windows go first, then every other window of the plug-in,
    // and the window timer stops for good.
    event->accept();
    emit closing();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window != this && window->isVisible())
            window->close();
    }
    m_Timer1->setInterval(0);
    m_Timer1->stop();
    emit closed();
}
