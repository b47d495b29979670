#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// Paints a window at most once per interval: by default one frame of the window's screen, since no
// display shows more. Changes of the window's widgets still take effect at once and mark what needs
// painting; the pacer only holds back the window's paint request until the interval since the last
// paint has passed, and then paints everything marked in one go.
class RepaintPacer : public QObject
{
    Q_OBJECT
public:
    // Paces the top-level widget `window` (the pacer becomes its child). intervalMs 0: one frame.
    explicit RepaintPacer(QWidget *window, int intervalMs = 0);
    ~RepaintPacer() override;

    // The interval in ms; 0 means one frame of the window's screen.
    int interval() const { return m_intervalMs; }
    void setInterval(int ms) { m_intervalMs = ms; }
    // The interval now in force, in nanoseconds.
    qint64 intervalNs() const;
    // One frame of the screen the widget is on (or of the primary screen), in nanoseconds.
    static qint64 frameNs(const QWidget *widget);
    // Whether a paint is being held back.
    bool isHolding() const { return m_holding; }

    // Paints what is held back now.
    void flush();
    // Paints what every paced window holds back, so a prompt that comes up next shows over windows
    // that are up to date.
    static void flushAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    int m_intervalMs;
    QTimer m_timer;
    QElapsedTimer m_lastPaint;
    bool m_holding = false;
    bool m_passing = false;
};
