#pragma once

#include <QColor>
#include <QWidget>

// The mark of a control whose value in the device is unknown (a write neither acknowledged nor read
// back): a dashed frame and a question mark in a filled badge at the right end, drawn over the
// control, so it reads beside the pending mark (a solid frame and a corner at the left) and without
// telling colours apart. Hovering the control shows why in its tooltip, ahead of its own tooltip.
class UnknownValueMark : public QWidget
{
    Q_OBJECT
public:
    static QColor colour() { return QColor(96, 0, 160); }
    static constexpr int FrameWidth = 2;

    // Marks the control with the reason, or takes the mark away (an empty reason).
    static void set(QWidget *control, const QString &reason);
    static bool shows(const QWidget *control);
    // What hovering the control shows: the reason, then the control's own tooltip.
    static QString toolTipOf(const QWidget *control);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit UnknownValueMark(QWidget *control);
    static UnknownValueMark *of(const QWidget *control);

    QString m_reason;
};
