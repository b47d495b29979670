#pragma once

#include <QString>
#include <QStringList>
#include <array>

// Which extras the device window offers, chosen once from the first line of the marker file.
enum class AccessMode {
    TechnicianMode, // marker "tamaril"
    FullMode,       // marker "qk"
    CustomerMode,   // anything else, an empty file or no file
};

// The marker file's name.
QString markerFileName();

// The marker file the window reads: the first of the program's own folder (a copy run from a folder
// carries its marker beside it), the user's settings folder ($XDG_CONFIG_HOME/zx01, the user's choice)
// and the site's (/etc/zx01, the site's choice for every user) that holds one; empty when none does.
QString findMarkerFile(const QString &programFolder);

// The mode of a marker line: compared exactly with the whole line (no trimming, case-sensitive).
AccessMode accessModeFromMarkerLine(const QString &line);

// Reads the first line of the marker file (up to the first line break) and gives its mode. Any failure
// to open or read it gives CustomerMode.
AccessMode accessModeFromMarkerFile(const QString &path);

// What the window shows in a mode.
struct AccessModeView
{
    std::array<bool, 4> saveVisible{}; // cmdSave(0..3)
    QStringList saveCaptions;          // captions of cmdSave(0..3)
    bool diagramVisible = false;       // "diagram" button
    bool lensMenuVisible = false;      // "&Lens" menu
    bool toggleTabsVisible = false;    // "show all" button
    bool nvUpdateErrorsToList = false; // NV update errors also go to lst_Errors
    QString customerMarker;            // "Kunde" in CustomerMode, else empty; the parameter file tests it
};

AccessModeView accessModeView(AccessMode mode);
