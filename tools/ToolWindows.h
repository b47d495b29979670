#pragma once

#include "ToolContext.h"

#include <QObject>
#include <QPointer>

class ParameterFileTool;
class fAbout;
class fApplySnapshot;
class fCompare;
class fLupe;
class fMain;

// The tools of the main window: the parameter file behind the Save buttons and the activation, the
// trend diagram ("diagram"), the lens ("&Lens"), the snapshot comparison ("Compare…") and the about box
// ("A&bout"). One exists per main window, as its child. A tool window that is open is brought to the
// front instead of opened twice, and opens where the user left it last. The diagram, the lens and the
// comparison are windows of their own,
// not owned by the main window, so the user can put them behind it or beside it; they close before
// the main window does and go with it.
class ToolWindows : public QObject
{
    Q_OBJECT
public:
    // Creates the tools of the window (once) and connects them to its buttons, menus, activation and
    // closing.
    static ToolWindows &attach(fMain &window, const ToolContext &context);
    // The tools of the window, nullptr when none were attached.
    static ToolWindows *of(const fMain &window);

    ParameterFileTool &parameterFile() const { return *m_parameterFile; }
    // Where the diagram keeps its settings and the tool windows their positions: the context's INI file
    // unless a test names another.
    void setIniFile(const QString &path) { m_context.iniFile = path; }
    // The open tool windows; nullptr when closed. The diagram comes from its module (TrendDiagramModule).
    QWidget *diagram() const;
    fLupe *lens() const;
    fAbout *about() const;
    fCompare *comparison() const;
    fApplySnapshot *applySnapshot() const;

    // "diagram" and "&Lens": the window, not modal. "&About": the about box, modal. A diagram module
    // that cannot be loaded is told in a message box.
    void cmdDiagramm_Click();
    void mnuLense_Click();
    void mnuAbout_Click();
    // "Compare…" / "&Compare with snapshot…": the comparison window, on the section given or (empty)
    // the customer's section, or else the first section that holds a snapshot.
    void cmdCompare_Click(const QString &section = QString());
    // "Apply snapshot to other hoods…": the window that carries a snapshot of the device's parameter file
    // to the other hoods of its subsystem.
    void mnuApplySnapshot_Click();
    // The main window is about to close: the diagram if DiagramOpen, then the lens if LensOpen, then the
    // comparison.
    void closeToolWindows();

    // Deletes the stand-alone windows that are still open.
    ~ToolWindows() override;

private:
    ToolWindows(fMain &window, const ToolContext &context);
    // Shows the window, restored when it was minimised, above the others and active.
    static void bringToFront(QWidget *window);
    // Puts a new tool window where the user left the last one of its kind (kept in the INI file,
    // section "windows"), where that is still on a screen; its position is kept again as it closes.
    void placeAsLeft(QWidget *window, const QString &key);
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A tool window that stands on its own: a normal window without an owner, so it can go behind the
    // main window; it closes (and is deleted) with it.
    static void standAlone(QWidget *window);

    fMain &m_window;
    ToolContext m_context;
    ParameterFileTool *m_parameterFile;
    QPointer<QWidget> m_diagram;
    QPointer<fLupe> m_lens;
    QPointer<fAbout> m_about;
    QPointer<fCompare> m_comparison;
    QPointer<fApplySnapshot> m_applySnapshot;
};
