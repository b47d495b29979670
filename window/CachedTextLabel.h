#pragma once

#include <QLabel>

// A label for short-lived windows that show the same few texts again and again (the progress window
// shows the same lines in every device session): it paints its text from a picture kept in the
// process-wide pixmap cache, drawn once per text, font, size and colours. The label's text, size and
// behaviour are those of a QLabel; only painting differs.
class CachedTextLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CachedTextLabel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont m_keyFont; // the font m_fontKey was made from
    QString m_fontKey;
};
