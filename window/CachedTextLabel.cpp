/*
 * Paints a QLabel's text from a pixmap held in QPixmapCache, keyed on everything that changes the
 * picture: font, size, pixel ratio, background and text colours, alignment and text. On a cache
 * miss it draws the text into a new pixmap filled with the background and stores that pixmap; on a
 * hit it draws the stored one. The font's key is kept and is remade only when the font changes.
 */
#include "CachedTextLabel.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

CachedTextLabel::CachedTextLabel(QWidget *parent) : QLabel(parent)
{
    // The picture covers the whole label, background included.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CachedTextLabel::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    const QColor background = palette().color(backgroundRole());
    // A disabled label uses the disabled text colour, which changes the key, so it gets a picture
    // of its own.
    const QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole());
    if (m_fontKey.isEmpty() || !(m_keyFont == font())) {
        m_keyFont = font();
        m_fontKey = m_keyFont.key();
    }
    const QString key = QStringLiteral("CachedTextLabel|%1|%2x%3@%4|%5|%6|%7|%8")
                            .arg(m_fontKey)
                            .arg(width())
                            .arg(height())
                            .arg(ratio)
                            .arg(background.rgba())
                            .arg(ink.rgba())
                            .arg(int(alignment()))
                            .arg(text());
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        // The pixmap is sized in device pixels: at ratio 2 a 100×20 label gets a 200×40 pixmap, so
        // the text stays sharp.
        picture = QPixmap(size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(background);
        QPainter painter(&picture);
        painter.setFont(font());
        painter.setPen(ink);
        painter.drawText(contentsRect(), static_cast<int>(alignment()), text());
        painter.end();
        QPixmapCache::insert(key, picture);
    }
    QPainter(this).drawPixmap(0, 0, picture);
}
