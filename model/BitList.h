#pragma once

#include <QString>

// A value text of single digits "0"/"1" separated by commas, as the object server formats SNVT_state
// values and the bit-field CPs. Item k (counted from 1) stands at character position 2k - 1 (counted
// from 1). Edits replace single characters only, so items the window does not show and the separators
// keep what the device sent.
class BitList
{
public:
    // Character position (from 1) of item k.
    static int position(int item) { return 2 * item - 1; }

    // Whether item k is "1". A text too short for the item, empty or not a bit list has the item clear.
    static bool isSet(const QString &text, int item);

    // Whether every item character is "0" or "1" and every separator is not a digit. The raw fields'
    // initial texts ("UCPTconfigDI1:") and other value forms ("100.0 1") are not bit lists.
    static bool isBitList(const QString &text);

    // The text with the character at position (from 1) replaced. Throws ValueError when the text is too
    // short for the position.
    static QString withCharAt(const QString &text, int position, QChar digit);

    // The text with item k set to "1" or "0". Throws ValueError when the text is too short.
    static QString withItem(const QString &text, int item, bool set);

    // A text of `count` items, all "0" but the ones named (counted from 1).
    static QString oneHot(int count, int item);
    static QString allClear(int count) { return oneHot(count, 0); }

    // Mode change matrix: group g (from 1) is the 15-character window of items 8g-7..8g, starting at
    // position 16(g - 1) + 1.
    static constexpr int GroupWidth = 15;
    static int groupStart(int group) { return 16 * (group - 1) + 1; }
    // The group's window; shorter or empty when the text ends inside it.
    static QString group(const QString &text, int group);
    // The text with the group's window replaced by a 15-character pattern; nothing else changes. Throws
    // ValueError when the text is too short for the window or the pattern is not 15 characters.
    static QString withGroup(const QString &text, int group, const QString &pattern);
};
