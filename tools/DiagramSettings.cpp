#include "DiagramSettings.h"

#include "model/ConvertFlow.h"

#include <cmath>
#include <limits>

namespace {
int wholeMs(double value)
{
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
    return {value > MaxInterval ? MaxInterval : MinInterval, true};
}

int DiagramSettings::intervalAtLoad(const QString &text)
{
    const double value = leadingNumber(text);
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
    if (comma >= 0)
        decimal[comma] = QLatin1Char('.');
    return leadingNumber(decimal);
}
