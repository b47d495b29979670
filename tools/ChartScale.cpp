#include "ChartScale.h"

#include <cmath>
#include <initializer_list>

double ChartScale::tickInterval(double span, int most)
{
    if (!std::isfinite(span) || span <= 0 || most < 1)
        return 0;
    const double rough = span / most;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double step : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        // A little room for rounding: 100 / 10 is one interval of 10, not of 20.
        if (step * power >= rough * (1 - 1e-9))
            return step * power;
    }
    return 10 * power;
}

ChartScale::Clipped ChartScale::clip(double value, double maximum)
{
    if (value > maximum)
        return {maximum, Above};
    if (value < 0)
        return {0, Below};
    return {value, Inside};
}
