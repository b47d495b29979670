#pragma once

#include "DevicePages.h"
#include "DeviceWindowControls.h"
#include "DeviceWindowState.h"
#include "model/AccessMode.h"
#include "model/NvCpTable.h"
#include "platform/lns/LnsObjectServer.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class DeviceWindowBinding;
class EventLog;
class QAction;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTimer;
class RepaintPacer;

// The plug-in's device window. This is its frame: the tab control for the user pages (SSTab1) and,
// in the same place and hidden, the raw-field tab control (tabData); the error list and event log;
// the button row; the status bar; the menus; the window timer; and the object server it carries.
// The window does not act on the session itself: menu choices that concern the session are signals.
// The ten user pages are bound to the raw fields by DeviceWindowBinding; the state it shares with the
// session code (WindowLive, FlowUnit, TheDevice, DeviceNvs, ConfiguredOnline, MonitoringOn) is the
// window's DeviceWindowState.
class fMain : public QMainWindow, public DeviceWindowState
{
    Q_OBJECT
public:
    static constexpr int MaxErrorLines = 151;

    explicit fMain(QWidget *parent = nullptr);
    ~fMain() override;

    // Tab controls; exactly one of them is visible.
    DevicePages *SSTab1() const { return m_SSTab1; }
    QTabWidget *tabData() const { return m_tabData; }
    // Area holding SSTab1 and tabData in the same cell; pages are added to SSTab1.
    QGridLayout *tabArea() const { return m_tabArea; }

    // Raw fields; each carries its NvCpTable index as the dynamic property "Tag".
    QLineEdit *txtNvi(int index) const { return m_txtNvi.value(index); }
    QLineEdit *txtNvo(int index) const { return m_txtNvo.value(index); }
    QLineEdit *txtCp(int index) const { return m_txtCp.value(index); }
    RawFields rawFields() const { return {m_txtNvi, m_txtNvo, m_txtCp}; }
    static int tagOf(const QLineEdit *field);

    // Status bar panels 1 and 2.
    QLabel *StatusBar1Panel(int panel) const;
    QLabel *lblDeviceTemplate() const { return m_lblDeviceTemplate; }
    QListWidget *lst_Errors() const { return m_lstErrors; }
    EventLog *EchLog() const { return m_EchLog; }
    QPushButton *cmdDiagramm() const { return m_cmdDiagramm; }
    QPushButton *cmdToggleTabs() const { return m_cmdToggleTabs; }
    QPushButton *cmdSave(int index) const { return m_cmdSave.value(index); }
    QPushButton *cmdCancel() const { return m_cmdCancel; }
    QPushButton *cmdApply() const { return m_cmdApply; }
    // "Compare…": the snapshot comparison (beside the Save buttons; also "&Compare with snapshot…" in
    // the "&Device" menu).
    QPushButton *cmdCompare() const { return m_cmdCompare; }
    // The bottom row; buttons added later go before cmdCancel.
    QWidget *buttonRow() const { return m_buttonRow; }
    QTimer *Timer1() const { return m_Timer1; }

    QMenu *mnuDevice() const { return m_mnuDevice; }
    QAction *mnuClearLog() const { return m_mnuClearLog; }
    QAction *mnuSaveLog() const { return m_mnuSaveLog; }
    QAction *mnuSaveLogAs() const { return m_mnuSaveLogAs; }
    QAction *mnuCompare() const { return m_mnuCompare; }
    QAction *mnuReport() const { return m_mnuReport; }
    QMenu *mnuMonitor() const { return m_mnuMonitor; }
    QAction *smnuMonitor(int index) const
    {
        return index == 0 ? m_smnuMonitor0 : index == 1 ? m_smnuMonitor1 : nullptr;
    }
    QAction *mnuExit() const { return m_mnuExit; }
    QAction *mnuOptions() const { return m_mnuOptions; }
    QAction *mnuLense() const { return m_mnuLense; }
    QAction *mnuAbout() const { return m_mnuAbout; }

    // Checks "&Enabled" when monitoring is on and "&Disabled" when it is off.
    void setMonitorChecks(bool monitoringOn);

    // Adds a line to the error list, which keeps at most MaxErrorLines lines (the oldest goes first),
    // and selects it.
    void addErrorListLine(const QString &text);

    // Ctrl+Tab (step 1) and Ctrl+Shift+Tab (-1) anywhere in the window: the next or previous page of the
    // tab control shown, around the end, passing hidden and disabled pages.
    void switchPage(int step);
    // The window moves to another device: the error lines so far are of `device` ("Lab2/Floor3/Hood7")
    // and say so, each once.
    void nameErrorLines(const QString &device);

    // The fixed single border: the window cannot be sized by the user.
    bool hasFixedBorder() const;
    // Fixes the window's size to what its content needs (done when it loads), or to the room the screen
    // has where that is less: the pages then scroll.
    void fitToContent();
    // Fixes the window's size for a screen whose free area is `available`, the window's frame taking
    // `frame` around it: the natural size where it fits, else the room there is.
    void fitToScreen(const QRect &available, const QMargins &frame);
    // The size the content asks for, worked out when the window loads.
    QSize naturalSize() const { return m_naturalSize; }
    // Holds the window's paints to one per display frame.
    RepaintPacer *repaintPacer() const { return m_pacer; }

    // The object server control of the window; the window owns it.
    lns::ObjectServer *lcaOS() const { return m_lcaOS; }
    void setObjectServer(lns::ObjectServer *server);

    // The behaviour of the pages: field mapping, bit-field settings, apply and cancel, live status.
    DeviceWindowBinding &binding() const { return *m_binding; }
    // The raw fields, edit fields and controls the binding works on.
    DeviceWindowControls controls() const;

    // The access mode chosen from the marker file when the window loaded, and what it shows.
    AccessMode accessMode() const { return m_accessMode; }
    const AccessModeView &accessView() const { return m_accessView; }
    // The marker file the load reads: findMarkerFile() of the executable's folder (empty when there is
    // none), unless a test names another file (before the window is created; an empty path restores the
    // default).
    static void setMarkerFile(const QString &path);
    static QString markerFile();

    // "show all" / "Show Tabs" / "Show All": swaps which of SSTab1 and tabData is visible.
    void cmdToggleTabs_Click();
    // The question "Clear Log..." asks before it empties the event log and the error list.
    static QString clearLogQuestion();
    // "&Options": the options window, modal.
    void mnuOptions_Click();

    // True once the window's first activation has ended.
    bool firstActivationDone() const { return m_activated; }

    // The work of an activation, installed by the layer above (the parameter file path): it runs at each
    // activation until it returns true; only then does the first activation end and WindowLive turn
    // true. It runs once the event that activated the window is done, so whoever showed the window is
    // not held up by a message box of the step. After a failed run the next one waits for the window
    // to be shown again or to come back from another window.
    void setActivationStep(std::function<bool()> step);

signals:
    // The window's first activation has ended; WindowLive is now true.
    void firstActivation();
    // "&Enabled" (true) or "&Disabled" (false) was chosen in the "&Monitor" menu.
    void monitorChosen(bool enable);
    void exitChosen();
    // The tool commands; the layer above the window opens the tools. Save button i (0..3) was clicked.
    void saveRequested(int index);
    void diagramRequested();
    void lensRequested();
    void aboutRequested();
    // "Compare…" or "&Compare with snapshot…": compare a saved snapshot with the device's values now.
    void compareRequested();
    // "Commissioning &report…" in the "&Device" menu.
    void reportRequested();
    // The page of tabData changed (by the user or by code).
    void dataTabClicked(int index);
    // The window is about to close (by the user or by code): tool windows close now, before the others.
    void closing();
    // The window was closed (by the user or by code); its closing handlers have run.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMenus();
    QWidget *buildRawFieldPage();
    void layOutRawFieldPage();
    // Whether the raw fields lay out their text for display (only while their page is shown).
    void showRawTexts(bool shown);
    void load();
    void mnuClearLog_Click();
    void activated();
    void runActivationStep();
    QRect availableArea() const;
    QMargins frameMarginsOrEstimate() const;
    // The layout for a screen with less room than the window needs (narrow: the tab bar scrolls and
    // the buttons take two rows) and the height of the error list and the event log.
    void layOutCompact(bool narrow, int stripHeight);
    void layOutButtons(bool wrapped);

    QGridLayout *m_tabArea = nullptr;
    DevicePages *m_SSTab1 = nullptr;
    QTabWidget *m_tabData = nullptr;
    QScrollArea *m_rawPage = nullptr;
    QList<QLineEdit *> m_txtNvi;
    QList<QLineEdit *> m_txtNvo;
    QList<QLineEdit *> m_txtCp;
    QLabel *m_panel1 = nullptr;
    QLabel *m_panel2 = nullptr;
    QLabel *m_lblDeviceTemplate = nullptr;
    QListWidget *m_lstErrors = nullptr;
    EventLog *m_EchLog = nullptr;
    QWidget *m_buttonRow = nullptr;
    QHBoxLayout *m_buttonsAbove = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    bool m_buttonsWrapped = false;
    QPushButton *m_cmdDiagramm = nullptr;
    QPushButton *m_cmdToggleTabs = nullptr;
    QList<QPushButton *> m_cmdSave;
    QPushButton *m_cmdCancel = nullptr;
    QPushButton *m_cmdApply = nullptr;
    QPushButton *m_cmdCompare = nullptr;
    QTimer *m_Timer1 = nullptr;

    QMenu *m_mnuDevice = nullptr;
    QAction *m_mnuClearLog = nullptr;
    QAction *m_mnuSaveLog = nullptr;
    QAction *m_mnuSaveLogAs = nullptr;
    QAction *m_mnuCompare = nullptr;
    QAction *m_mnuReport = nullptr;
    QMenu *m_mnuMonitor = nullptr;
    QAction *m_smnuMonitor0 = nullptr;
    QAction *m_smnuMonitor1 = nullptr;
    QAction *m_mnuExit = nullptr;
    QAction *m_mnuOptions = nullptr;
    QAction *m_mnuLense = nullptr;
    QAction *m_mnuAbout = nullptr;

    QPointer<lns::ObjectServer> m_lcaOS;
    DeviceWindowBinding *m_binding = nullptr;
    RepaintPacer *m_pacer = nullptr;
    AccessMode m_accessMode = AccessMode::CustomerMode;
    AccessModeView m_accessView;
    QSize m_naturalSize;
    bool m_followsScreen = false;
    bool m_activated = false;
    std::function<bool()> m_activationStep;
    bool m_activationBusy = false; // a run is scheduled or running (with its message boxes)
    bool m_activationArmed = true; // an activation may start a run
};
