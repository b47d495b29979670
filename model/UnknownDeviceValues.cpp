#include "UnknownDeviceValues.h"

#include <algorithm>

QString UnknownDeviceValues::toolTip(const QString &name, const QString &reason)
{
    QString text = QStringLiteral("Device value unknown: the write of %1 was sent, but neither acknowledged "
                                  "nor read back, so the device may hold the new value or the old one.")
                       .arg(name);
    if (!reason.isEmpty())
        text += QStringLiteral("\n") + reason;
    text += QStringLiteral("\nApply again to write it, or wait until the value is read from the device.");
    return text;
}

void UnknownDeviceValues::mark(int index, const QString &reason)
{
    m_reasons.insert(index, reason);
}

bool UnknownDeviceValues::clear(int index)
{
    return m_reasons.remove(index) > 0;
}

QList<int> UnknownDeviceValues::indices() const
{
    QList<int> marked = m_reasons.keys();
    std::sort(marked.begin(), marked.end());
    return marked;
}
