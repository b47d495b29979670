// The lens window's quantities and where each read-out takes its text from.
#include "tools/LensSources.h"

#include <gtest/gtest.h>

// Checks a sample of the 23 entries; two entries can share a source code, as entries 8 and 22 both
// read code 40.
TEST(LensSources, TwentyThreeEntriesWithTheirSourceCodes)
{
    const QList<LensEntry> &entries = LensSources::entries();
    ASSERT_EQ(entries.size(), 23);
    const struct
    {
        int index;
        const char *text;
        int code;
    } spots[] = {{0, "actual face velocity", 37},
                 {1, "actual volume flow", 35},
                 {9, "state auto zero", 202},
                 {13, "state MDT fault", 205},
                 {16, "state velocity sensor fault", 206},
                 {8, "simultaneity volume flow setpoint", 40},
                 {22, "volume flow simultaneity setpoint", 40}};
    for (const auto &spot : spots) {
        EXPECT_EQ(entries.at(spot.index).text, QLatin1String(spot.text));
        EXPECT_EQ(entries.at(spot.index).code, spot.code);
    }
    // The first selection is entries 0, 1 and 22.
    EXPECT_EQ(LensSources::InitialSelection, (std::array<int, 3>{0, 1, 22}));
}

TEST(LensSources, TextOfEachKindOfSource)
{
    // Each lambda returns text naming the index it was given, so the result shows which field or
    // label a code reads.
    const auto field = [](int index) { return QStringLiteral("field %1").arg(index); };
    const auto label = [](int index) { return QStringLiteral("label %1").arg(index); };
    // Items 9..12: auto zero, MDT, velocity sensor, reference switch faults; only MDT is set.
    const QString state = QStringLiteral("0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0");
    // In these cases, codes below 200 read the field of the same number. 200 and 203 read the
    // label of code minus 200, and 204, 205 and 207 read ok or fault from the state flags. Codes
    // without a source, such as 34, 208 and 0, give nullopt.
    const struct
    {
        int code;
        std::optional<QString> text;
    } cases[] = {
        {37, QStringLiteral("field 37")},
        {7, QStringLiteral("field 7")},
        {30, QStringLiteral("field 30")},
        {200, QStringLiteral("label 0")},
        {203, QStringLiteral("label 3")},
        {204, QStringLiteral("ok")},
        {205, QStringLiteral("fault")},
        {207, QStringLiteral("ok")},
        {34, std::nullopt},
        {208, std::nullopt},
        {0, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LensSources::text(c.code, field, label, state), c.text) << c.code;
    EXPECT_EQ(LensSources::text(205, field, label, QStringLiteral("nvoState:")), QStringLiteral("ok"))
        << "before the first value";
}
