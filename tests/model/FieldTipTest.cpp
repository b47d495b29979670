// What explains a value to the user: the caption a data point is known by (also in error lines) and the
// tooltip of each field with its data point, unit and allowed range in the unit shown.
#include "model/FieldTip.h"
#include "model/DataPointCaption.h"
#include "model/FieldTable.h"
#include "model/NvCpTable.h"

#include <gtest/gtest.h>

namespace {
TEST(DataPointCaption, EachDataPointHasTheCaptionTheUserKnows)
{
    // The cases include the indices -1 and NvCpTable::Count, outside the table, which give an
    // empty caption rather than failing.
    const struct
    {
        int index;
        const char *caption;
    } cases[] = {
        {0, "LON"},
        {1, "Priority (digital input / LON)"},
        {2, "simultaneity level :"},
        {3, "Mode feedback"},
        {5, "diagnostic functions"},
        {10, "alarmstate :"},
        {11, "actual volume flow :"},
        {16, "digital input (DI1)"},
        {18, ""}, // UCPTconfigDO: no control shows it
        {19, "Mode Change"},
        {31, "control volume flow tolerance :"},
        {36, "limit open :"},
        {46, "volume flow max :"},
        {52, "version :"},
        {-1, ""},
        {NvCpTable::Count, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DataPointCaption::of(c.index), QString::fromUtf8(c.caption)) << c.index;
    // Every other data point must have a caption, so a new table row without one fails here; index
    // 18 is the single allowed blank.
    for (int index = 0; index < NvCpTable::Count; ++index) {
        if (index != 18) {
            EXPECT_FALSE(DataPointCaption::of(index).isEmpty()) << theNvCpTable()[index].name.toStdString();
        }
    }
}

TEST(DataPointCaption, ErrorLinesNameTheCaption)
{
    // addedTo appends the caption in quotes and brackets after the whole line.
    EXPECT_EQ(DataPointCaption::addedTo(QStringLiteral("Nv update error: nvoV_act"), 11),
              QStringLiteral("Nv update error: nvoV_act (\"actual volume flow :\")"));
    // With no caption, addedTo leaves the line as it is.
    EXPECT_EQ(DataPointCaption::addedTo(QStringLiteral("Nv update error: x"), 18),
              QStringLiteral("Nv update error: x"));
    // namedIn puts the data-point name, with its caption in brackets, in front of the message.
    EXPECT_EQ(DataPointCaption::namedIn(QStringLiteral("value out of range"), 46),
              QStringLiteral("UCPTsetVmax (\"volume flow max :\"): value out of range"));
    // With no caption, namedIn still gives the bare data-point name.
    EXPECT_EQ(DataPointCaption::namedIn(QStringLiteral("value out of range"), 18),
              QStringLiteral("UCPTconfigDO: value out of range"));
}

TEST(FieldTip, TheTooltipNamesCaptionDataPointUnitAndRange)
{
    // Each case gives a field, a flow-unit code, an optional device range and the full tooltip,
    // with lines joined by newlines. The range is converted into the unit shown: 2000 l/s × 3.6 =
    // 7200 m³/h, and 2000 × 2.11888 = 4237.76, which becomes 4238 cfm. The third range member sets
    // the decimals, as in 0.00 to 10.00 V.
    const struct
    {
        int field;
        qint16 flowUnit;
        std::optional<ValueRange> deviceRange;
        const char *tip;
    } cases[] = {
        {42, 1, ValueRange{0, 2000, 0},
         "volume flow max :\ndata point: UCPTsetVmax\nunit: m\u00B3/h\nallowed range: from 0 to 7200 "
         "m\u00B3/h"},
        {42, 2, ValueRange{0, 2000, 0},
         "volume flow max :\ndata point: UCPTsetVmax\nunit: cfm\nallowed range: from 0 to 4238 cfm"},
        {42, 0, std::nullopt, "volume flow max :\ndata point: UCPTsetVmax\nunit: l/s"},
        {0, 1, ValueRange{0, 10, 2},
         "U max\ndata point: UCPTvoltMax\nunit: V\nallowed range: from 0.00 to 10.00 V"},
        {15, 0, ValueRange{0, 100, 0},
         "control volume flow tolerance :\ndata point: UCPTvTol\nunit: %\nallowed range: from 0 to 100 %"},
        {16, 1, ValueRange{0, 255, 0},
         "volume flow transmission tolerance :\ndata point: UCPTvOutTol\nunit: l/s\nallowed range: from 0 to "
         "255 l/s"},
        {4, 0, ValueRange{0, 255, 0},
         "max damper position\ndata point: UCPTactuatorMax\nallowed range: from 0 to 255"},
        {7, 0, std::nullopt,
         "LON\ndata point: nviMode\nvalues: day operation, reduced operation, emergency operation, close, "
         "open, ---"},
        {10, 0, ValueRange{0, 100, 1},
         "Priority (digital input / LON)\ndata point: nviMode_prio\nvalues: LON, DI"},
        {21, 2, std::nullopt,
         "limit open : recommend\nworked out from \"volume flow max :\" and \"control volume flow tolerance "
         ":\"\nunit: cfm"},
        {48, 0, std::nullopt,
         "Vmax Key\ndata point: nvoState item 5 (Vmax key)\nvalues: emergency operation, ---"},
    };
    // With no range the range line is left out, and fields with a value list show the values even
    // when a range is given. Field 16 stays in l/s under unit code 1, so not every flow field
    // follows the chosen unit.
    for (const auto &c : cases)
        EXPECT_EQ(FieldTip::text(c.field, c.flowUnit, c.deviceRange), QString::fromUtf8(c.tip)) << c.field;
}

TEST(FieldTip, EveryFieldHasCaptionAndSource)
{
    // Holds for every field with unit code 0 and no range, so a field added to the table without a
    // caption or source fails here.
    for (int field = 0; field < FieldTable::FieldCount; ++field) {
        EXPECT_FALSE(FieldTable::caption(field).isEmpty()) << field;
        EXPECT_FALSE(FieldTip::source(field).isEmpty()) << field;
        EXPECT_TRUE(FieldTip::text(field, 0, std::nullopt).startsWith(FieldTable::caption(field))) << field;
    }
}
} // namespace
