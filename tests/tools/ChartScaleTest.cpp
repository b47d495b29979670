// How the trend diagram lays out a range: round tick intervals, and values beyond the range at its edge.
#include "tools/ChartScale.h"

#include <gtest/gtest.h>
#include <limits>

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
    for (double bad :
         {0.0, -5.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(ChartScale::tickInterval(bad), 0) << bad;
}

TEST(ChartScale, ValuesBeyondTheRangeAreDrawnAtTheEdgeTheyPass)
{
    using C = ChartScale::Clipped;
    EXPECT_EQ(ChartScale::clip(150, 220), (C{150, ChartScale::Inside}));
    EXPECT_EQ(ChartScale::clip(220, 220), (C{220, ChartScale::Inside}));
    EXPECT_EQ(ChartScale::clip(1116, 220), (C{220, ChartScale::Above}));
    EXPECT_EQ(ChartScale::clip(-3, 220), (C{0, ChartScale::Below}));
    EXPECT_EQ(ChartScale::clip(0, 1.1), (C{0, ChartScale::Inside}));
}
