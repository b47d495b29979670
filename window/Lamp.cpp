#include "window/Lamp.h"

#include <QPainter>
#include <QPainterPath>

Lamp::Lamp(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color), m_shape(shapeOf(color))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

Lamp::Shape Lamp::shapeOf(const QColor &color)
{
    const Rgb rgb{color.red(), color.green(), color.blue()};
    if (rgb == fixedRgb(StatusColour::Red))
        return Shape::Warning;
    if (rgb == fixedRgb(StatusColour::Green))
        return Shape::Tick;
    return Shape::Circle;
}

void Lamp::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    m_shape = shapeOf(color);
    update();
}

QSize Lamp::sizeHint() const
{
    return {18, 18};
}

void Lamp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor outline = palette().color(QPalette::WindowText);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(m_color);
    const qreal side = qMin(width(), height()) - 2;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    if (m_shape == Shape::Warning) {
        QPainterPath triangle;
        triangle.moveTo(box.center().x(), box.top());
        triangle.lineTo(box.right(), box.bottom());
        triangle.lineTo(box.left(), box.bottom());
        triangle.closeSubpath();
        painter.drawPath(triangle);
        // "!" in the dark outline colour on the red.
        painter.setPen(QPen(outline, 2, Qt::SolidLine, Qt::RoundCap));
        const qreal x = box.center().x();
        painter.drawLine(QPointF(x, box.top() + side * 0.38), QPointF(x, box.top() + side * 0.68));
        painter.drawPoint(QPointF(x, box.top() + side * 0.84));
        return;
    }
    painter.drawEllipse(box);
    if (m_shape == Shape::Tick) {
        painter.setPen(QPen(outline, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(box.left() + side * 0.25, box.top() + side * 0.52);
        tick.lineTo(box.left() + side * 0.43, box.top() + side * 0.70);
        tick.lineTo(box.left() + side * 0.76, box.top() + side * 0.32);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
}
