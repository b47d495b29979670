#include "UnknownValueMark.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {
const char *const kObjectName = "unknownValueMark";
}

UnknownValueMark::UnknownValueMark(QWidget *control) : QWidget(control)
{
    setObjectName(QLatin1String(kObjectName));
    // It only draws: clicks and keys reach the control below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(control->rect());
    control->installEventFilter(this);
}

UnknownValueMark *UnknownValueMark::of(const QWidget *control)
{
    return control ? control->findChild<UnknownValueMark *>(QLatin1String(kObjectName),
                                                            Qt::FindDirectChildrenOnly)
                   : nullptr;
}

void UnknownValueMark::set(QWidget *control, const QString &reason)
{
    if (!control)
        return;
    UnknownValueMark *mark = of(control);
    if (reason.isEmpty()) {
        if (mark)
            mark->hide();
        return;
    }
    if (!mark)
        mark = new UnknownValueMark(control);
    mark->m_reason = reason;
    mark->setGeometry(control->rect());
    mark->raise();
    mark->show();
    mark->update();
}

bool UnknownValueMark::shows(const QWidget *control)
{
    const UnknownValueMark *mark = of(control);
    return mark && !mark->isHidden();
}

QString UnknownValueMark::toolTipOf(const QWidget *control)
{
    if (!control)
        return {};
    if (!shows(control))
        return control->toolTip();
    const QString own = control->toolTip();
    return own.isEmpty() ? of(control)->m_reason : of(control)->m_reason + QStringLiteral("\n\n") + own;
}

bool UnknownValueMark::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ToolTip && !isHidden()) {
            const auto *help = static_cast<QHelpEvent *>(event);
            QToolTip::showText(help->globalPos(), toolTipOf(parentWidget()), parentWidget());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UnknownValueMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF edge =
        QRectF(rect()).adjusted(FrameWidth / 2.0, FrameWidth / 2.0, -FrameWidth / 2.0, -FrameWidth / 2.0);
    QPen dashes(colour(), FrameWidth, Qt::DashLine);
    painter.setPen(dashes);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(edge);
    // A badge with "?" at the right end: white on the mark's colour, so it reads on any palette.
    const qreal side = qMax<qreal>(8.0, qMin<qreal>(14.0, height() - 2.0 * FrameWidth));
    const QRectF badge(width() - FrameWidth - side, (height() - side) / 2.0, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour());
    painter.drawEllipse(badge);
    QFont sign = font();
    sign.setBold(true);
    sign.setPixelSize(qMax(6, static_cast<int>(side) - 3));
    painter.setFont(sign);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, QStringLiteral("?"));
}
