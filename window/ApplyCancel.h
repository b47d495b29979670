#pragma once

#include "DeviceWindowControls.h"
#include "DeviceWindowState.h"
#include "model/PendingChanges.h"
#include "model/UnknownDeviceValues.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QLineEdit;
class QListWidget;

// Pending marks of the raw fields, the window's pending state, and the apply and cancel runs. A mark
// is red text on the raw field (on a dark ground, so it stays legible); PendingChanges keeps the record
// that apply and cancel work from. The visible control the user changed carries a PendingFrame for as
// long as its data point is marked.
class ApplyCancel : public QObject
{
    Q_OBJECT
public:
    static QColor markColour() { return QColor(255, 0, 0); }
    // The ground of a marked raw field: dark enough for the red text to read at TextContrast::Legible.
    static QColor markGround() { return QColor(16, 16, 16); }

    // Installs the key handlers of the raw CP and NVI fields and puts the controls in the state of no
    // pending edits.
    ApplyCancel(const DeviceWindowControls &controls, DeviceWindowState &state,
                NvCpTable &table = theNvCpTable(), QObject *parent = nullptr);

    // An edit of txtCp(position) is pending: beep, red text, pending state.
    void MarkPending(int position);
    // A key pressed in txtNvi(position): mark without a beep; holds the variable's value in the object
    // server while monitoring, so updates do not overwrite the edit.
    void markNviPending(int position);
    // The visible control where the user made the pending edit of data point `index`; it shows the mark
    // until the data point is applied or cancelled. `only`: the other controls of the data point lose
    // theirs (an option group, where only the chosen option is the edit).
    void showPendingIn(int index, QWidget *control, bool only = false);

    // Writes every marked raw field to the device in index order. False when the user chose Abort in
    // an error box (the marks not yet handled stay, and the pending state with them). A value whose write
    // the user answered with Ignore keeps its mark and its lastValue: the device did not take it, so it
    // stays pending until it is applied or cancelled.
    bool apply();
    // Puts lastValue back into every marked raw field; the edit fields and bit controls follow.
    void cancel();
    // Drops every mark without writing or restoring a value, when the window leaves its device: the
    // edits were meant for that device. Edit holds on its variables are released; the pending state ends.
    void discard();

    bool ChangesPending() const { return m_pending.changesPending(); }
    bool isMarked(int index) const { return m_pending.isMarked(index); }
    // The text the device holds for data point `index`: its raw text, or for a pending edit the last
    // value read from or written to the device.
    QString heldByDevice(int index) const;
    const PendingChanges &pending() const { return m_pending; }
    // A data point whose write was sent and never answered: the device may hold the new value or the
    // old, so it is to be read again, mark or not.
    bool mustReadAgain(int index) const { return m_readAgain.contains(index); }
    // Shows the value read again for such a data point, as what the device holds: not pending.
    void takeOverStored(int index, const QString &value);
    // A write of data point `index` was neither acknowledged nor read back: its fields show that the
    // device's value is unknown (UnknownValueMark) until deviceValueSeen.
    bool deviceValueUnknown(int index) const { return m_unknown.isUnknown(index); }
    const UnknownDeviceValues &unknownValues() const { return m_unknown; }
    // The device's value of data point `index` was read from the device, or a write of it acknowledged:
    // it is known again.
    void deviceValueSeen(int index);

    // Adds a line to the error list, which keeps at most 151 lines (the oldest goes first), and selects it.
    static void addErrorListLine(QListWidget *list, const QString &text);
    // Whether a raw field shows the pending mark.
    static bool showsMark(const QLineEdit *field);

signals:
    // The pending state changed (entered or left).
    void pendingStateChanged(bool changesPending);
    // MarkPending sounded the system beep.
    void beeped();
    // An apply or cancel run has taken over the raw text of data point `index` (written or restored):
    // its edit field or bit controls are to show it.
    void rawTakenOver(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *rawField(int index) const;
    void setMark(int index, bool marked);
    void showPendingState();
    // The controls that show data point `index`: its raw field, its edit field, the controls of its edit.
    QList<QWidget *> controlsOf(int index) const;
    void showUnknown(int index);
    // Releases the object server's hold on a network variable's value (kept while the user edits it).
    void releaseEditHold(const NvCpRecord &record);
    // One step of an apply run; false when the user chose Abort.
    enum class StepResult { Done, Skip, Abort };
    template <typename Step> StepResult runStep(int index, Step step);
    // Writes the field's text to the data point; a write refused because another user changed the
    // value meanwhile leaves the field showing the current value, and the error goes on.
    template <typename Point> void write(Point &point, QLineEdit *field, int index);

    DeviceWindowControls m_controls;
    DeviceWindowState &m_state;
    NvCpTable &m_table;
    PendingChanges m_pending;
    // The visible controls that show each data point's pending edit.
    QHash<int, QList<QPointer<QWidget>>> m_shownIn;
    QSet<int> m_readAgain;
    UnknownDeviceValues m_unknown;
    // The controls that show each unknown value's mark, so the mark goes from all of them.
    QHash<int, QList<QPointer<QWidget>>> m_unknownShownIn;
};
