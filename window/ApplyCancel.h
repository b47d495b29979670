#pragma once

#include "DeviceWindowControls.h"
#include "DeviceWindowState.h"
#include "model/PendingChanges.h"

#include <QColor>
#include <QObject>

class QLineEdit;
class QListWidget;

// Pending marks of the raw fields, the window's pending state, and the apply and cancel runs. A mark
// is red text on the raw field; PendingChanges keeps the record that apply and cancel work from.
class ApplyCancel : public QObject
{
    Q_OBJECT
public:
    static QColor markColour() { return QColor(255, 0, 0); }

    // Installs the key handlers of the raw CP and NVI fields and puts the controls in the state of no
    // pending edits.
    ApplyCancel(const DeviceWindowControls &controls, DeviceWindowState &state,
                NvCpTable &table = theNvCpTable(), QObject *parent = nullptr);

    // An edit of txtCp(position) is pending: beep, red text, pending state.
    void MarkPending(int position);
    // A key pressed in txtNvi(position): mark without a beep; holds the variable's value in the object
    // server while monitoring, so updates do not overwrite the edit.
    void markNviPending(int position);

    // Writes every marked raw field to the device in index order. False when the user chose Abort in
    // an error box (the marks not yet handled stay, and the pending state with them).
    bool apply();
    // Puts lastValue back into every marked raw field; the edit fields and bit controls follow.
    void cancel();

    bool ChangesPending() const { return m_pending.changesPending(); }
    bool isMarked(int index) const { return m_pending.isMarked(index); }
    const PendingChanges &pending() const { return m_pending; }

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
    // One step of an apply run; false when the user chose Abort.
    enum class StepResult { Done, Skip, Abort };
    template <typename Step> StepResult runStep(const QString &name, Step step);
    // Writes the field's text to the data point; a write refused because another user changed the
    // value meanwhile leaves the field showing the current value, and the error goes on.
    template <typename Point> void write(Point &point, QLineEdit *field, int index);

    DeviceWindowControls m_controls;
    DeviceWindowState &m_state;
    NvCpTable &m_table;
    PendingChanges m_pending;
};
