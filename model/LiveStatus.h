#pragma once

#include "StatusColour.h"

#include <QLocale>
#include <QString>
#include <array>
#include <optional>

// The state texts and fault lamps of "nvoState" on the "Diagnostics" page.
struct StateDisplay
{
    std::array<QString, 4> stateTexts;        // lblState(0..3): items 1..4, "active" / "not active"
    std::array<StatusColour, 4> faultLamps{}; // shapeState(0..3): items 9..12, red / green
    bool operator==(const StateDisplay &) const = default;
};

// What a new text of the raw output field txtNvo(i) changes on the display. Exactly one of the three
// parts is set.
struct OutputDisplay
{
    int field = -1; // txtMyNVCP(field) := fieldText, when field >= 0
    QString fieldText;
    std::optional<StatusColour> alarmLamp; // shapeAlarm
    std::optional<StateDisplay> state;     // lblState, shapeState
};

// The window timer's view of the window: the inputs of one tick and the current label backgrounds, which
// are the only blink state.
struct TickInputs
{
    bool modeTabSelected = false; // the tick acts only while the "Mode" page is selected
    QString nvoState;             // txtNvo(2)
    QString configDi1;            // txtCp(0)
    bool configDi1Pending = false;
    QString configDi2; // txtCp(1)
    bool configDi2Pending = false;
    QString networkMode; // txtMyNVCP(7)
    QString priority;    // txtMyNVCP(10)
    // lblDay, lblReduced, lblEmergency, lblClose, lblOpen (mode index order)
    std::array<StatusColour, 5> modeLabels{StatusColour::ButtonFace, StatusColour::ButtonFace,
                                           StatusColour::ButtonFace, StatusColour::ButtonFace,
                                           StatusColour::ButtonFace};
    StatusColour vmaxLabel = StatusColour::ButtonFace;
};

struct TickResult
{
    QString di1Text;     // txtMyNVCP(8)
    QString di2Text;     // txtMyNVCP(9)
    QString modeInForce; // empty when neither network nor inputs name a mode
    QString vmaxKeyText; // txtMyNVCP(48)
    std::array<StatusColour, 5> modeLabels{};
    StatusColour vmaxLabel = StatusColour::ButtonFace;
};

// Decoding of the controller's output variables into the live status display, and the window timer's
// mode indication. Pure functions: the widget applies what they return.
class LiveStatus
{
public:
    static constexpr int ModeTab = 5;
    static constexpr int OutputCount = 13;
    static constexpr int VmaxKeyItem = 5;

    // Lamps before the first value, state labels before the first value.
    static constexpr StatusColour InitialLamp = StatusColour::Yellow;
    static QString initialStateText() { return QStringLiteral("---"); }

    // A new text T of txtNvo(output), output 0..12.
    static OutputDisplay outputChanged(int output, const QString &text, qint16 flowUnit,
                                       const QLocale &locale = QLocale::system());

    static StateDisplay stateDisplay(const QString &nvoState);
    // Red when the last character of the "nvoAlarm_V" text is "1", else green.
    static StatusColour alarmLamp(const QString &alarmText);

    // One tick of the 500 ms timer; std::nullopt while another page than "Mode" is selected.
    static std::optional<TickResult> tick(const TickInputs &inputs);
    // The mode in force: the network mode unless "---"; with priority "DI" an active DI 2, then DI 1, win.
    static QString modeInForce(const QString &networkMode, const QString &priority, const QString &di1Text,
                               const QString &di2Text);
    // Index of the label that blinks for a mode in force: its mode label, lblDay (0) for any other text.
    static int blinkingLabel(const QString &modeInForce);
};
