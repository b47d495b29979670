/*
 * A fixed-size widget that paints one text centred in 72-point Arial; it starts with "..." and
 * repaints only when setText gets a different text.
 */
#include "LensReadout.h"

#include <QPainter>

LensReadout::LensReadout(QWidget *parent) : QWidget(parent), m_text(QStringLiteral("..."))
{
    QFont large(QStringLiteral("Arial"));
    large.setStyleHint(QFont::SansSerif);
    large.setPointSize(72);
    setFont(large);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LensReadout::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

QSize LensReadout::sizeHint() const
{
    // Wide enough for a mode text such as "emergency" or a flow in m³/h.
    const QFontMetrics metrics(font());
    // The height is one line of the font, and the width adds 24 pixels of margin to the advance of
    // "emergency".
    return {metrics.horizontalAdvance(QStringLiteral("emergency")) + 24, metrics.height()};
}

void LensReadout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}
