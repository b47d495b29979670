#pragma once

#include "model/StatusColour.h"

#include <QColor>
#include <QWidget>

// A status lamp. Its state is told by colour and by shape, so it reads without telling red from green:
// a fault or an alarm is a red triangle with "!", no fault a green circle with a tick, no value yet a
// yellow circle (the colours are the live status display's).
class Lamp : public QWidget
{
    Q_OBJECT
public:
    enum class Shape { Circle, Tick, Warning };

    explicit Lamp(const QColor &color, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    Shape shape() const { return m_shape; }
    // The lamp's colour, and with it its shape: the fault red a warning triangle, the no-fault green a
    // tick, any other colour a plain circle.
    void setColor(const QColor &color);
    static Shape shapeOf(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    Shape m_shape = Shape::Circle;
};
