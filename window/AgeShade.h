#pragma once

#include <QElapsedTimer>
#include <QWidget>

// The shade over a control whose value is old: the window's colour, half transparent, painted over the
// control so its text and lamps read greyed whatever their own colours; hovering the control shows the
// value's age (worked out when the tooltip opens) ahead of its own tooltip.
class AgeShade : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Alpha = 150;

    // Shades the control with the time its value was last received (on `clock`), or takes the shade
    // away (receivedAt < 0).
    static void set(QWidget *control, const QElapsedTimer &clock, qint64 receivedAt);
    static bool shows(const QWidget *control);
    static QString toolTipOf(const QWidget *control);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AgeShade(QWidget *control);
    static AgeShade *of(const QWidget *control);

    QElapsedTimer m_clock;
    qint64 m_receivedAt = -1;
};
