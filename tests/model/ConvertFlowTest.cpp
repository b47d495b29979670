/*
 * Checks the flow conversion between the device value in l/s and the unit shown, using a table of
 * cases run in US English and a few direct calls with other locales. Each case passes a text, a
 * direction and a unit code to ConvertFlow and compares the exact text returned. The table covers
 * ordinary results, rounding, failures that give the input back, and unknown units. The helpers
 * roundHalfToEven and leadingNumber, and the unit captions from unitText, are tested on their own
 * at the end.
 */
#include "model/ConvertFlow.h"
#include "model/FlowUnit.h"

#include <gtest/gtest.h>

namespace {
// C and English read a point as the decimal separator and German reads a comma, which
// ReadsTheRegionalNumberFormat depends on.
const QLocale kC(QLocale::C);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

// One table row. The unit is the plain qint16 the converter takes, so codes outside the known
// units, such as 7 or -1, can be passed in.
struct FlowCase
{
    const char *text;
    FlowDirection direction;
    qint16 unit;
    const char *expected;
};

// Readable case names in test listings: "28 to display in unit 1 gives 101".
void PrintTo(const FlowCase &c, std::ostream *out)
{
    *out << '"' << c.text << "\" to " << (c.direction == FlowDirection::ToDisplay ? "display" : "device")
         << " in unit " << c.unit << " gives \"" << c.expected << '"';
}

// Parameter fixture with no state of its own; each test gets its case from GetParam.
class ConvertFlowCases : public ::testing::TestWithParam<FlowCase>
{
};

TEST_P(ConvertFlowCases, ConvertsInEnglishFormat)
{
    const FlowCase &c = GetParam();
    // Only the English locale is used here, so every decimal in the table is written with a point.
    EXPECT_EQ(ConvertFlow(QString::fromUtf8(c.text), c.direction, c.unit, kEnglish),
              QString::fromUtf8(c.expected));
}

// Groups of cases: plain conversions, ties-to-even rounding, blanks and group separators, 32-bit
// limits, texts that fail and come back unchanged, and unit codes with no conversion. For the last
// 32-bit case, 1000000000 l/s × 3.6 = 3.6e9 is beyond the 32-bit range, so the input comes back as
// typed.
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertFlowCases,
    ::testing::Values(
        // m³/h: 28 x 3.6 = 100.8; 100 / 3.6 = 27.78
        FlowCase{"28", FlowDirection::ToDisplay, CubicMetresPerHour, "101"},
        FlowCase{"100", FlowDirection::ToDevice, CubicMetresPerHour, "28"},
        // cfm: 100 x 2.11888 = 211.888; 100 / 2.11888 = 47.19
        FlowCase{"100", FlowDirection::ToDisplay, CubicFeetPerMinute, "212"},
        FlowCase{"100", FlowDirection::ToDevice, CubicFeetPerMinute, "47"},
        // the factor is exact to the last digit shown: 1000 x 2.11888 = 2118.88
        FlowCase{"1000", FlowDirection::ToDisplay, CubicFeetPerMinute, "2119"},
        // l/s: read and rounded, ties to even, in both directions
        FlowCase{"2.5", FlowDirection::ToDisplay, LitresPerSecond, "2"},
        FlowCase{"3.5", FlowDirection::ToDisplay, LitresPerSecond, "4"},
        FlowCase{"2.5", FlowDirection::ToDevice, LitresPerSecond, "2"},
        FlowCase{"-2.5", FlowDirection::ToDisplay, LitresPerSecond, "-2"},
        FlowCase{"-3.5", FlowDirection::ToDisplay, LitresPerSecond, "-4"},
        FlowCase{"2.5000001", FlowDirection::ToDisplay, LitresPerSecond, "3"},
        FlowCase{"350", FlowDirection::ToDisplay, LitresPerSecond, "350"},
        FlowCase{"0", FlowDirection::ToDisplay, CubicMetresPerHour, "0"},
        // 4 l/s is the recommended-limit offset: 14.4 m³/h, 8.48 cfm
        FlowCase{"4", FlowDirection::ToDisplay, CubicMetresPerHour, "14"},
        FlowCase{"4", FlowDirection::ToDisplay, CubicFeetPerMinute, "8"},
        // blanks around the number are read like the regional reader does
        FlowCase{" 28 ", FlowDirection::ToDisplay, CubicMetresPerHour, "101"},
        // large results are written without group separators
        FlowCase{"1000000", FlowDirection::ToDisplay, CubicMetresPerHour, "3600000"},
        // 32-bit edges: the largest value stays, one more comes back unchanged
        FlowCase{"2147483647", FlowDirection::ToDisplay, LitresPerSecond, "2147483647"},
        FlowCase{"-2147483648", FlowDirection::ToDisplay, LitresPerSecond, "-2147483648"},
        FlowCase{"2147483648", FlowDirection::ToDisplay, LitresPerSecond, "2147483648"},
        FlowCase{"1000000000", FlowDirection::ToDisplay, CubicMetresPerHour, "1000000000"},
        // failures return the input
        FlowCase{"---", FlowDirection::ToDisplay, CubicMetresPerHour, "---"},
        FlowCase{"abc", FlowDirection::ToDevice, CubicFeetPerMinute, "abc"},
        FlowCase{"", FlowDirection::ToDevice, LitresPerSecond, ""},
        FlowCase{"12 0", FlowDirection::ToDisplay, LitresPerSecond, "12 0"},
        FlowCase{"inf", FlowDirection::ToDisplay, LitresPerSecond, "inf"},
        FlowCase{"nan", FlowDirection::ToDisplay, LitresPerSecond, "nan"},
        FlowCase{"1e300", FlowDirection::ToDisplay, CubicMetresPerHour, "1e300"},
        // any other unit gives the empty text, whatever the input
        FlowCase{"28", FlowDirection::ToDisplay, 7, ""}, FlowCase{"28", FlowDirection::ToDevice, 7, ""},
        FlowCase{"---", FlowDirection::ToDisplay, -1, ""}, FlowCase{"4", FlowDirection::ToDisplay, 3, ""}));

// The same converter with the locale changed. In German "2,5" reads as 2.5 l/s, and that tie
// rounds to 2.
TEST(ConvertFlow, ReadsTheRegionalNumberFormat)
{
    EXPECT_EQ(ConvertFlow(QStringLiteral("2,5"), FlowDirection::ToDisplay, LitresPerSecond, kGerman),
              QStringLiteral("2"));
    // 27,5 l/s × 3.6 = 99 m³/h.
    EXPECT_EQ(ConvertFlow(QStringLiteral("27,5"), FlowDirection::ToDisplay, CubicMetresPerHour, kGerman),
              QStringLiteral("99"));
    // Results carry no group separator in any locale.
    EXPECT_EQ(ConvertFlow(QStringLiteral("1000"), FlowDirection::ToDisplay, CubicMetresPerHour, kGerman),
              QStringLiteral("3600"));
    // In English, "2,5" is not a decimal number.
    EXPECT_NE(ConvertFlow(QStringLiteral("2,5"), FlowDirection::ToDisplay, LitresPerSecond, kEnglish),
              QStringLiteral("2"));
    // The C locale reads the point like English does.
    EXPECT_EQ(ConvertFlow(QStringLiteral("2.5"), FlowDirection::ToDisplay, LitresPerSecond, kC),
              QStringLiteral("2"));
}

TEST(ConvertFlow, RoundHalfToEven)
{
    // Ties go to the even neighbour on both signs (0.5→0, 1.5→2, -1.5→-2). Values just off the
    // half, such as 2.4999 and 2.5001, round to the nearer integer. -0.5 gives -0.0, which
    // compares equal to 0.
    const std::pair<double, double> cases[] = {{0.5, 0},    {1.5, 2},      {2.5, 2},
                                               {-0.5, 0},   {-1.5, -2},    {2.4999, 2},
                                               {2.5001, 3}, {-2.5001, -3}, {100.8, 101}};
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(roundHalfToEven(value), expected) << value;
}

TEST(ConvertFlow, LeadingNumberReadsWithPoint)
{
    // leadingNumber takes no locale. It reads the longest numeric prefix with a point as the
    // decimal separator and gives 0 when there is none. "1e" stops before the bare exponent at 1,
    // "2,5" stops at the comma with 2, and "1.2.3" stops at the second point with 1.2.
    const std::pair<const char *, double> cases[] = {
        {"300", 300}, {"1080", 1080}, {"12.5", 12.5}, {" 7", 7},     {"42abc", 42}, {"-3.5x", -3.5},
        {"---", 0},   {"", 0},        {"abc", 0},     {".5", 0.5},   {"1e2", 100},  {"1e", 1},
        {"2,5", 2},   {"+4", 4},      {"-", 0},       {"1.2.3", 1.2}};
    for (const auto &[text, expected] : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(QString::fromUtf8(text)), expected) << text;
}

TEST(FlowUnit, UnitTexts)
{
    EXPECT_EQ(unitText(LitresPerSecond), QStringLiteral("l/s"));
    // Built with QString::fromUtf8 because the caption holds a non-ASCII character.
    EXPECT_EQ(unitText(CubicMetresPerHour), QString::fromUtf8("m\xC2\xB3/h"));
    EXPECT_EQ(unitText(CubicFeetPerMinute), QStringLiteral("cfm"));
    // Codes outside the three known units give an empty text.
    EXPECT_EQ(unitText(7), QString());
    EXPECT_EQ(unitText(-1), QString());
}
} // namespace
