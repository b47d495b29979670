#include "ValueAgeView.h"

#include "AgeShade.h"
#include "ApplyCancel.h"
#include "DevicePages.h"
#include "Lamp.h"
#include "model/FieldTable.h"
#include "model/LiveStatus.h"
#include "model/ValueAge.h"

#include <QLabel>
#include <QLineEdit>
#include <algorithm>

ValueAgeView::ValueAgeView(const DeviceWindowControls &controls, const DeviceWindowState &state,
                           const ApplyCancel &pending, QObject *parent)
    : QObject(parent), m_controls(controls), m_state(state), m_pending(pending)
{
    m_clock.start();
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ValueAgeView::check);
}

void ValueAgeView::start(int periodMs, const QList<int> &monitored)
{
    stop();
    m_periodMs = std::max(0, periodMs);
    const qint64 now = m_clock.elapsed();
    for (const int index : monitored) {
        if (index >= 0 && index < NvCpTable::FirstCp)
            m_receivedAt.insert(index, now);
    }
    if (m_periodMs > 0)
        m_timer.start();
}

void ValueAgeView::stop()
{
    m_timer.stop();
    for (const int index : QSet<int>(m_old))
        show(index, false);
    m_receivedAt.clear();
}

void ValueAgeView::received(int index)
{
    const auto it = m_receivedAt.find(index);
    if (it == m_receivedAt.end())
        return;
    *it = m_clock.elapsed();
    if (m_old.contains(index))
        show(index, false);
}

void ValueAgeView::check()
{
    const qint64 now = m_clock.elapsed();
    for (auto it = m_receivedAt.begin(); it != m_receivedAt.end(); ++it) {
        // Held for the user's edit: the hold's release delivers the value again.
        if (m_pending.isMarked(it.key()))
            it.value() = now;
        const bool old = ValueAge::isOld(now - it.value(), m_periodMs);
        if (old != m_old.contains(it.key()))
            show(it.key(), old);
    }
}

QList<QWidget *> ValueAgeView::controlsOf(int index) const
{
    QList<QWidget *> controls;
    DevicePages *pages = m_controls.pages;
    if (index < NvCpTable::FirstNvo) {
        controls.append(m_controls.raw.nvi.value(index));
        if (const int field = FieldTable::fieldOfDataPoint(index); field >= 0 && pages)
            controls.append(pages->txtMyNVCP(field));
    } else if (index < NvCpTable::FirstCp) {
        const int output = NvCpTable::rawPosition(index);
        QLineEdit *raw = m_controls.raw.nvo.value(output);
        controls.append(raw);
        if (raw && pages) {
            // The live status the output drives: its field, the alarm lamp, the state labels and lamps.
            try {
                const OutputDisplay display =
                    LiveStatus::outputChanged(output, raw->text(), m_state.FlowUnit);
                if (display.field >= 0)
                    controls.append(pages->txtMyNVCP(display.field));
                if (display.alarmLamp)
                    controls.append(pages->shapeAlarm());
                if (display.state) {
                    for (int i = 0; i < DevicePages::StateCount; ++i)
                        controls << pages->lblState(i) << pages->shapeState(i);
                }
            } catch (const std::exception &) {
                // A text the live status cannot show drives nothing but its raw field.
            }
        }
    }
    controls.removeAll(nullptr);
    return controls;
}

void ValueAgeView::show(int index, bool old)
{
    if (old) {
        m_old.insert(index);
        const qint64 receivedAt = m_receivedAt.value(index);
        QList<QPointer<QWidget>> &shaded = m_shaded[index];
        for (QWidget *control : controlsOf(index)) {
            AgeShade::set(control, m_clock, receivedAt);
            if (!shaded.contains(control))
                shaded.append(control);
        }
    } else {
        m_old.remove(index);
        for (const QPointer<QWidget> &control : m_shaded.take(index)) {
            // A lamp or label that another old variable drives as well stays shaded.
            bool shared = false;
            for (const QList<QPointer<QWidget>> &other : std::as_const(m_shaded))
                shared = shared || other.contains(control);
            if (!shared)
                AgeShade::set(control, m_clock, -1);
        }
    }
    emit ageChanged(index, old);
}

bool ValueAgeView::showsOld(const QWidget *control)
{
    return AgeShade::shows(control);
}

QString ValueAgeView::toolTipOf(const QWidget *control)
{
    return AgeShade::toolTipOf(control);
}
