#include "model/RecommendLimits.h"
#include "model/FlowUnit.h"

#include <gtest/gtest.h>

namespace {
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

struct Case
{
    const char *vmax;
    const char *tolerance;
    qint16 unit;
    const char *expected; // nullptr: no result, the fields keep their text
};

TEST(RecommendLimits, Table)
{
    const Case cases[] = {
        {"300", "5", LitresPerSecond, "38"},      // 2 x (15 + 4)
        {"1080", "5", CubicMetresPerHour, "136"}, // 2 x (54 + 14)
        {"636", "5", CubicFeetPerMinute, "79"},   // 2 x (31.8 + 8) = 79.6
        {"300", "0", LitresPerSecond, "8"},       // only the offset
        {"---", "5", LitresPerSecond, "8"},       // V reads as 0
        {"300 l/s", "5", LitresPerSecond, "38"},  // V is the leading number
        {"300", "2.5", LitresPerSecond, "23"},    // 2 x (7.5 + 4)
        {"300", "5", 7, "30"},                    // no offset for another unit
        {"300", "---", LitresPerSecond, nullptr}, // P not a number
        {"300", "", LitresPerSecond, nullptr},
        {"300", "abc", LitresPerSecond, nullptr},
        {"-10", "5", LitresPerSecond, "7"},          // 2 x (-0.5 + 4)
        {"-100.25", "100", LitresPerSecond, "-193"}, // -192.5: floor, not truncation
        {"-4", "0", LitresPerSecond, "8"},
    };
    for (const Case &c : cases) {
        const auto result = RecommendLimits(s(c.vmax), s(c.tolerance), c.unit, kEnglish);
        if (c.expected == nullptr) {
            EXPECT_FALSE(result.has_value()) << c.vmax << " " << c.tolerance;
        } else {
            ASSERT_TRUE(result.has_value()) << c.vmax << " " << c.tolerance;
            EXPECT_EQ(*result, s(c.expected)) << c.vmax << " " << c.tolerance;
        }
    }
}

TEST(RecommendLimits, ToleranceInRegionalFormatVmaxWithPoint)
{
    // P is read in the regional format, V always with ".".
    EXPECT_EQ(RecommendLimits(s("300"), s("2,5"), LitresPerSecond, kGerman), s("23"));
    EXPECT_EQ(RecommendLimits(s("300.9"), s("0"), LitresPerSecond, kGerman), s("8"));
    EXPECT_EQ(RecommendLimits(s("300.5"), s("100"), LitresPerSecond, kGerman), s("609"));
    EXPECT_EQ(RecommendLimits(s("300,5"), s("100"), LitresPerSecond, kGerman), s("608"));
}

} // namespace
