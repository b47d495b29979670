#pragma once

#include "model/NvCpTable.h"

#include <QList>
#include <QString>
#include <bitset>

// One data point of an apply run, in the order the run writes them. After the write the widget sets
// lastValue to the raw text and unmarks it; a write the device refused keeps its mark.
struct ApplyStep
{
    enum class Action {
        WriteNvi, // network variable: edit hold off, log, write
        WriteCp,  // configuration property: log, write
    };
    int index = -1; // NvCpTable index
    Action action = Action::WriteCp;
};

// One data point of a cancel run: its raw text goes back to lastValue and its mark is removed; a network
// variable's edit hold is released when monitoring is on.
struct CancelStep
{
    int index = -1;
    bool releaseEditHold = false;
};

// Enabled states of the controls that the pending state locks (visibility is the access mode's).
struct PendingControls
{
    bool applyEnabled = false;
    bool cancelEnabled = false;
    bool saveEnabled = true;    // cmdSave(0..3)
    bool optionsEnabled = true; // "&Options"
    bool lensEnabled = true;    // "&Lens"
    bool diagramEnabled = true; // "diagram"

    bool operator==(const PendingControls &) const = default;
};

// The pending marks of the raw fields and the window's pending state. The widget keeps the text colour
// of each raw field in step with isMarked() and runs the object-server calls of the plans.
class PendingChanges
{
public:
    // Title of the per-value error box of an apply run.
    static QString applyErrorTitle() { return QStringLiteral("fMain cmdApply_Click"); }
    // "Error updating " + name + CR LF + description.
    static QString applyErrorText(const QString &name, const QString &description);
    // The event log and error list line of a written value: name, " = ", text.
    static QString applyLogLine(const QString &name, const QString &text);
    static PendingControls controlsFor(bool changesPending);

    // Sets the mark of a raw field (NvCpTable index) and the pending state. Output variables take no mark.
    void mark(int index);
    // Removes one mark (a step of an apply or cancel run is done); the pending state stays.
    void unmark(int index);
    bool isMarked(int index) const;
    bool changesPending() const { return m_changesPending; }
    PendingControls controls() const { return controlsFor(m_changesPending); }

    // The marked records in index order (so network variables before CPs). Empty when nothing is pending:
    // an apply without pending edits does nothing.
    QList<ApplyStep> applyPlan(const NvCpTable &table = theNvCpTable()) const;
    QList<CancelStep> cancelPlan(bool monitoringOn, const NvCpTable &table = theNvCpTable()) const;

    // The whole run has ended (an aborted apply does not call this): the pending state ends, unless marks
    // are left (values the device refused and the user ignored), which stay pending.
    void finish();

private:
    std::bitset<NvCpTable::Count> m_marks;
    bool m_changesPending = false;
};
