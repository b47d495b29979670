#include "FlowUnit.h"

QString unitText(qint16 flowUnit)
{
    switch (flowUnit) {
    case LitresPerSecond:
        return QStringLiteral("l/s");
    case CubicMetresPerHour:
        return QStringLiteral("m\u00B3/h");
    case CubicFeetPerMinute:
        return QStringLiteral("cfm");
    default:
        return QString();
    }
}
