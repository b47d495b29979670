/*
 * Reads and edits comma-separated 0/1 value texts by character position, so an edit leaves every
 * other character as the device sent it. isSet and group only read and never throw; withCharAt,
 * withItem and withGroup check the length first and throw ValueError rather than grow the text.
 */
#include "BitList.h"

#include "ValueError.h"

bool BitList::isSet(const QString &text, int item)
{
    // Item 3 sits at position 5. The item >= 1 test runs first, so at(pos - 1) is reached only
    // with pos of 1 or more and within the text; the full isBitList scan runs last.
    const int pos = position(item);
    return item >= 1 && pos <= text.size() && text.at(pos - 1) == u'1' && isBitList(text);
}

bool BitList::isBitList(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool digit = c.unicode() >= u'0' && c.unicode() <= u'9';
        // Even indexes (positions 1, 3, ...) hold items and must be 0 or 1; odd indexes are
        // separators and may be anything but a digit, so "1,0" passes and "10" fails.
        if (i % 2 == 0 ? (c != u'0' && c != u'1') : digit)
            return false;
    }
    return true;
}

QString BitList::withCharAt(const QString &text, int position, QChar digit)
{
    if (position < 1 || position > text.size())
        throw ValueError(
            QStringLiteral("The value text \"%1\" has no character at position %2.").arg(text).arg(position));
    QString result = text;
    result[position - 1] = digit;
    return result;
}

QString BitList::withItem(const QString &text, int item, bool set)
{
    return withCharAt(text, position(item), set ? u'1' : u'0');
}

QString BitList::oneHot(int count, int item)
{
    QString result;
    // count items and count - 1 commas: oneHot(3, 2) gives "0,1,0", and item 0 gives all zeros.
    result.reserve(2 * count - 1);
    for (int k = 1; k <= count; ++k) {
        if (k > 1)
            result += u',';
        result += k == item ? u'1' : u'0';
    }
    return result;
}

QString BitList::group(const QString &text, int group)
{
    // Group 2 starts at position 17, so mid(16, 15) takes positions 17..31, items 9..16.
    return text.mid(groupStart(group) - 1, GroupWidth);
}

QString BitList::withGroup(const QString &text, int group, const QString &pattern)
{
    const int start = groupStart(group);
    // A 15-character pattern keeps the text's length; group 2 needs a text of at least 31
    // characters.
    if (group < 1 || pattern.size() != GroupWidth || start - 1 + GroupWidth > text.size())
        throw ValueError(
            QStringLiteral("The value text \"%1\" has no group %2 to replace.").arg(text).arg(group));
    QString result = text;
    result.replace(start - 1, GroupWidth, pattern);
    return result;
}
