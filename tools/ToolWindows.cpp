#include "ToolWindows.h"

#include "ParameterFileTool.h"
#include "ReportTool.h"
#include "TrendDiagramModule.h"
#include "fAbout.h"
#include "fApplySnapshot.h"
#include "fCompare.h"
#include "fLupe.h"
#include "model/PlugInSettings.h"
#include "model/SnapshotComparison.h"
#include "platform/core/LnsError.h"
#include "platform/profile/ProfileFile.h"
#include "window/LegiblePalette.h"
#include "window/fMain.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>

namespace {
const char *const kPositionKey = "zxPositionKey";

// The section of the INI file that keeps where each tool window was last.
QString positionSection()
{
    return QStringLiteral("windows");
}

// The caption of a tool window names the object of the last device command.
QString objectNameOf(const ToolContext &context)
{
    return context.currentObjectName ? context.currentObjectName() : QString();
}
} // namespace

ToolWindows::ToolWindows(fMain &window, const ToolContext &context)
    : QObject(&window), m_window(window), m_context(context),
      m_parameterFile(new ParameterFileTool(window, context, this))
{
    setObjectName(QStringLiteral("ToolWindows"));
}

ToolWindows::~ToolWindows()
{
    // The stand-alone windows have no owner to take them along.
    delete m_diagram.data();
    delete m_lens.data();
    delete m_comparison.data();
    delete m_applySnapshot.data();
}

ToolWindows &ToolWindows::attach(fMain &window, const ToolContext &context)
{
    if (ToolWindows *existing = of(window))
        return *existing;
    auto *tools = new ToolWindows(window, context);
    ParameterFileTool *parameterFile = tools->m_parameterFile;
    window.setActivationStep(
        [file = QPointer<ParameterFileTool>(parameterFile)] { return file && file->activate(); });
    connect(&window, &fMain::saveRequested, parameterFile, &ParameterFileTool::cmdSave_Click);
    connect(&window, &fMain::diagramRequested, tools, &ToolWindows::cmdDiagramm_Click);
    connect(&window, &fMain::lensRequested, tools, &ToolWindows::mnuLense_Click);
    connect(&window, &fMain::aboutRequested, tools, &ToolWindows::mnuAbout_Click);
    connect(&window, &fMain::compareRequested, tools, [tools] { tools->cmdCompare_Click(); });
    connect(&window, &fMain::closing, tools, &ToolWindows::closeToolWindows);
    // "Device ▸ Apply snapshot to other hoods…", right below the comparison.
    if (QMenu *device = window.mnuDevice()) {
        auto *item = new QAction(QStringLiteral("A&pply snapshot to other hoods…"), device);
        item->setObjectName(QStringLiteral("mnuApplySnapshot"));
        const QList<QAction *> items = device->actions();
        const qsizetype compare = items.indexOf(window.mnuCompare());
        device->insertAction(compare >= 0 ? items.value(compare + 1) : nullptr, item);
        connect(item, &QAction::triggered, tools, &ToolWindows::mnuApplySnapshot_Click);
    }
    ReportTool::attach(window, *tools, context);
    return *tools;
}

ToolWindows *ToolWindows::of(const fMain &window)
{
    return window.findChild<ToolWindows *>(QString(), Qt::FindDirectChildrenOnly);
}

QWidget *ToolWindows::diagram() const
{
    return m_diagram.data();
}

fLupe *ToolWindows::lens() const
{
    return m_lens.data();
}

fAbout *ToolWindows::about() const
{
    return m_about.data();
}

fCompare *ToolWindows::comparison() const
{
    return m_comparison.data();
}

fApplySnapshot *ToolWindows::applySnapshot() const
{
    return m_applySnapshot.data();
}

void ToolWindows::standAlone(QWidget *window)
{
    // A dialog or tool window is kept above the windows of its application by the window manager; a
    // plain window is not.
    window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Without an owner it would take the toolkit's colours: its disabled texts stay legible as the
    // main window's do.
    window->setPalette(LegiblePalette::from(window->palette()));
}

void ToolWindows::placeAsLeft(QWidget *window, const QString &key)
{
    window->setProperty(kPositionKey, key);
    window->installEventFilter(this);
    const QStringList stored =
        ProfileFile::readString(m_context.iniFile, positionSection(), key, QString()).split(QLatin1Char(','));
    bool xRead = false;
    bool yRead = false;
    const QPoint position(stored.value(0).trimmed().toInt(&xRead), stored.value(1).trimmed().toInt(&yRead));
    if (stored.size() != 2 || !xRead || !yRead)
        return;
    // A screen that is gone, or smaller now, would put the window out of reach: it stays centred.
    const QScreen *screen = QGuiApplication::screenAt(position);
    if (!screen || !screen->availableGeometry().contains(QRect(position, window->frameSize())))
        return;
    window->move(position);
}

bool ToolWindows::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close) {
        auto *window = qobject_cast<QWidget *>(watched);
        const QString key = window ? window->property(kPositionKey).toString() : QString();
        // A failed write is not worth a message: the window opens centred next time. The settings' own
        // write makes the user's settings folder on first use.
        if (!key.isEmpty() && window->isVisible() && !window->isMinimized())
            writeSetting(m_context.iniFile, positionSection(), key,
                         QStringLiteral("%1,%2").arg(window->x()).arg(window->y()), nullptr);
    }
    return QObject::eventFilter(watched, event);
}

void ToolWindows::bringToFront(QWidget *window)
{
    // show() leaves a minimised window minimised, and without a task bar it would stay out of reach.
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void ToolWindows::cmdDiagramm_Click()
{
    if (!m_diagram) {
        // The chart library comes with the diagram's module, loaded the first time the diagram opens.
        QString reason;
        TrendDiagramFactory *factory = TrendDiagramModule::factory(&reason);
        if (!factory) {
            Prompt::tell(QStringLiteral("The trend diagram cannot be opened: ") + reason,
                         DeviceWindowState::applicationTitle(), PromptIcon::Error);
            return;
        }
        m_diagram = factory->create(TrendDiagramModule::context(*m_window.SSTab1(), m_window.FlowUnit,
                                                                objectNameOf(m_context), m_context.iniFile),
                                    nullptr);
        standAlone(m_diagram);
        placeAsLeft(m_diagram, QStringLiteral("diagram"));
    }
    bringToFront(m_diagram);
}

void ToolWindows::mnuLense_Click()
{
    if (!m_lens) {
        m_lens = new fLupe(*m_window.SSTab1(), m_window.txtNvo(2), m_window.FlowUnit, objectNameOf(m_context),
                           nullptr);
        standAlone(m_lens);
        placeAsLeft(m_lens, QStringLiteral("lens"));
    }
    bringToFront(m_lens);
}

void ToolWindows::mnuAbout_Click()
{
    // Modal without a loop of its own: nothing here waits for the box to close.
    if (!m_about) {
        m_about = new fAbout(&m_window);
        m_about->setAttribute(Qt::WA_DeleteOnClose);
        m_about->setWindowModality(Qt::ApplicationModal);
    }
    bringToFront(m_about);
}

void ToolWindows::cmdCompare_Click(const QString &section)
{
    if (m_comparison) {
        if (!section.isEmpty())
            m_comparison->comSection()->setCurrentText(section);
        bringToFront(m_comparison);
        return;
    }
    if (!m_parameterFile->ensurePath())
        return;
    QString chosen = section;
    if (chosen.isEmpty()) {
        // The customer's one section, else the first that holds a snapshot, else "Vmax".
        chosen = m_parameterFile->sectionOf(0);
        for (int index = ParameterFile::SaveButtonCount - 1; index >= 0; --index) {
            if (ParameterFile::holdsSnapshot(m_parameterFile->ParameterFilePath(),
                                             m_parameterFile->sectionOf(index)))
                chosen = m_parameterFile->sectionOf(index);
        }
    }
    const QPointer<ParameterFileTool> file(m_parameterFile);
    const QPointer<fMain> window(&m_window);
    const ToolContext context = m_context;
    // The device as the window shows it: its name, and its state as the status bar says it.
    auto device = [window, context] {
        ComparedDevice shown;
        shown.objectName = objectNameOf(context);
        if (!window)
            return shown;
        try {
            if (window->TheDevice)
                shown.name = window->TheDevice->Name();
        } catch (const LnsError &) {
            // A name that cannot be read matches no file's device.
        }
        shown.state = window->StatusBar1Panel(2)->text();
        shown.configuredOnline = window->ConfiguredOnline;
        return shown;
    };
    m_comparison = new fCompare(
        m_parameterFile->ParameterFilePath(), chosen, m_window.FlowUnit,
        [file] { return file ? file->heldValues() : QStringList(); }, device, nullptr);
    standAlone(m_comparison);
    placeAsLeft(m_comparison, QStringLiteral("compare"));
    bringToFront(m_comparison);
}

void ToolWindows::mnuApplySnapshot_Click()
{
    if (m_applySnapshot) {
        bringToFront(m_applySnapshot);
        return;
    }
    if (!m_parameterFile->ensurePath())
        return;
    // The first section that holds a snapshot, as the comparison chooses.
    QString chosen = m_parameterFile->sectionOf(0);
    for (int index = ParameterFile::SaveButtonCount - 1; index >= 0; --index) {
        if (ParameterFile::holdsSnapshot(m_parameterFile->ParameterFilePath(),
                                         m_parameterFile->sectionOf(index)))
            chosen = m_parameterFile->sectionOf(index);
    }
    // The device's subsystem: its object path without the device.
    QStringList subsystem = objectNameOf(m_context).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!subsystem.isEmpty())
        subsystem.removeLast();
    m_applySnapshot = new fApplySnapshot(m_parameterFile->ParameterFilePath(), chosen, m_window.FlowUnit,
                                         m_context.theSystem, subsystem, nullptr);
    standAlone(m_applySnapshot);
    placeAsLeft(m_applySnapshot, QStringLiteral("applySnapshot"));
    bringToFront(m_applySnapshot);
}

void ToolWindows::closeToolWindows()
{
    if (TrendDiagramModule::diagramOpen() && m_diagram)
        m_diagram->close();
    if (fLupe::LensOpen && m_lens)
        m_lens->close();
    if (m_comparison)
        m_comparison->close();
    if (m_applySnapshot)
        m_applySnapshot->close();
}
