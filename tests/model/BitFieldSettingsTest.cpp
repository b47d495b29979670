#include "model/BitFieldSettings.h"
#include "model/BitList.h"
#include "model/ValueError.h"

#include <gtest/gtest.h>

namespace {
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A 64-item mode change text whose groups 4..8 hold the patterns of the given list indices (-1: all
// clear) and whose groups 1..3 carry marker items that must survive every edit.
QString modeChangeText(const std::array<int, 5> &rows)
{
    QString text = BitList::allClear(64);
    text = BitList::withItem(text, 2, true);
    text = BitList::withItem(text, 11, true);
    text = BitList::withItem(text, 24, true);
    for (int r = 0; r < 5; ++r) {
        if (rows[static_cast<size_t>(r)] >= 0)
            text = BitList::withGroup(text, BitFieldSettings::modeChangeGroup(r),
                                      BitFieldSettings::modeChangePattern(rows[static_cast<size_t>(r)]));
    }
    return text;
}

TEST(DiOptions, RawSelectsTheOptionOfTheHighestSetItem)
{
    struct Case
    {
        const char *raw;
        int previous;
        int expected;
    };
    const Case cases[] = {
        {"0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0", -1, 10}, // sash window contact
        {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1", -1, 0},  // day operation
        {"1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", 3, 15},  // no function
        {"0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0", -1, 5},  // a disabled "n.a." option can be shown
        {"1,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0", -1, 3},  // items 1 and 13: item 13 wins ("close")
        {"0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,1", -1, 0},  // item 16 wins
        {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", 4, 4},   // none set: previous stays
        {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", -1, -1},
        {"", 12, 12},
        {"UCPTconfigDI1:", 2, 2},
        {"0,1", -1, 14}, // a short text: the items it has count
    };
    for (const Case &c : cases)
        EXPECT_EQ(BitFieldSettings::diOptionFromRaw(s(c.raw), c.previous), c.expected) << c.raw;
}

TEST(DiOptions, ChoosingAnOptionWritesTheWholeText)
{
    EXPECT_EQ(BitFieldSettings::diOptionToRaw(0, 15), (RawEdit{0, s("1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0")}));
    EXPECT_EQ(BitFieldSettings::diOptionToRaw(1, 0), (RawEdit{1, s("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1")}));
    EXPECT_EQ(BitFieldSettings::diOptionToRaw(0, 10).text, s("0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0"));
    EXPECT_EQ(BitFieldSettings::diOptionToRaw(1, 12).text, s("0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0"));
    EXPECT_EQ(BitFieldSettings::diOptionValue(5), s("0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0"));
    EXPECT_EQ(BitFieldSettings::diOptionValue(9), s("0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0"));
    // Every option's value reads back as that option.
    for (int j = 0; j < BitFieldSettings::DiOptionCount; ++j)
        EXPECT_EQ(BitFieldSettings::diOptionFromRaw(BitFieldSettings::diOptionValue(j), -1), j);
}

TEST(DiOptions, CaptionsAndEnabledStates)
{
    EXPECT_EQ(BitFieldSettings::diOptionCaption(0), s("day operation"));
    EXPECT_EQ(BitFieldSettings::diOptionCaption(12), s("motion detector - reduced face velocity (0,3 m/s)"));
    EXPECT_EQ(BitFieldSettings::diOptionCaption(15), s("no function"));
    for (int j = 0; j < BitFieldSettings::DiOptionCount; ++j) {
        const bool na = j >= 5 && j <= 9;
        EXPECT_EQ(BitFieldSettings::diOptionEnabled(j), !na) << j;
        EXPECT_EQ(BitFieldSettings::diOptionCaption(j) == s("n.a."), na) << j;
    }
}

TEST(ModeChange, RawSelectsPerRow)
{
    EXPECT_EQ(BitFieldSettings::modeChangeFromRaw(modeChangeText({0, 1, 2, 3, 4})),
              (std::array<int, 5>{0, 1, 2, 3, 4}));
    EXPECT_EQ(BitFieldSettings::modeChangeFromRaw(modeChangeText({4, -1, 3, -1, 0})),
              (std::array<int, 5>{4, -1, 3, -1, 0}));
    // Group 8 all clear: no selection in the "day operation" row.
    EXPECT_EQ(BitFieldSettings::modeChangeFromRaw(modeChangeText({-1, 2, 2, 2, 2}))[0], -1);
    // A group with two items set matches no pattern.
    QString two = modeChangeText({1, 1, 1, 1, 1});
    two = BitList::withItem(two, 64, true);
    EXPECT_EQ(BitFieldSettings::modeChangeFromRaw(two)[0], -1);
    // Short and empty texts select nothing.
    EXPECT_EQ(BitFieldSettings::modeChangeFromRaw(QString()), (std::array<int, 5>{-1, -1, -1, -1, -1}));
    EXPECT_EQ(BitFieldSettings::modeChangeFromRaw(BitList::allClear(60)),
              (std::array<int, 5>{-1, -1, -1, -1, -1}));
}

TEST(ModeChange, ChoosingReplacesOnlyTheRowsWindow)
{
    // Separators as read: a device text with ';' between some items keeps them.
    QString raw = modeChangeText({0, 0, 0, 0, 0});
    ASSERT_GT(raw.size(), 95);
    raw[1] = u';';
    raw[95] = u';'; // the separator right after group 6's window
    raw[79] = u';'; // the separator right before it
    const auto edit = BitFieldSettings::modeChangeToRaw(raw, 2, 3);
    ASSERT_TRUE(edit.has_value());
    EXPECT_EQ(edit->position, 3);
    EXPECT_EQ(edit->text.mid(80, 15), s("0,0,0,0,1,0,0,0"));
    EXPECT_EQ(edit->text.left(80), raw.left(80));
    EXPECT_EQ(edit->text.mid(95), raw.mid(95));
    EXPECT_EQ(BitFieldSettings::modeChangeFromRaw(edit->text), (std::array<int, 5>{0, 0, 3, 0, 0}));

    const std::pair<int, int> windows[] = {{0, 113}, {1, 97}, {2, 81}, {3, 65}, {4, 49}};
    for (const auto &[row, start] : windows) {
        const auto e = BitFieldSettings::modeChangeToRaw(BitList::allClear(64), row, 4);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->text.indexOf(u'1') + 1, start + 6) << row; // "open" is the 4th item of 8
    }
}

TEST(ModeChange, NoSelectionAndShortText)
{
    EXPECT_FALSE(BitFieldSettings::modeChangeToRaw(BitList::allClear(64), 0, -1).has_value());
    EXPECT_THROW(BitFieldSettings::modeChangeToRaw(BitList::allClear(60), 0, 1), ValueError);
    EXPECT_THROW(BitFieldSettings::modeChangeToRaw(s("UCPTmodeChange:"), 4, 1), ValueError);
}

TEST(AlarmAndObserve, ReadAndWriteSingleItems)
{
    EXPECT_EQ(BitFieldSettings::alarmFromRaw(s("1,0,1,1,0,1,1,1")),
              (std::array<bool, 5>{true, false, true, true, false}));
    EXPECT_EQ(BitFieldSettings::alarmFromRaw(s("1,1")),
              (std::array<bool, 5>{true, true, false, false, false}));
    EXPECT_EQ(BitFieldSettings::alarmToRaw(s("0,0,0,0,0,1,1,1"), 4, true),
              (RawEdit{11, s("0,0,0,0,1,1,1,1")}));
    EXPECT_EQ(BitFieldSettings::alarmToRaw(s("1,1,1,1,1"), 0, false), (RawEdit{11, s("0,1,1,1,1")}));
    EXPECT_THROW(BitFieldSettings::alarmToRaw(s("1,1"), 3, true), ValueError);

    // Unchecking "observe velocity" with items 1 and 2 set changes only position 3.
    const QString observe = s("1,1,0,1,0,0,0,0,0,0,0,0,0,0,0,1");
    EXPECT_EQ(BitFieldSettings::observeFromRaw(observe), (std::array<bool, 2>{true, true}));
    EXPECT_EQ(BitFieldSettings::observeToRaw(observe, 1, false),
              (RawEdit{14, s("1,0,0,1,0,0,0,0,0,0,0,0,0,0,0,1")}));
    EXPECT_EQ(BitFieldSettings::observeToRaw(observe, 0, false).text, s("0,1,0,1,0,0,0,0,0,0,0,0,0,0,0,1"));
    EXPECT_THROW(BitFieldSettings::observeToRaw(QString(), 0, true), ValueError);
}

TEST(ControlOptions, LockAndAutomatic)
{
    const QString raw = s("1,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(BitFieldSettings::controlFromRaw(raw), (BitFieldSettings::ControlChecks{true, true}));
    EXPECT_EQ(BitFieldSettings::controlFromRaw(s("0,1,1,0")),
              (BitFieldSettings::ControlChecks{false, false}));

    // Lock writes position 7 only.
    EXPECT_EQ(BitFieldSettings::lockToRaw(s("0,1,1,0,1,1,1,1"), true), (RawEdit{19, s("0,1,1,1,1,1,1,1")}));
    EXPECT_EQ(BitFieldSettings::lockToRaw(raw, false).text, s("1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
    EXPECT_THROW(BitFieldSettings::lockToRaw(s("1,0,0"), true), ValueError);

    // Unchecking automatic with items 1 and 4 set writes all clear: the lock item goes too.
    EXPECT_EQ(BitFieldSettings::automaticToRaw(false), (RawEdit{19, s("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0")}));
    EXPECT_EQ(BitFieldSettings::automaticToRaw(true), (RawEdit{19, s("1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0")}));
    EXPECT_TRUE(BitFieldSettings::limitFieldsEnabled(false));
    EXPECT_FALSE(BitFieldSettings::limitFieldsEnabled(true));
}

TEST(BitFieldSettings, BitFieldPositions)
{
    for (int position = 0; position < 37; ++position) {
        const bool bitField = position == 0 || position == 1 || position == 3 || position == 11 ||
                              position == 14 || position == 19;
        EXPECT_EQ(BitFieldSettings::isBitFieldCp(position), bitField) << position;
    }
}
} // namespace
