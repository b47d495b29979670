#pragma once

#include "DeviceWindowControls.h"
#include "DeviceWindowState.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

class ApplyCancel;
class QWidget;

// Values that show their age: while monitoring runs, the controls fed by a network variable (its raw
// field, its edit field, the live status it drives) are greyed once the variable has not been received
// for longer than ValueAge allows, and their tooltip says since when. The ages are looked at once a
// second; a control changes only when it turns old or fresh again, by a shade painted over it, so
// nothing is laid out again and each change is one repaint of that control. An input the user is editing
// is held (the monitor delivers nothing for it meanwhile) and does not age.
class ValueAgeView : public QObject
{
    Q_OBJECT
public:
    ValueAgeView(const DeviceWindowControls &controls, const DeviceWindowState &state,
                 const ApplyCancel &pending, QObject *parent = nullptr);

    // Monitoring started for the variables of `monitored` (NvCpTable indices) with the monitor's period
    // for the device's variables (0: none promised, nothing turns old): each counts as received now, as
    // the session has just read them.
    void start(int periodMs, const QList<int> &monitored);
    // Monitoring ended or the window left the device: nothing is old.
    void stop();
    // The device sent the variable of data point `index` (NvCpTable): it is fresh again.
    void received(int index);

    bool isOld(int index) const { return m_old.contains(index); }
    int periodMs() const { return m_periodMs; }
    // One look at every age; the timer's, once a second.
    void check();

    // Whether a control is shaded as old, and what hovering it shows.
    static bool showsOld(const QWidget *control);
    static QString toolTipOf(const QWidget *control);

signals:
    // A variable turned old or fresh again.
    void ageChanged(int index, bool old);

private:
    QList<QWidget *> controlsOf(int index) const;
    void show(int index, bool old);

    DeviceWindowControls m_controls;
    const DeviceWindowState &m_state;
    const ApplyCancel &m_pending;
    QElapsedTimer m_clock;
    QHash<int, qint64> m_receivedAt; // m_clock's ms
    QSet<int> m_old;
    QHash<int, QList<QPointer<QWidget>>> m_shaded;
    QTimer m_timer;
    int m_periodMs = 0;
};
