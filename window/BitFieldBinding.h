#pragma once

#include "DeviceWindowControls.h"
#include "DeviceWindowState.h"

#include <QColor>
#include <QObject>

class ApplyCancel;

// Binds the six bit-field CPs to their option groups, lists and check boxes. Raw texts reach the
// controls through showRaw (the raw field's change handler calls it before the window goes live); the
// user's choices, taken from the user-action signals only, replace characters of the raw text and mark
// it pending once the window is live. Setting a control from a raw text therefore never writes back.
class BitFieldBinding : public QObject
{
    Q_OBJECT
public:
    BitFieldBinding(const DeviceWindowControls &controls, DeviceWindowState &state, ApplyCancel &pending,
                    QObject *parent = nullptr);

    // Shows the raw text of the bit-field CP at txtCp(position) in its controls. Throws ValueError
    // where the logic does.
    void showRaw(int position, const QString &rawText);
    // The bit controls as after loading, with no device value: no option or list item chosen, every
    // check box grey, the window's background without the output lock's colour. Nothing is written.
    void showNoValues();

    // The click handlers, also callable directly (a test or the window acting for the user).
    void optDi_Click(int input, int option);
    void comModeChange_Change(int row);
    void chkAlarmTrans_Click(int check);
    void chkObserve_Click(int check);
    void chkAutomatic_Click();
    void check_LockAO_Click();

    // The main window's background while the analog output is locked.
    static QColor lockColour() { return QColor(255, 0, 0); }

private:
    // The parts that run on every click and for every raw value, live or not.
    void showAutomatic(bool checked);
    void showLock(bool checked);
    // Writes the raw text, marks it pending and marks the control the user changed (`only`: the other
    // controls of the data point lose their mark).
    void write(int position, const QString &text, QWidget *control, bool only = false);

    DeviceWindowControls m_controls;
    DeviceWindowState &m_state;
    ApplyCancel &m_pending;
};
