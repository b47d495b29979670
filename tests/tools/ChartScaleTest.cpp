// How the trend diagram lays out a range: round tick intervals, and values beyond the range at its edge.
#include "tools/ChartScale.h"

#include <gtest/gtest.h>
#include <limits>

// Each span must give a round interval that splits it into at most ten steps; span 220 gives 25,
// and 220 / 25 = 8.8. The small tolerance allows for floating-point division, as in 0.003 /
// 0.0005.
TEST(ChartScale, TicksFallOnRoundValuesWithAtMostTenIntervals)
{
    const struct
    {
        double span;
        double interval;
    } cases[] = {
        {220, 25}, {1.1, 0.2}, {500, 50}, {1000, 100}, {100, 10}, {300, 50},   {1600, 200}, {0.75, 0.1},
        {7, 1},    {15, 2},    {19, 2},   {21, 2.5},   {51, 10},  {3600, 500}, {1e6, 1e5},  {0.003, 0.0005},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.span);
        const double interval = ChartScale::tickInterval(c.span);
        EXPECT_DOUBLE_EQ(interval, c.interval);
        EXPECT_LE(c.span / interval, 10 + 1e-9);
    }
    // Zero, negative, infinite and NaN spans all give interval 0 rather than a step.
    for (double bad :
         {0.0, -5.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(ChartScale::tickInterval(bad), 0) << bad;
}

TEST(ChartScale, ValuesBeyondTheRangeAreDrawnAtTheEdgeTheyPass)
{
    using C = ChartScale::Clipped;
    // clip holds a value between 0 and the range's maximum, the maximum itself counting as inside,
    // and reports the edge a value passed.
    EXPECT_EQ(ChartScale::clip(150, 220), (C{150, ChartScale::Inside}));
    EXPECT_EQ(ChartScale::clip(220, 220), (C{220, ChartScale::Inside}));
    EXPECT_EQ(ChartScale::clip(1116, 220), (C{220, ChartScale::Above}));
    EXPECT_EQ(ChartScale::clip(-3, 220), (C{0, ChartScale::Below}));
    EXPECT_EQ(ChartScale::clip(0, 1.1), (C{0, ChartScale::Inside}));
}

TEST(ChartScale, ACurveBeyondTheRangeIsMarkedWhereItLeavesItAndThenEveryFewPoints)
{
    using E = ChartScale::Edge;
    // The first edge is the current point's and the second the previous one's: leaving the range
    // or jumping from edge to edge marks, coming back inside does not. Staying beyond the range
    // marks only some points, as the cases show: with spacing 25, point 50 is marked and 13 is
    // not, and spacing 1 marks each one.
    EXPECT_FALSE(ChartScale::marked(E::Inside, E::Above, 10, 25));
    EXPECT_TRUE(ChartScale::marked(E::Above, E::Inside, 13, 25)) << "where it leaves the range";
    EXPECT_TRUE(ChartScale::marked(E::Below, E::Above, 13, 25)) << "from one edge to the other";
    EXPECT_FALSE(ChartScale::marked(E::Above, E::Above, 13, 25));
    EXPECT_TRUE(ChartScale::marked(E::Above, E::Above, 50, 25));
    EXPECT_TRUE(ChartScale::marked(E::Above, E::Above, 13, 1));
    // The spacing grows with the number of points: 1000 gives 25, 500 gives 13, and 50 gives 1.
    EXPECT_EQ(ChartScale::markSpacing(1000), 25);
    EXPECT_EQ(ChartScale::markSpacing(500), 13);
    EXPECT_EQ(ChartScale::markSpacing(100), 3);
    EXPECT_EQ(ChartScale::markSpacing(50), 1);
}

TEST(ChartScale, ALevelStretchIsDrawnThroughItsEnds)
{
    // appendPoint keeps a run of equal y values only as its first and last point, so (1, 1), (4,
    // 2) and (5, 2) drop out.
    QList<QPointF> points;
    for (const QPointF &point : {QPointF(0, 1), QPointF(1, 1), QPointF(2, 1), QPointF(3, 2), QPointF(4, 2),
                                 QPointF(5, 2), QPointF(6, 2), QPointF(7, 1)})
        ChartScale::appendPoint(points, point);
    EXPECT_EQ(points, QList<QPointF>({{0, 1}, {2, 1}, {3, 2}, {6, 2}, {7, 1}}));

    QList<QPointF> scrolled = points;
    // A level stretch that crosses the cut gets a new first point at the cut, as (4, 2) shows; a
    // cut past the last point empties the list.
    ChartScale::dropBefore(scrolled, 4);
    EXPECT_EQ(scrolled, QList<QPointF>({{4, 2}, {6, 2}, {7, 1}})) << "the stretch starts at the left end";
    scrolled = points;
    ChartScale::dropBefore(scrolled, 3);
    EXPECT_EQ(scrolled, QList<QPointF>({{3, 2}, {6, 2}, {7, 1}}));
    scrolled = points;
    ChartScale::dropBefore(scrolled, 8);
    EXPECT_TRUE(scrolled.isEmpty());
}
