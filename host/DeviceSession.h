#pragma once

#include "Framework.h"
#include "model/NvCpTable.h"
#include "platform/lns/LnsObjectServer.h"

#include <QObject>
#include <QString>

class fMain;

// The device session of the main window: the routines that prepare the window for one device
// (resource look-up, template label, device state), read its configuration properties, switch the
// monitoring of its network variables, and handle the object server's events. One exists per main
// window, as the window's child; the window itself knows nothing of it.
//
// The routines that work step by step report a failing step in the Abort/Retry/Ignore box
// (StepErrorPrompt) and return false when the user chose Abort.
class DeviceSession : public QObject
{
    Q_OBJECT
public:
    // Creates the session of the window (once) and connects it to the window's menu, its data tab
    // control and the events of its object server.
    static DeviceSession &attach(fMain &window);
    // The session of the window, created when there is none.
    static DeviceSession &of(fMain &window);

    fMain &window() const { return m_window; }

    // Starts a device session: keeps the device, checks the resource files (asking whether to go on
    // without them), sets the LonMark objects' modes, the template label, and runs InitDevice.
    void ProcessDeviceCommand(const lns::AppDevicePtr &device, const SupportedCommand &command);

    bool DrfLookUp();
    bool SetDevTemplateLabel();
    bool InitDevice();
    bool ReadInitValues();
    bool EnableNvControls(bool online);
    bool SelectMonitorTab();
    bool SetMonitoring(bool enable);
    // "&Enabled" (true) or "&Disabled" (false) chosen in the "&Monitor" menu: SetMonitoring, unless
    // other work is running (then only a beep).
    void smnuMonitor_Click(bool enable);

    // Object-server events. OnRefresh also reads the configuration properties again (once the running
    // work has ended, once for a burst of announcements): another user may have applied one.
    void OnRefresh();
    void OnNvUpdate(int tag, const QString &value, const QString &objectName);
    void OnNvUpdateError(int tag, int code);
    // Monitoring of these data points started (empty: it ended): their controls show when they get old.
    void showValueAges(const QList<int> &monitored);

    // Writes the value into the record's raw field; false when it could not be shown.
    static bool ShowNvValue(const NvCpRecord &record, const QString &value);

    // The caption of the device template label: "Rede. Kelm GmbH", the template name up to its first
    // "[" and the program ID in parentheses.
    static QString DeviceTemplateLabel(const QString &templateName, const QString &programId);
    // The state text of a device state as the status bar shows it ("?" for states without a name).
    static QString StateText(int state);

    // The status line of the progress window; also announced as statusDisplayed.
    void DisplayStatus(const QString &text);

    // Shows the stored value of every configuration property the user has not edited, where it
    // differs from the one shown: another user applied it. Nothing when no device is live or other work
    // runs; a read that fails ends it quietly (the next refresh tries again).
    void RefreshConfigProperties();

signals:
    // Every text given to the progress window's status line, in order.
    void statusDisplayed(const QString &text);
    // A device command handed a device to the window (TheDevice is set, nothing of it read yet).
    void deviceChanged();

private:
    explicit DeviceSession(fMain &window);

    void connectObjectServer();
    // Ends the monitoring of the previous device's variables and clears the flag, the menu's check
    // marks and the status panels that spoke of it.
    void leavePreviousDevice();
    // Ends the monitoring of a previous device's variables; failures are passed over.
    static void stopMonitoring(const lns::NetworkVariablesPtr &variables);
    lns::SystemPtr system() const;
    lns::AppDevicePtr device() const;

    fMain &m_window;
    bool m_refreshQueued = false;
};
