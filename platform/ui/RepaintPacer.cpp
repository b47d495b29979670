#include "RepaintPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QWidget>

namespace {
QList<RepaintPacer *> &pacers()
{
    static QList<RepaintPacer *> all;
    return all;
}
} // namespace

RepaintPacer::RepaintPacer(QWidget *window, int intervalMs)
    : QObject(window), m_window(window), m_intervalMs(intervalMs)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RepaintPacer::flush);
    window->installEventFilter(this);
    pacers().append(this);
}

RepaintPacer::~RepaintPacer()
{
    pacers().removeOne(this);
}

qint64 RepaintPacer::intervalNs() const
{
    if (m_intervalMs > 0)
        return qint64(m_intervalMs) * 1000000;
    return frameNs(m_window);
}

qint64 RepaintPacer::frameNs(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    const qreal rate = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60.0;
    return static_cast<qint64>(1e9 / rate);
}

bool RepaintPacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_passing)
        return QObject::eventFilter(watched, event);
    const qint64 interval = intervalNs();
    const qint64 since = m_lastPaint.isValid() ? m_lastPaint.nsecsElapsed() : interval;
    if (since >= interval && !m_holding) {
        m_lastPaint.restart();
        return false;
    }
    // Held back: the window keeps what it marked for painting and asks no more until it is painted.
    m_holding = true;
    if (!m_timer.isActive())
        m_timer.start(static_cast<int>(std::max<qint64>(0, (interval - since + 999999) / 1000000)));
    return true;
}

void RepaintPacer::flush()
{
    m_timer.stop();
    if (!m_holding)
        return;
    m_holding = false;
    m_lastPaint.restart();
    m_passing = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_passing = false;
}

void RepaintPacer::flushAll()
{
    const QList<RepaintPacer *> all = pacers();
    for (RepaintPacer *pacer : all)
        pacer->flush();
}
