#pragma once

#include "DeviceWindowControls.h"
#include "DeviceWindowState.h"
#include "model/StatusColour.h"

#include <QColor>
#include <QObject>

class ApplyCancel;
class QLabel;

// The live status display of the device window: each new text of a raw output field txtNvo(0..12)
// updates its display field, lamp or state labels at once; each tick of the window timer works out the
// digital-input mode texts, the mode in force and the blinking labels on the "Mode" page.
class LiveStatusView : public QObject
{
    Q_OBJECT
public:
    LiveStatusView(const DeviceWindowControls &controls, const DeviceWindowState &state,
                   const ApplyCancel &pending, QObject *parent = nullptr);

    // The change handler of txtNvo(output).
    void txtNvo_Change(int output);
    // One tick of Timer1.
    void Timer1_Timer();

    // The colour a status colour stands for; the button face comes from the palette.
    static QColor colourOf(StatusColour colour);
    // Paints a mode label's ground (the blink phase) with a text colour that reads on it.
    static void setBackground(QLabel *label, StatusColour colour);

private:
    StatusColour backgroundOf(const QLabel *label) const;

    DeviceWindowControls m_controls;
    const DeviceWindowState &m_state;
    const ApplyCancel &m_pending;
};
