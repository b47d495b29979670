// The sampling of the trend diagram: the reading order, the tick that ends at the first text that
// does not read, regional numbers, the ticks kept and their CSV form.
#include "tools/TrendLog.h"

#include <gtest/gtest.h>

namespace {
// The 250 ms fraction shows up in the CSV times as ".250".
const QDateTime kTime(QDate(2024, 3, 5), QTime(9, 30, 0, 250));
}

TEST(TrendLog, ATickEndsAtTheFirstTextThatDoesNotRead)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case
    {
        const char *what;
        std::array<QString, 4> texts; // plots 1..4
        std::array<std::optional<double>, 4> values;
    };
    // The cases show the reading order 1, 2, 4, 3, with each value left empty from the first
    // unreadable text on. "---" in plot 4 empties plots 4 and 3, while an empty plot 3 still
    // leaves 4 as 300. An unread plot 1 empties all four, as the empty array {} shows.
    const Case cases[] = {
        {"all read", {"310", "0.512", "0.500", "300"}, {310, 0.512, 0.5, 300}},
        {"actual volume flow not read yet", {"---", "0.512", "0.500", "300"}, {}},
        {"plot 4 is read before plot 3",
         {"310", "0.512", "0.500", "---"},
         {310, 0.512, std::nullopt, std::nullopt}},
        {"plot 3 ends the tick last", {"310", "0.512", "", "300"}, {310, 0.512, std::nullopt, 300}},
        {"plot 2", {"310", "n/a", "0.500", "300"}, {310, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TrendTick tick = TrendLog::sample(kTime, c.texts, english);
        EXPECT_EQ(tick.values, c.values);
        EXPECT_EQ(tick.time, kTime);
    }
}

TEST(TrendLog, DisplayTextsReadInTheRegionalFormatAndInTheDevicesForm)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    // Under German rules "0,512" reads with a decimal comma. A dot is still read as a decimal
    // point, never as a group separator: "0.512" and "1.234" are not 512 and 1234.
    EXPECT_EQ(TrendLog::readDisplayNumber(QStringLiteral("0,512"), german), 0.512);
    EXPECT_EQ(TrendLog::readDisplayNumber(QStringLiteral("0.512"), german), 0.512) << "not 512";
    EXPECT_EQ(TrendLog::readDisplayNumber(QStringLiteral("1.234"), german), 1.234);
    EXPECT_EQ(TrendLog::readDisplayNumber(QStringLiteral("350"), german), 350);
    EXPECT_EQ(TrendLog::readDisplayNumber(QStringLiteral("---"), german), std::nullopt);
    // "inf" gives no value, even under the C locale.
    EXPECT_EQ(TrendLog::readDisplayNumber(QStringLiteral("inf"), QLocale::c()), std::nullopt);
}

TEST(TrendLog, KeepsTheLastTicksThatGaveValues)
{
    TrendLog log;
    // A tick whose values are all empty is dropped.
    log.append(TrendTick{kTime, {}});
    EXPECT_TRUE(log.ticks().isEmpty()) << "a tick without values is not kept";
    // Appending Capacity + 5 ticks drops the five oldest, so the first tick kept is tick 5 with
    // values[0] == 5.0.
    for (int tick = 0; tick < TrendLog::Capacity + 5; ++tick)
        log.append(TrendTick{kTime.addMSecs(200 * tick), {double(tick), 0.5, 0.5, 300}});
    ASSERT_EQ(log.ticks().size(), TrendLog::Capacity);
    EXPECT_EQ(log.ticks().first().values[0], 5.0);
    EXPECT_GE(TrendLog::Capacity, 1000);
    log.clear();
    EXPECT_TRUE(log.ticks().isEmpty());
}

TEST(TrendLog, CsvHasTheUnitsShownAndEmptyCellsForMissingValues)
{
    const QList<TrendTick> ticks{
        TrendTick{kTime, {1116, 0.512, 0.5, 1080}},
        TrendTick{kTime.addMSecs(500), {1120, 0.51, std::nullopt, std::nullopt}},
    };
    // Unit choice 1 labels the volume flows in m³/h. The second tick is 09:30:00.250 + 500 ms =
    // .750, and its two missing values become empty cells at the end of the row.
    EXPECT_EQ(TrendLog::csv(ticks, 1),
              QStringLiteral(
                  "time,actual volume flow [m³/h],actual face velocity [m/s],face velocity setpoint [m/s],"
                  "simultaneity volume flow setpoint [m³/h]\n"
                  "2024-03-05 09:30:00.250,1116,0.512,0.5,1080\n"
                  "2024-03-05 09:30:00.750,1120,0.51,,\n"));
    // Unit choice 0 gives l/s. The header is written even with no ticks.
    EXPECT_TRUE(TrendLog::csv({}, 0).startsWith(QStringLiteral("time,actual volume flow [l/s],")));
}

TEST(TrendLog, ReportsNameTheHoodAndTheTimeTheySpan)
{
    // The save time is 09:30:00.250 + 120 s, shown to the second as 09:32:00.
    const QDateTime saved = kTime.addSecs(120);
    const struct
    {
        const char *what;
        QList<TrendTick> ticks;
        const char *title;
    } cases[] = {
        {"no samples", {}, "Trend of Lab2/Floor3/Hood7, no samples, saved 2024-03-05 09:32:00"},
        {"one day",
         {TrendTick{kTime, {1116, 0.512, 0.5, 1080}}, TrendTick{kTime.addSecs(100), {1120, 0.51, 0.5, 1080}}},
         "Trend of Lab2/Floor3/Hood7, 2024-03-05 09:30:00 to 09:31:40, saved 2024-03-05 09:32:00"},
        {"past midnight",
         {TrendTick{kTime.addSecs(-34 * 3600), {1116, 0.512, 0.5, 1080}},
          TrendTick{kTime, {1120, 0.51, 0.5, 1080}}},
         "Trend of Lab2/Floor3/Hood7, 2024-03-03 23:30:00 to 2024-03-05 09:30:00, saved 2024-03-05 09:32:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString title = TrendLog::title(QStringLiteral("Lab2/Floor3/Hood7"), c.ticks, saved);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        // In the CSV, the first line, quoted (it holds commas), before the header.
        const QStringList lines = TrendLog::csv(c.ticks, 0, title).split(QLatin1Char('\n'));
        EXPECT_EQ(lines.value(0), QLatin1Char('"') + title + QLatin1Char('"'));
        EXPECT_TRUE(lines.value(1).startsWith(QStringLiteral("time,")));
    }
}
