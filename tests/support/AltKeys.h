#pragma once

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QStringList>
#include <QWidget>

// The Alt keys of a window: the letter after "&" in the caption of each visible button and of each
// label that leads to a control. A caption without one, and a letter taken twice, are listed.
struct AltKeys
{
    QStringList without; // captions that have no Alt key
    QStringList twice;   // "x: caption, caption"

    static AltKeys of(const QWidget &window)
    {
        AltKeys keys;
        QHash<QChar, QString> owners;
        auto take = [&](const QString &caption) {
            const qsizetype amp = caption.indexOf(QLatin1Char('&'));
            if (amp < 0 || amp + 1 >= caption.size()) {
                keys.without.append(caption);
                return;
            }
            const QChar letter = caption.at(amp + 1).toLower();
            if (owners.contains(letter))
                keys.twice.append(QString(letter) + QStringLiteral(": ") + owners.value(letter) +
                                  QStringLiteral(", ") + caption);
            else
                owners.insert(letter, caption);
        };
        for (const QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
            if (button->isVisibleTo(&window) && !button->text().isEmpty())
                take(button->text());
        }
        for (const QLabel *label : window.findChildren<QLabel *>()) {
            if (label->buddy())
                take(label->text());
        }
        return keys;
    }
};
