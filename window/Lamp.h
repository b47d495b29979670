#pragma once

#include <QColor>
#include <QWidget>

// A round status lamp: a filled circle with a thin dark outline. Its colour is the whole state, set by
// the live status display (fault red, no fault green, yellow before the first value).
class Lamp : public QWidget
{
    Q_OBJECT
public:
    explicit Lamp(const QColor &color, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
