#include "AgeShade.h"

#include "model/ValueAge.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {
const char *const kObjectName = "ageShade";
}

AgeShade::AgeShade(QWidget *control) : QWidget(control)
{
    setObjectName(QLatin1String(kObjectName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(control->rect());
    control->installEventFilter(this);
}

AgeShade *AgeShade::of(const QWidget *control)
{
    return control ? control->findChild<AgeShade *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

void AgeShade::set(QWidget *control, const QElapsedTimer &clock, qint64 receivedAt)
{
    if (!control)
        return;
    AgeShade *shade = of(control);
    if (receivedAt < 0) {
        if (shade)
            shade->hide();
        return;
    }
    if (!shade)
        shade = new AgeShade(control);
    shade->m_clock = clock;
    shade->m_receivedAt = receivedAt;
    if (shade->isHidden()) {
        shade->setGeometry(control->rect());
        shade->raise();
        shade->show();
    }
}

bool AgeShade::shows(const QWidget *control)
{
    const AgeShade *shade = of(control);
    return shade && !shade->isHidden();
}

QString AgeShade::toolTipOf(const QWidget *control)
{
    if (!control)
        return {};
    const AgeShade *shade = of(control);
    if (!shade || shade->isHidden())
        return control->toolTip();
    const QString age = QStringLiteral("Old value: ") +
                        ValueAge::text(shade->m_clock.elapsed() - shade->m_receivedAt) +
                        QStringLiteral(". The device or the channel has stopped answering; this is the last "
                                       "value received.");
    const QString own = control->toolTip();
    return own.isEmpty() ? age : age + QStringLiteral("\n\n") + own;
}

bool AgeShade::eventFilter(QObject *watched, QEvent *event)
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

void AgeShade::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor wash = palette().color(QPalette::Window);
    wash.setAlpha(Alpha);
    painter.fillRect(rect(), wash);
}
