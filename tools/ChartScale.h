#pragma once

#include <QList>
#include <QPointF>
#include <QtGlobal>

// How the trend diagram lays a value range out: ticks at round values, and where a value outside the
// range an axis shows is drawn.
class ChartScale
{
public:
    ChartScale() = delete;

    // The distance of ticks at round values (1, 2, 2.5 or 5 times a power of ten) that puts at most
    // `most` intervals into a span, as few as that allows; 0 for a span that is not a positive number.
    static double tickInterval(double span, int most = 10);

    // Which edge of the range 0..maximum a value lies beyond.
    enum Edge { Inside, Above, Below };
    struct Clipped
    {
        double shown = 0; // the value, or the edge it lies beyond
        Edge edge = Inside;
        bool operator==(const Clipped &) const = default;
    };
    // A value outside 0..maximum is drawn at the edge it lies beyond, and marked there.
    static Clipped clip(double value, double maximum);

    // Whether the point at position x of a plot gets a mark: a point beyond the range does where the
    // curve leaves the range (the plot's point before lies elsewhere) and then at every spacing-th
    // position, so a curve that stays beyond the range shows a row of marks, not one per point.
    static bool marked(Edge edge, Edge before, qint64 x, int spacing);
    // The spacing of marks along a time axis of that many points: about 40 marks across it.
    static int markSpacing(double points);

    // The points a plot is drawn through, with as few points as draw the same line: a point that
    // continues a level stretch (the two before it at the same height) moves the stretch's end instead
    // of adding a point. A chart lays out every point of a series again at each change, and setpoints
    // stay level for long.
    static void appendPoint(QList<QPointF> &points, const QPointF &point);
    // Drops the points left of x = oldest; a level stretch that reaches past it keeps a point at oldest,
    // so the line still starts at the axis's left end.
    static void dropBefore(QList<QPointF> &points, double oldest);
};
