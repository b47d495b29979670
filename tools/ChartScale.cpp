/*
 * Static, stateless helpers for the trend diagram: round tick spacing, mark spacing, clamping of
 * values into 0..maximum with the edge they lie beyond, and trimming of a caller-owned point list
 * that is kept in ascending x.
 */
#include "ChartScale.h"

#include <cmath>
#include <initializer_list>

double ChartScale::tickInterval(double span, int most)
{
    if (!std::isfinite(span) || span <= 0 || most < 1)
        return 0;
    const double rough = span / most;
    // Example: span 130 and most 10 give rough 13 and power 10; 1×10 falls short of 13, so 2×10 =
    // 20 is returned.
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

bool ChartScale::marked(Edge edge, Edge before, qint64 x, int spacing)
{
    if (edge == Inside)
        return false;
    return edge != before || spacing <= 1 || x % spacing == 0;
}

int ChartScale::markSpacing(double points)
{
    if (!std::isfinite(points) || points < 80)
        return 1;
    // 500 points give lround(12.5) = 13.
    return static_cast<int>(std::lround(points / 40));
}

void ChartScale::appendPoint(QList<QPointF> &points, const QPointF &point)
{
    const qsizetype size = points.size();
    if (size >= 2 && points.at(size - 1).y() == point.y() && points.at(size - 2).y() == point.y())
        points.last() = point;
    else
        points.append(point);
}

void ChartScale::dropBefore(QList<QPointF> &points, double oldest)
{
    qsizetype stale = 0;
    // The scan stops at the first point not left of oldest, so this relies on the points being in
    // ascending x.
    while (stale < points.size() && points.at(stale).x() < oldest)
        ++stale;
    if (stale == 0)
        return;
    const QPointF lastStale = points.at(stale - 1);
    points.remove(0, stale);
    // Example: (0,5),(10,5),(20,7) with oldest 4 drops (0,5) and prepends (4,5).
    if (!points.isEmpty() && points.first().x() > oldest && points.first().y() == lastStale.y())
        points.prepend(QPointF(oldest, lastStale.y()));
}
