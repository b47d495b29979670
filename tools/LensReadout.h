#pragma once

#include <QWidget>

// One read-out of the lens window: a text in very large type, centred, on a transparent background. A
// new text repaints it without a relayout; the size is fixed by the widest text the lens expects.
class LensReadout : public QWidget
{
    Q_OBJECT
public:
    explicit LensReadout(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
