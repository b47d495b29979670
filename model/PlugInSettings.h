#pragma once

#include "platform/profile/ProfileText.h"

#include <QString>
#include <optional>

// Settings the process reads once at start-up and keeps for its whole life.

// The plug-in's INI file, the user's own: the user's settings folder ($XDG_CONFIG_HOME/zx01), "/", the
// executable's base name and ".ini" (~/.config/zx01/zx01.ini). Settings are read from it and written to
// it; a key it lacks comes from the site's file.
QString IniFileName();
// The site's defaults of the same name in the site's settings folder (/etc/zx01/zx01.ini), read only.
QString SiteIniFileName();
// The file a setting is read from: the user's file when it holds the key, else the site's file when that
// does, else the user's file (whose reading gives the default).
QString settingSource(const QString &userFile, const QString &siteFile, const QString &section,
                      const QString &key);
// A setting: the user's value, else the site's, else the default.
QString readSetting(const QString &section, const QString &key, const QString &defaultValue);
// Writes a setting to the user's file, making the user's settings folder first when needed. False with
// the reason (the folder or file that cannot be written and why) when the file does not hold the value.
bool writeSetting(const QString &section, const QString &key, const QString &value, QString *error);
// A settings file read to change many keys at once (made empty when it does not exist yet), the user's
// settings folder made first when the file lies in it; nothing, with the reason, when it cannot be read.
std::optional<ProfileText> loadSettingsForChange(const QString &iniFile, QString *error);
// Writes the changed settings back whole; false with the reason (file and why) when they were not.
bool storeSettings(const QString &iniFile, const ProfileText &text, QString *error);
// The same for a given file (the options window writes where it was told to).
bool writeSetting(const QString &iniFile, const QString &section, const QString &key, const QString &value,
                  QString *error);

// The technician's name a commissioning report is signed for (key "technician" of section "main"); empty
// when none was given.
QString technicianName();
QString technicianName(const QString &iniFile);

// The flow unit stored in an INI file (key "unit" of section "main", default "0"): the number at the start
// of the text rounded to the nearest whole number, ties to even; 0 when the text starts with no number
// or the number does not fit 16 bits.
qint16 readFlowUnit(const QString &iniFile);

// Reads the start-up settings (the flow unit from IniFileName(), else SiteIniFileName()) into the
// process-wide values. A stored flow unit other than 0, 1 and 2 is taken as l/s, which the options window
// shows for it, and said in flowUnitNote() and a warning on the log.
void loadStartupSettings();
// Why the flow unit in use is not the stored one; empty when it is.
QString flowUnitNote();
// The process-wide flow unit: 0 l/s, 1 m³/h, 2 cfm, other values show no unit.
qint16 flowUnit();
// Sets the process-wide flow unit (start-up, and tests that need a given unit).
void setFlowUnit(qint16 unit);
