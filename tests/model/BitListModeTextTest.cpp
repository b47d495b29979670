/*
 * Tests bit lists in the text form a device sends, where item k is the character at 2k-1 (1-based)
 * and any non-digit separates items, and the mode and priority texts read from them. Reads treat
 * an item beyond the text, or a text that is not a bit list, as clear, while writes throw
 * ValueError when the item or group does not fit. Groups are windows of eight items, sixteen
 * characters apart.
 */
#include "model/BitList.h"
#include "model/ModeText.h"
#include "model/ValueError.h"

#include <gtest/gtest.h>

namespace {
QString s(const char *text)
{
    return QString::fromLatin1(text);
}

TEST(BitList, ItemIsTheCharacterAtTwoKMinusOne)
{
    const QString state = s("1,0,0,0,1,0,0,0,1,0,0,0,0,0,0,0");
    // Item 17 lies beyond the 16-item text and reads clear rather than throwing.
    const std::pair<int, bool> cases[] = {{1, true}, {2, false},  {5, true},
                                          {9, true}, {16, false}, {17, false}};
    for (const auto &[item, set] : cases)
        EXPECT_EQ(BitList::isSet(state, item), set) << item;
}

TEST(BitList, TextsWithoutThatItemHaveItClear)
{
    // empty, too short, not a bit list, the raw field's initial text
    for (const char *text : {"", "1", "1,0", "---", "nvoState:", "0.0 0"})
        for (int item = 2; item <= 16; ++item)
            EXPECT_FALSE(BitList::isSet(s(text), item)) << text << " item " << item;
    // Items 0 and -1 have no position and read clear.
    EXPECT_FALSE(BitList::isSet(s("1,1"), 0));
    EXPECT_FALSE(BitList::isSet(s("1,1"), -1));
}

TEST(BitList, OnlyBitListsHaveSetItems)
{
    // Single 0/1 digits must alternate with a separator. "0," passes with a trailing separator,
    // "1111" fails for lack of separators, and " 1,0" fails on its leading blank.
    const std::pair<const char *, bool> cases[] = {
        {"1,0,1", true},  {"1", true},        {"0,", true},
        {"1;0;1", true}, // any non-digit separator
        {"", false},      {"1111", false},    {"1,2,1", false},
        {"1,0,x", false}, {"100.0 1", false}, {"UCPTconfigDI1:", false},
        {"---", false},   {" 1,0", false}};
    for (const auto &[text, bitList] : cases)
        EXPECT_EQ(BitList::isBitList(s(text)), bitList) << text;
    // The raw field's initial text has a "1" at position 13, which is no item 7.
    EXPECT_FALSE(BitList::isSet(s("UCPTconfigDI1:"), 7));
    // "1111" has a '1' at character 3, item 2's place, yet reads clear because it is no bit list.
    EXPECT_FALSE(BitList::isSet(s("1111"), 2));
    EXPECT_TRUE(BitList::isSet(s("0;1"), 2));
}

TEST(BitList, WithItemReplacesOneCharacterAndKeepsSeparators)
{
    // Separators are whatever the device sent; only the item character changes.
    EXPECT_EQ(BitList::withItem(s("1;1;0"), 2, false), s("1;0;0"));
    EXPECT_EQ(BitList::withItem(s("1,1,0"), 3, true), s("1,1,1"));
    // Setting an item that is already set gives back an equal text.
    EXPECT_EQ(BitList::withItem(s("1,1,0"), 1, true), s("1,1,0"));
    // The last item needs the text to reach its position, not beyond.
    EXPECT_EQ(BitList::withItem(s("0,0"), 2, true), s("0,1"));
}

TEST(BitList, WithItemOnTooShortTextIsAnError)
{
    // Item 3 needs character 5, but "0,0" has only 3 characters.
    EXPECT_THROW(BitList::withItem(s("0,0"), 3, true), ValueError);
    EXPECT_THROW(BitList::withItem(QString(), 1, false), ValueError);
    EXPECT_THROW(BitList::withCharAt(s("0"), 0, u'1'), ValueError);
    try {
        BitList::withItem(s("0,0"), 4, true);
    } catch (const ValueError &error) {
        // The thrown error must carry a description, not only its type.
        EXPECT_FALSE(error.description().isEmpty());
    }
}

TEST(BitList, GroupWindows)
{
    // A group starts at 16(g-1)+1: group 6 starts at 81 and group 8 at 113.
    EXPECT_EQ(BitList::groupStart(1), 1);
    EXPECT_EQ(BitList::groupStart(6), 81);
    EXPECT_EQ(BitList::groupStart(8), 113);
    const QString text = BitList::oneHot(64, 8 * 5 + 3); // item 43: group 6, its third item
    EXPECT_EQ(BitList::group(text, 6), s("0,0,1,0,0,0,0,0"));
    // Reading a group beyond a short text gives an empty string, whereas writing one throws.
    EXPECT_EQ(BitList::group(s("0,0,0"), 2), QString());
    // Group 8 ends with item 64 at character 127, but a 60-item text has 119 characters. The next
    // line fails instead because a 3-item pattern is not a whole group.
    EXPECT_THROW(BitList::withGroup(BitList::oneHot(60, 0), 8, s("0,0,0,0,0,0,0,1")), ValueError);
    EXPECT_THROW(BitList::withGroup(BitList::oneHot(64, 0), 8, s("0,0,1")), ValueError);
}

TEST(BitList, OneHot)
{
    // oneHot(n, k) gives n items with only item k set, counted from 1.
    EXPECT_EQ(BitList::oneHot(16, 16), s("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1"));
    EXPECT_EQ(BitList::oneHot(16, 1), s("1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
    EXPECT_EQ(BitList::allClear(3), s("0,0,0"));
}

struct ModeCase
{
    const char *text;
    const char *both;      // both forms accepted
    const char *rightHand; // right-hand form only
};

TEST(ModeText, PatternTable)
{
    // A mode is one set item among 16. Items 16 down to 12 name day, reduced, emergency, close and
    // open in both forms, while items 1 to 5 name them only with Both. Any other item, an extra
    // item, a trailing blank or a different length gives "---".
    const ModeCase cases[] = {
        {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1", "day operation", "day operation"},
        {"1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", "day operation", "---"},
        {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0", "reduced operation", "reduced operation"},
        {"0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0", "reduced operation", "---"},
        {"0,0,0,0,0,0,0,0,0,0,0,0,0,1,0,0", "emergency operation", "emergency operation"},
        {"0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0", "emergency operation", "---"},
        {"0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0", "close", "close"},
        {"0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0", "close", "---"},
        {"0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0", "open", "open"},
        {"0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0", "open", "---"},
        // not a mode: all clear, two items, a sash contact, other lengths, blanks, empty
        {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", "---", "---"},
        {"1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1", "---", "---"},
        {"0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0", "---", "---"},
        {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0", "---", "---"},
        {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1 ", "---", "---"},
        {"", "---", "---"},
    };
    for (const ModeCase &c : cases) {
        EXPECT_EQ(ModeText::modeText(s(c.text), ModeText::Forms::Both), s(c.both)) << c.text;
        EXPECT_EQ(ModeText::modeText(s(c.text), ModeText::Forms::RightHandOnly), s(c.rightHand)) << c.text;
    }
    // fromNviMode reads item 4, a left-hand item, as close.
    EXPECT_EQ(ModeText::fromNviMode(s("0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0")), s("close"));
}

TEST(ModeText, Priority)
{
    // Of these texts, only "100.0 1" and "1" give LON; a trailing blank, "0.0 0", empty and "---"
    // give DI.
    const std::pair<const char *, const char *> cases[] = {
        {"100.0 1", "LON"}, {"0.0 0", "DI"}, {"", "DI"}, {"1", "LON"}, {"100.0 1 ", "DI"}, {"---", "DI"}};
    for (const auto &[raw, expected] : cases)
        EXPECT_EQ(ModeText::priorityText(s(raw)), s(expected)) << raw;
}

TEST(ModeText, IndexOf)
{
    // The lookup is exact and case-sensitive: "Open" and "---" have no index, and the modes count
    // from 0 in table order.
    EXPECT_EQ(ModeText::indexOf(s("day operation")), 0);
    EXPECT_EQ(ModeText::indexOf(s("open")), 4);
    EXPECT_EQ(ModeText::indexOf(s("---")), -1);
    EXPECT_EQ(ModeText::indexOf(s("Open")), -1);
}
} // namespace
