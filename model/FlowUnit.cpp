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

double unitsPerLitrePerSecond(qint16 flowUnit)
{
    switch (flowUnit) {
    case LitresPerSecond:
        return 1.0;
    case CubicMetresPerHour:
        return 3.6;
    case CubicFeetPerMinute:
        return 2.11888;
    default:
        return 0.0;
    }
}
