#pragma once

#include <QString>

// Settings the process reads once at start-up and keeps for its whole life.

// The plug-in's INI file: the executable's folder, "/", its base name and ".ini".
QString IniFileName();

// The flow unit stored in an INI file (key "unit" of section "main", default "0"): the number at the start
// of the text rounded to the nearest whole number, ties to even; 0 when the text starts with no number
// or the number does not fit 16 bits.
qint16 readFlowUnit(const QString &iniFile);

// Reads the start-up settings (the flow unit from IniFileName()) into the process-wide values. A stored
// flow unit other than 0, 1 and 2 is taken as l/s, which the options window shows for it, and said in
// flowUnitNote() and a warning on the log.
void loadStartupSettings();
// Why the flow unit in use is not the stored one; empty when it is.
QString flowUnitNote();
// The process-wide flow unit: 0 l/s, 1 m³/h, 2 cfm, other values show no unit.
qint16 flowUnit();
// Sets the process-wide flow unit (start-up, and tests that need a given unit).
void setFlowUnit(qint16 unit);
