#pragma once

#include "ParameterFile.h"
#include "ParameterFilePath.h"
#include "ToolContext.h"

#include <QColor>
#include <QObject>

class fMain;

// The parameter file on the main window: works out ParameterFilePath when the window is first
// activated and again when a device command brings another device, saves a snapshot from a Save
// button, and colours the Save buttons by the snapshots the file holds.
class ParameterFileTool : public QObject
{
    Q_OBJECT
public:
    static QColor emptyColour() { return QColor(255, 128, 128); } // the section has no snapshot yet
    static QColor savedColour() { return QColor(128, 255, 128); }
    static QString saveQuestion() { return QStringLiteral("Would you like to save the NV's ?"); }

    ParameterFileTool(fMain &window, ToolContext context, QObject *parent = nullptr);

    QString ParameterFilePath() const { return m_path; }

    // The activation step: beeps, works out the path and colours the Save buttons. A failure shows
    // "error in Form_Activate - lLine: " with the progress mark and gives false (the window stays not
    // live and the next activation tries again).
    bool activate();
    // A device command handed another device to the window: the previous device's path is dropped at
    // once; once the window is live the new one is worked out without a message (a failure shows at the
    // next save) and the buttons are coloured again.
    void deviceChanged();

    // Click of cmdSave(index): asks, then saves (the path is worked out first when there is none).
    void cmdSave_Click(int index);
    // Works out the path when there is none yet; a failure shows the error box with its mark (false).
    bool ensurePath();
    // Saves the snapshot of button index without asking; true when the file holds it. A file that
    // cannot be written (its name too long, no permission, a full disk) is told in a message box.
    bool saveSnapshot(int index);
    // The text of that message box.
    static QString saveFailedText(const QString &path, const QString &reason);
    // Colours each Save button by whether its section holds a snapshot.
    void colourSaveButtons();

    // The values written into "DEVICE" and into a snapshot section, as they stand now.
    ParameterFile::KeyValues deviceValues() const;
    ParameterFile::KeyValues snapshotValues() const;
    // The 53 values the device holds, in table order: the raw texts, except that a pending edit (also a
    // value the device refused) counts with the device's last value.
    QStringList heldValues() const;
    // The section the button writes in the window's access mode.
    QString sectionOf(int index) const;

private:
    ParameterPathResult workOutPath() const;
    void defaultColours();

    fMain &m_window;
    ToolContext m_context;
    QString m_path;
};
