/*
 * Checks the table that ties each display field to a page, a data point and the transforms between
 * raw data-point text and field text. The first tests walk every field and every CP, checking that
 * dataPointWrittenBy, fieldOfDataPoint and spec() agree both ways. A selection of rows is then
 * compared column by column. The last tests pass texts through fieldTextFromRaw and
 * rawTextFromField. There, an empty optional means the field takes no part in that direction, and
 * a malformed tolerance text throws ValueError.
 */
#include "model/FieldTable.h"
#include "model/BitFieldSettings.h"
#include "model/FlowUnit.h"
#include "model/ValueError.h"

#include "model/NvCpTable.h"

#include <gtest/gtest.h>

namespace {
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// Short builder for UTF-8 literals in expected texts.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Every field that writes goes to a CP, and a raw change of that CP fills the same field back.
TEST(FieldTable, WritingFieldsRoundTripToTheirCp)
{
    // Counts the writing fields so the test fails if none write, instead of passing on an empty
    // loop.
    int writing = 0;
    for (int field = 0; field < FieldTable::FieldCount; ++field) {
        const int dp = FieldTable::dataPointWrittenBy(field);
        // A negative data point means the field is only displayed.
        if (dp < 0)
            continue;
        ++writing;
        // Each written data point lies in the CP range starting at NvCpTable::FirstCp.
        EXPECT_GE(dp, NvCpTable::FirstCp) << field;
        EXPECT_EQ(FieldTable::fieldOfDataPoint(dp), field) << field;
        // Only "time loop :" writes without being editable (its copy back never runs).
        if (field != 27) {
            EXPECT_NE(FieldTable::spec(field).editable, FieldEditable::No) << field;
        }
    }
    EXPECT_GT(writing, 0);
}

// Each CP shown in a text field is shown by exactly one; the bit-field CPs and "UCPTconfigDO" fill none.
TEST(FieldTable, CpsAndTheirFields)
{
    for (int position = 0; position < NvCpTable::CpCount; ++position) {
        // The loop runs over CP positions; indexOfCp turns a position into the data-point index
        // that fieldOfDataPoint and theNvCpTable use.
        const int dp = NvCpTable::indexOfCp(position);
        const int field = FieldTable::fieldOfDataPoint(dp);
        if (BitFieldSettings::isBitFieldCp(position) || position == 2) {
            EXPECT_EQ(field, -1) << theNvCpTable()[dp].name.toStdString();
        } else {
            EXPECT_GE(field, 0) << theNvCpTable()[dp].name.toStdString();
            // The mapping holds both ways: the field found for the CP names that same data point
            // in its spec.
            EXPECT_EQ(FieldTable::spec(field).dataPoint, dp);
        }
    }
}

TEST(FieldTable, SelectedRows)
{
    // Expected columns for one field. A dataPoint of -1 marks a field fed by no single data point,
    // as in the BitField row and the second LiveStatus row.
    struct Row
    {
        int field;
        int page;
        int dataPoint;
        RawToField in;
        FieldToRaw out;
        FieldEditable editable;
    };
    // In this selection, flow fields use the Flow transform both ways and tolerance fields read
    // FirstPart and write PlusZero. Fields that cannot be edited have FieldToRaw::None, except
    // field 27, which still copies back.
    const Row rows[] = {
        {0, 7, 20, RawToField::Copy, FieldToRaw::Copy, FieldEditable::Yes},
        {6, 7, 24, RawToField::Copy, FieldToRaw::Copy, FieldEditable::Yes},
        {7, 5, 0, RawToField::ModeText, FieldToRaw::None, FieldEditable::No},
        {10, 5, 1, RawToField::Priority, FieldToRaw::None, FieldEditable::No},
        {15, 8, 31, RawToField::FirstPart, FieldToRaw::PlusZero, FieldEditable::Yes},
        {16, 8, 34, RawToField::FirstPart, FieldToRaw::PlusZero, FieldEditable::Yes},
        {19, 9, 36, RawToField::Flow, FieldToRaw::Flow, FieldEditable::WhileAutomaticOff},
        {20, 9, 37, RawToField::Flow, FieldToRaw::Flow, FieldEditable::WhileAutomaticOff},
        {21, 9, -1, RawToField::BitField, FieldToRaw::None, FieldEditable::No},
        {27, 9, 42, RawToField::Copy, FieldToRaw::Copy, FieldEditable::No},
        {34, 6, 52, RawToField::Copy, FieldToRaw::None, FieldEditable::No},
        {35, 0, 11, RawToField::LiveStatus, FieldToRaw::None, FieldEditable::No},
        {39, 0, 2, RawToField::Copy, FieldToRaw::None, FieldEditable::No},
        {41, 1, 47, RawToField::Flow, FieldToRaw::Flow, FieldEditable::Yes},
        {42, 1, 46, RawToField::Flow, FieldToRaw::Flow, FieldEditable::Yes},
        {45, 1, 45, RawToField::Copy, FieldToRaw::Copy, FieldEditable::Yes},
        {47, 2, 51, RawToField::Copy, FieldToRaw::Copy, FieldEditable::Yes},
        {48, 5, -1, RawToField::LiveStatus, FieldToRaw::None, FieldEditable::No},
    };
    for (const Row &r : rows) {
        const FieldSpec &spec = FieldTable::spec(r.field);
        EXPECT_EQ(spec.page, r.page) << r.field;
        EXPECT_EQ(spec.dataPoint, r.dataPoint) << r.field;
        EXPECT_EQ(spec.rawToField, r.in) << r.field;
        EXPECT_EQ(spec.fieldToRaw, r.out) << r.field;
        EXPECT_EQ(spec.editable, r.editable) << r.field;
    }
    EXPECT_EQ(FieldTable::pageCaptions().size(), FieldTable::PageCount);
    // The ASSERT stops the test before at(9) could run past the end of a short list.
    ASSERT_GT(FieldTable::pageCaptions().size(), 9);
    EXPECT_EQ(FieldTable::pageCaptions().at(0), s("Actual alues"));
    EXPECT_EQ(FieldTable::pageCaptions().at(9), s("Control"));
}

TEST(FieldTable, NetworkVariableFields)
{
    EXPECT_EQ(FieldTable::fieldOfDataPoint(0), 7);
    EXPECT_EQ(FieldTable::fieldOfDataPoint(1), 10);
    EXPECT_EQ(FieldTable::fieldOfDataPoint(2), 39);
    // Output variables reach the display through the live status, not a raw change.
    for (int dp = NvCpTable::FirstNvo; dp < NvCpTable::FirstCp; ++dp)
        EXPECT_EQ(FieldTable::fieldOfDataPoint(dp), -1) << dp;
    // Field 7 shows data point 0 but writes nothing. Field numbers -1 and 49 also give -1.
    EXPECT_EQ(FieldTable::dataPointWrittenBy(7), -1);
    EXPECT_EQ(FieldTable::dataPointWrittenBy(-1), -1);
    EXPECT_EQ(FieldTable::dataPointWrittenBy(49), -1);
}

struct TransformCase
{
    int field;
    const char *text;
    // Passed as a raw qint16 so that the unknown code 7 can be tested.
    qint16 unit;
    const char *expected; // nullptr: the field takes no part
};

TEST(FieldTable, RawToFieldTransforms)
{
    // Read direction. FirstPart keeps the text before the first blank, so a leading blank gives an
    // empty text. Flow converts 300 l/s to 1080 m³/h and passes "---" through. The mode field
    // turns the 16-item list into a word, and all clear gives "---". The priority field gives LON
    // for "100.0 1" and DI for "0.0 0" or an empty text. The bit-field field and the fields fed by
    // live status give no value.
    const TransformCase cases[] = {
        {0, "5.23", LitresPerSecond, "5.23"},
        {15, "10 0", LitresPerSecond, "10"},
        {16, "25 3", LitresPerSecond, "25"},
        {15, " 10 0", LitresPerSecond, ""}, // the text before the first blank
        {42, "300", CubicMetresPerHour, "1080"},
        {42, "---", CubicMetresPerHour, "---"},
        {41, "28", 7, ""},
        {19, "28", CubicMetresPerHour, "101"},
        {7, "0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0", LitresPerSecond, "close"},
        {7, "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", LitresPerSecond, "---"},
        {7, "0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0", LitresPerSecond, "open"},
        {10, "100.0 1", LitresPerSecond, "LON"},
        {10, "0.0 0", LitresPerSecond, "DI"},
        {10, "", LitresPerSecond, "DI"},
        {39, "50.0", LitresPerSecond, "50.0"},
        {34, "1.07", LitresPerSecond, "1.07"},
        {11, "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1", LitresPerSecond, nullptr},
        {21, "38", LitresPerSecond, nullptr},
        {48, "x", LitresPerSecond, nullptr},
    };
    for (const TransformCase &c : cases) {
        const auto result = FieldTable::fieldTextFromRaw(c.field, s(c.text), c.unit, kEnglish);
        // nullptr means the transform must decline the field with an empty optional.
        if (c.expected == nullptr) {
            EXPECT_FALSE(result.has_value()) << c.field;
        } else {
            // ASSERT ends this case before an empty optional is dereferenced.
            ASSERT_TRUE(result.has_value()) << c.field;
            EXPECT_EQ(*result, s(c.expected)) << c.field << " " << c.text;
        }
    }
}

TEST(FieldTable, ToleranceWithoutBlankIsAnError)
{
    // A tolerance field needs a blank to split on. A text without one, an empty text, or a bare
    // name throws ValueError.
    EXPECT_THROW(FieldTable::fieldTextFromRaw(15, s("10"), LitresPerSecond, kEnglish), ValueError);
    EXPECT_THROW(FieldTable::fieldTextFromRaw(16, QString(), LitresPerSecond, kEnglish), ValueError);
    EXPECT_THROW(FieldTable::fieldTextFromRaw(15, s("UCPTvTol:"), LitresPerSecond, kEnglish), ValueError);
}

TEST(FieldTable, FieldToRawTransforms)
{
    // Write direction. Tolerance fields append " 0", even to an empty entry. Flow fields convert
    // back to l/s (100 m³/h gives 28, 100 cfm gives 47) and pass unreadable text on unchanged.
    // Copy fields keep the text as typed, including the trailing zero in "0.50". Fields 7, 34, 39
    // and 21 give no value.
    const TransformCase cases[] = {
        {15, "12", LitresPerSecond, "12 0"},    {16, "", LitresPerSecond, " 0"},
        {42, "100", CubicMetresPerHour, "28"},  {42, "100", CubicFeetPerMinute, "47"},
        {42, "abc", CubicMetresPerHour, "abc"}, // reaches the raw field as typed
        {19, "2.5", LitresPerSecond, "2"},      {28, "12", LitresPerSecond, "12"},
        {45, "0.50", LitresPerSecond, "0.50"},  {7, "close", LitresPerSecond, nullptr},
        {34, "1.0", LitresPerSecond, nullptr},  {39, "1", LitresPerSecond, nullptr},
        {21, "1", LitresPerSecond, nullptr},
    };
    for (const TransformCase &c : cases) {
        const auto result = FieldTable::rawTextFromField(c.field, s(c.text), c.unit, kEnglish);
        if (c.expected == nullptr) {
            EXPECT_FALSE(result.has_value()) << c.field;
        } else {
            ASSERT_TRUE(result.has_value()) << c.field;
            EXPECT_EQ(*result, s(c.expected)) << c.field << " " << c.text;
        }
    }
}
} // namespace
