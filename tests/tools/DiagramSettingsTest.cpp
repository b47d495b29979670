// The trend diagram's settings: limits and colours of the change handlers, the stored interval, and
// how the texts read as numbers.
#include "tools/DiagramSettings.h"

#include <gtest/gtest.h>

TEST(DiagramSettings, PlotsEveryKeepsWithinItsLimitsAndMarksOtherNumbers)
{
    const struct
    {
        const char *text;
        int ms;
        bool red;
    } cases[] = {
        {"50", 200, true},     {"5000", 3600, true}, {"1000", 1000, false},   {"200", 200, false},
        {"3600", 3600, false}, {"3601", 3600, true}, {"250.5", 250, false},   {"251.5", 252, false},
        {"", 200, true},       {"abc", 200, true},   {" 800 ms", 800, false}, {"-300", 200, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DiagramSettings::plotsEveryChanged(QString::fromLatin1(c.text)),
                  (DiagramSettings::Interval{c.ms, c.red}));
    }
}

TEST(DiagramSettings, StoredIntervalIsTakenAsItStandsDownTo100)
{
    EXPECT_EQ(DiagramSettings::intervalAtLoad(QStringLiteral("50")), 100);
    EXPECT_EQ(DiagramSettings::intervalAtLoad(QStringLiteral("")), 100);
    EXPECT_EQ(DiagramSettings::intervalAtLoad(QStringLiteral("150")), 150);
    EXPECT_EQ(DiagramSettings::intervalAtLoad(QStringLiteral("5000")), 5000);
    EXPECT_EQ(DiagramSettings::intervalAtLoad(QStringLiteral("1e12")), std::numeric_limits<int>::max());
}

TEST(DiagramSettings, PointsAcrossTheTimeAxis)
{
    const struct
    {
        const char *text;
        double points;
        bool red;
    } cases[] = {{"500", 500, false}, {"100", 100, false},  {"1000", 1000, false},
                 {"99", 100, true},   {"1001", 1000, true}, {"x", 100, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DiagramSettings::xChanged(QString::fromLatin1(c.text)),
                  (DiagramSettings::Points{c.points, c.red}));
    }
}

TEST(DiagramSettings, VerticalRangesReadWithADecimalPointAndY2AlsoWithAComma)
{
    EXPECT_DOUBLE_EQ(DiagramSettings::y1Maximum(QStringLiteral("220")), 220);
    EXPECT_DOUBLE_EQ(DiagramSettings::y1Maximum(QStringLiteral("1,5")), 1) << "only Y2 takes a comma";
    EXPECT_DOUBLE_EQ(DiagramSettings::y2Maximum(QStringLiteral("1,5")), 1.5);
    EXPECT_DOUBLE_EQ(DiagramSettings::y2Maximum(QStringLiteral("1.1")), 1.1);
    EXPECT_DOUBLE_EQ(DiagramSettings::y2Maximum(QStringLiteral("2,5,1")), 2.5);
    EXPECT_DOUBLE_EQ(DiagramSettings::y2Maximum(QStringLiteral("fast")), 0);
    EXPECT_EQ(DiagramSettings::keys(), QStringList({"plot", "X", "Y1", "Y2"}));
    EXPECT_EQ(DiagramSettings::defaults(), QStringList({"500", "500", "220", "1.1"}));
}
