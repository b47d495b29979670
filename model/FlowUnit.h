#pragma once

#include <QString>
#include <QtGlobal>

// The unit volume flows are shown in. The device always works in l/s. The process holds the unit as a
// 16-bit number read from the INI file, so values outside the enumerators occur and show no unit.
enum FlowUnit : qint16 {
    LitresPerSecond = 0,
    CubicMetresPerHour = 1,
    CubicFeetPerMinute = 2,
};

// "l/s", "m³/h", "cfm"; the empty text for any other value.
QString unitText(qint16 flowUnit);

// How many of the unit make one l/s: 1, 3.6, 2.11888; 0 for any other value.
double unitsPerLitrePerSecond(qint16 flowUnit);
