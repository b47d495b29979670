#include "PendingFrame.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace {
const char *const kObjectName = "pendingFrame";
}

PendingFrame::PendingFrame(QWidget *control) : QWidget(control)
{
    setObjectName(QLatin1String(kObjectName));
    // It only draws: clicks and keys reach the control below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(control->rect());
    control->installEventFilter(this);
}

PendingFrame *PendingFrame::of(const QWidget *control)
{
    return control
               ? control->findChild<PendingFrame *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly)
               : nullptr;
}

void PendingFrame::set(QWidget *control, bool marked)
{
    if (!control || shows(control) == marked)
        return;
    PendingFrame *frame = of(control);
    if (marked && !frame)
        frame = new PendingFrame(control);
    if (auto *field = qobject_cast<QLineEdit *>(control)) {
        if (marked) {
            // The tint is light on any palette, so its text is set with it: a dark desktop's light text
            // would not read on it.
            QPalette colours = field->palette();
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                colours.setColor(group, QPalette::Base, tint());
                colours.setColor(group, QPalette::Text, tintText());
            }
            field->setPalette(colours);
        } else {
            // Back to the colours the field inherits from the window.
            field->setPalette(QPalette());
        }
    }
    if (frame) {
        frame->setGeometry(control->rect());
        frame->raise();
        frame->setVisible(marked);
    }
}

bool PendingFrame::shows(const QWidget *control)
{
    const PendingFrame *frame = of(control);
    return frame && !frame->isHidden();
}

bool PendingFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void PendingFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF edge =
        QRectF(rect()).adjusted(FrameWidth / 2.0, FrameWidth / 2.0, -FrameWidth / 2.0, -FrameWidth / 2.0);
    painter.setPen(QPen(frameColour(), FrameWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(edge);
    // A text field also gets a filled corner, top left, where the frame is hard to tell from its border;
    // on an option or a check box the corner would hide the box.
    if (!qobject_cast<const QLineEdit *>(parentWidget()))
        return;
    const qreal corner = qMin<qreal>(10.0, height() / 2.0);
    QPainterPath triangle;
    triangle.moveTo(0, 0);
    triangle.lineTo(corner, 0);
    triangle.lineTo(0, corner);
    triangle.closeSubpath();
    painter.fillPath(triangle, frameColour());
}
