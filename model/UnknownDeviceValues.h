#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The data points whose value in the device is not known: a write was sent, never acknowledged, and the
// value could not be read back either, so the device may hold the new value or the old one. Each keeps
// the reason it was given until the device's value is seen again: read from the device, or written and
// acknowledged.
class UnknownDeviceValues
{
public:
    // The tooltip of a field whose device value is unknown.
    static QString toolTip(const QString &name, const QString &reason);

    void mark(int index, const QString &reason);
    // False when it was not marked.
    bool clear(int index);
    bool isUnknown(int index) const { return m_reasons.contains(index); }
    QString reason(int index) const { return m_reasons.value(index); }
    // The marked data points, in index order.
    QList<int> indices() const;

private:
    QHash<int, QString> m_reasons;
};
