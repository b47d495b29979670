#pragma once

#include <QColor>
#include <QWidget>

// The mark of a visible control whose edit is not applied yet: a thick frame over the control's edge,
// and in a text field a light tint and a filled corner. The frame and the corner are shapes, so the
// mark reads without telling colours apart, and both are drawn on the control itself, so they read
// on the window's red background of the output lock as well. The tint carries its own text colour, so the
// field reads under a dark palette too.
class PendingFrame : public QWidget
{
    Q_OBJECT
public:
    static QColor frameColour() { return QColor(140, 70, 0); }
    static QColor tint() { return QColor(255, 243, 205); }
    // The text on the tint, whatever the palette's text colour.
    static QColor tintText() { return QColor(0, 0, 0); }
    static constexpr int FrameWidth = 3;

    // Marks the control or takes the mark away.
    static void set(QWidget *control, bool marked);
    static bool shows(const QWidget *control);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PendingFrame(QWidget *control);
    static PendingFrame *of(const QWidget *control);
};
