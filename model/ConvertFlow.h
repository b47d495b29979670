#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

enum class FlowDirection {
    ToDisplay, // device l/s -> the display unit
    ToDevice,  // the display unit -> device l/s
};

// Converts a volume flow text between the device's l/s and the display unit. The text is read in the
// given regional number format; the result is a whole number (ties to even) without separators. A text
// that is not a number or a result outside the 32-bit signed range gives the input back unchanged, so
// "---" and typed garbage pass through. A unit other than 0, 1 and 2 gives the empty text.
QString ConvertFlow(const QString &text, FlowDirection direction, qint16 flowUnit,
                    const QLocale &locale = QLocale::system());

// Rounds to the nearest whole number, ties to the even one (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double roundHalfToEven(double value);

// The number at the start of a text, read with "." as decimal separator; 0 when the text does not
// begin with a number ("---", empty). Leading blanks are skipped.
double leadingNumber(const QString &text);
