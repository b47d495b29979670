/*
 * Reads the trend diagram's stored and typed setting texts as numbers and applies their limits;
 * every function is static and stateless, and wholeMs rounds and caps interval values for the
 * timer.
 */
#include "DiagramSettings.h"

#include "model/ConvertFlow.h"
#include "model/FlowUnit.h"

#include <cmath>
#include <limits>

namespace {
int wholeMs(double value)
{
    // Halves go to the even neighbour, so 250.5 gives 250 and 251.5 gives 252.
    const double rounded = roundHalfToEven(value);
    // A stored setting may hold any number; the timer takes at most what an int holds.
    if (!(rounded < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}
} // namespace

QStringList DiagramSettings::keys()
{
    return {QStringLiteral("plot"), QStringLiteral("X"), QStringLiteral("Y1"), QStringLiteral("Y2")};
}

QStringList DiagramSettings::defaults()
{
    return {QStringLiteral("500"), QStringLiteral("500"), QStringLiteral("220"), QStringLiteral("1.1")};
}

DiagramSettings::Interval DiagramSettings::plotsEveryChanged(const QString &text)
{
    const double value = leadingNumber(text);
    if (value >= MinInterval && value <= MaxInterval)
        return {wholeMs(value), false};
    // A value out of range gives the nearer limit in red: "150" gives 200 and "5000" gives 3600.
    return {value > MaxInterval ? MaxInterval : MinInterval, true};
}

int DiagramSettings::intervalAtLoad(const QString &text)
{
    const double value = leadingNumber(text);
    // There is no upper limit here: a stored "5000" gives 5000, and "50" gives 100.
    return value >= LoadFloor ? wholeMs(value) : LoadFloor;
}

DiagramSettings::Points DiagramSettings::xChanged(const QString &text)
{
    const double value = leadingNumber(text);
    if (value >= MinPoints && value <= MaxPoints)
        return {value, false};
    return {value > MaxPoints ? MaxPoints : MinPoints, true};
}

double DiagramSettings::y1Maximum(const QString &text)
{
    return leadingNumber(text);
}

double DiagramSettings::y2Maximum(const QString &text)
{
    QString decimal = text;
    const qsizetype comma = decimal.indexOf(QLatin1Char(','));
    // Only the first comma is replaced, so "1,1" reads 1.1.
    if (comma >= 0)
        decimal[comma] = QLatin1Char('.');
    return leadingNumber(decimal);
}

QString DiagramSettings::y1InUnit(const QString &stored, const QString &storedUnit, qint16 flowUnit)
{
    bool known = false;
    const int unit = storedUnit.trimmed().toInt(&known);
    if (!known || unit == flowUnit)
        return stored;
    const double from = unitsPerLitrePerSecond(qint16(unit));
    const double to = unitsPerLitrePerSecond(flowUnit);
    // A factor of 0 or a unit number outside qint16 keeps the stored text.
    if (from == 0.0 || to == 0.0 || unit != qint16(unit))
        return stored;
    // Converts through litres per second as value / from * to, rounded half to even; the result
    // keeps only the number, and a result beyond qint32 keeps the stored text.
    const double converted = roundHalfToEven(leadingNumber(stored) / from * to);
    if (!(std::fabs(converted) < double(std::numeric_limits<qint32>::max())))
        return stored;
    return QString::number(qint64(converted));
}

QString DiagramSettings::flowAxisCaption(qint16 flowUnit)
{
    const QString unit = unitText(flowUnit);
    if (unit.isEmpty())
        return QString();
    const QString inBrackets = QLatin1Char('[') + unit + QLatin1Char(']');
    return flowUnit == LitresPerSecond ? QStringLiteral("volume flow ") + inBrackets : inBrackets;
}
