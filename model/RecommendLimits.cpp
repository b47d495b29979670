/*
 * Turns the volume flow max and tolerance texts into a recommended limit, using a 4 l/s offset
 * converted to the display unit by ConvertFlow; the result is given only when both the tolerance
 * and the limit are finite.
 */
#include "RecommendLimits.h"

#include "ConvertFlow.h"

#include <cmath>

std::optional<QString> RecommendLimits(const QString &volumeFlowMaxText, const QString &toleranceText,
                                       qint16 flowUnit, const QLocale &locale)
{
    const double volumeFlowMax = leadingNumber(volumeFlowMaxText);
    const double offset =
        leadingNumber(ConvertFlow(QStringLiteral("4"), FlowDirection::ToDisplay, flowUnit, locale));
    bool ok = false;
    const double tolerance = locale.toDouble(toleranceText, &ok);
    if (!ok || !std::isfinite(tolerance))
        return std::nullopt;
    // With l/s, P 5 and V 400: floor(2 x (5 / 100 x 400 + 4)) = floor(48) = 48.
    const double limit = std::floor(2.0 * (tolerance / 100.0 * volumeFlowMax + offset));
    if (!std::isfinite(limit))
        return std::nullopt;
    return QString::number(limit, 'f', 0);
}
