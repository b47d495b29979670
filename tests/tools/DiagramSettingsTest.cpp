// The trend diagram's settings: limits and colours of the change handlers, the stored interval, and
// how the texts read as numbers.
#include "tools/DiagramSettings.h"

#include <gtest/gtest.h>

// plotsEveryChanged reads the text as milliseconds and holds it to 200..3600, with red for text
// that was out of range or not a number: 5000 becomes 3600 in red, and empty, abc and -300 become
// 200 in red. Halves round to the even number (250.5 to 250, 251.5 to 252). Leading spaces and a
// trailing unit are accepted, as " 800 ms" shows.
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
    // At load there is no upper limit and no mark: values below 100 and empty text become 100, and
    // a value past the int range stops at its maximum.
    EXPECT_EQ(DiagramSettings::intervalAtLoad(QStringLiteral("50")), 100);
    EXPECT_EQ(DiagramSettings::intervalAtLoad(QStringLiteral("")), 100);
    EXPECT_EQ(DiagramSettings::intervalAtLoad(QStringLiteral("150")), 150);
    EXPECT_EQ(DiagramSettings::intervalAtLoad(QStringLiteral("5000")), 5000);
    EXPECT_EQ(DiagramSettings::intervalAtLoad(QStringLiteral("1e12")), std::numeric_limits<int>::max());
}

// The number of points across the X axis is held to 100..1000, with red for any value that was
// clamped or could not be read.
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
    // Y1 takes only a decimal point, so "1,5" stops at the comma and reads 1. Y2 also takes a
    // comma as the decimal sign and stops at a second one. Unreadable text gives 0.
    EXPECT_DOUBLE_EQ(DiagramSettings::y1Maximum(QStringLiteral("220")), 220);
    EXPECT_DOUBLE_EQ(DiagramSettings::y1Maximum(QStringLiteral("1,5")), 1) << "only Y2 takes a comma";
    EXPECT_DOUBLE_EQ(DiagramSettings::y2Maximum(QStringLiteral("1,5")), 1.5);
    EXPECT_DOUBLE_EQ(DiagramSettings::y2Maximum(QStringLiteral("1.1")), 1.1);
    EXPECT_DOUBLE_EQ(DiagramSettings::y2Maximum(QStringLiteral("2,5,1")), 2.5);
    EXPECT_DOUBLE_EQ(DiagramSettings::y2Maximum(QStringLiteral("fast")), 0);
    // Keys and defaults pair by position: plot 500, X 500, Y1 220, Y2 1.1.
    EXPECT_EQ(DiagramSettings::keys(), QStringList({"plot", "X", "Y1", "Y2"}));
    EXPECT_EQ(DiagramSettings::defaults(), QStringList({"500", "500", "220", "1.1"}));
}

TEST(DiagramSettings, AStoredFlowRangeReadsInTheUnitShown)
{
    // A stored Y1 maximum comes with the unit it was stored in and is converted to the unit shown
    // (0 l/s, 1 m³/h, 2 cfm, as flowAxisCaption names them): 1600 m³/h / 3.6 ≈ 444 l/s and ≈ 942
    // cfm, and 220 l/s × 3.6 = 792 m³/h. An empty or unknown unit on either side leaves the text
    // as it is, spaces are trimmed, and unreadable text gives 0.
    const struct
    {
        const char *stored;
        const char *unit;
        qint16 shown;
        const char *text;
    } cases[] = {
        {"1600", "1", 0, "444"},  {"1600", "1", 2, "942"},  {"1600", "1", 1, "1600"},
        {"220", "0", 1, "792"},   {"220", "0", 0, "220"},   {"466", "2", 0, "220"},
        {"1600", "", 0, "1600"},  {"1600", "x", 0, "1600"}, {"1600", "7", 0, "1600"}, // no or an unknown unit
        {"1600", "1", 7, "1600"}, {"abc", "1", 0, "0"},     {" 360 ", "1", 0, "100"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " " + c.unit + " -> " + std::to_string(c.shown));
        EXPECT_EQ(DiagramSettings::y1InUnit(QLatin1String(c.stored), QLatin1String(c.unit), c.shown),
                  QLatin1String(c.text));
    }
}

TEST(DiagramSettings, TheFlowAxisCaptionNamesTheUnit)
{
    // Unit 0 gets the full caption, units 1 and 2 only the unit in brackets, and an unknown unit
    // an empty text.
    EXPECT_EQ(DiagramSettings::flowAxisCaption(0), QStringLiteral("volume flow [l/s]"));
    EXPECT_EQ(DiagramSettings::flowAxisCaption(1), QStringLiteral("[m\u00B3/h]"));
    EXPECT_EQ(DiagramSettings::flowAxisCaption(2), QStringLiteral("[cfm]"));
    EXPECT_EQ(DiagramSettings::flowAxisCaption(9), QString());
}
