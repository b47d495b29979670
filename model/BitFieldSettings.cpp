#include "BitFieldSettings.h"

#include "BitList.h"
#include "ModeText.h"

namespace {
constexpr int kDiItems = 16;
constexpr int kControlItems = 16;
constexpr int kLockItem = 4;
constexpr int kGroupItems = 8;

// Items 1..16 of a DI value in option order: option j is item 16 - j.
int diItemOfOption(int option)
{
    return kDiItems - option;
}
} // namespace

bool BitFieldSettings::isBitFieldCp(int position)
{
    return position == ConfigDi1 || position == ConfigDi2 || position == ModeChange ||
           position == ConfigAlarm || position == ConfigObserve || position == ConfigControl;
}

QString BitFieldSettings::diOptionCaption(int option)
{
    static const QStringList captions{QStringLiteral("day operation"),
                                      QStringLiteral("reduced operation"),
                                      QStringLiteral("emergency operation"),
                                      QStringLiteral("close"),
                                      QStringLiteral("open"),
                                      QStringLiteral("n.a."),
                                      QStringLiteral("n.a."),
                                      QStringLiteral("n.a."),
                                      QStringLiteral("n.a."),
                                      QStringLiteral("n.a."),
                                      QStringLiteral("sash window contact"),
                                      QStringLiteral("motion detector - acoustic alarm"),
                                      QStringLiteral("motion detector - reduced face velocity (0,3 m/s)"),
                                      QStringLiteral("motion detector - both functions"),
                                      QStringLiteral("pressure reference switch (crossbox only)"),
                                      QStringLiteral("no function")};
    return captions.value(option);
}

bool BitFieldSettings::diOptionEnabled(int option)
{
    return option >= 0 && option < DiOptionCount && (option < 5 || option > 9);
}

QString BitFieldSettings::diOptionValue(int option)
{
    return BitList::oneHot(kDiItems, diItemOfOption(option));
}

int BitFieldSettings::diOptionFromRaw(const QString &rawText, int previous)
{
    int selected = previous;
    for (int i = 0; i < kDiItems; ++i) {
        if (BitList::isSet(rawText, i + 1))
            selected = DiOptionCount - 1 - i;
    }
    return selected;
}

RawEdit BitFieldSettings::diOptionToRaw(int input, int option)
{
    return {input == 0 ? ConfigDi1 : ConfigDi2, diOptionValue(option)};
}

const QStringList &BitFieldSettings::modeChangeItems()
{
    return ModeText::names();
}

QString BitFieldSettings::modeChangePattern(int listIndex)
{
    // The same one-hot shape as a mode's right-hand form, over the group's eight items.
    return BitList::oneHot(kGroupItems, kGroupItems - listIndex);
}

std::array<int, BitFieldSettings::ModeChangeRows> BitFieldSettings::modeChangeFromRaw(const QString &rawText)
{
    std::array<int, ModeChangeRows> rows{};
    for (int r = 0; r < ModeChangeRows; ++r) {
        const QString window = BitList::group(rawText, modeChangeGroup(r));
        rows[static_cast<size_t>(r)] = -1;
        for (int i = 0; i < ModeText::ModeCount; ++i) {
            if (window == modeChangePattern(i)) {
                rows[static_cast<size_t>(r)] = i;
                break;
            }
        }
    }
    return rows;
}

std::optional<RawEdit> BitFieldSettings::modeChangeToRaw(const QString &rawText, int row, int listIndex)
{
    if (listIndex < 0 || listIndex >= ModeText::ModeCount)
        return std::nullopt;
    return RawEdit{ModeChange,
                   BitList::withGroup(rawText, modeChangeGroup(row), modeChangePattern(listIndex))};
}

QString BitFieldSettings::alarmCaption(int check)
{
    static const QStringList captions{QStringLiteral("relay ( day operation / emergency operation)"),
                                      QStringLiteral("LON ( day operation / emergency operation)"),
                                      QStringLiteral("relay ( reduced operation / close / open )"),
                                      QStringLiteral("LON ( reduced operation / close / open )"),
                                      QStringLiteral("enable monitoring v-sensor fault")};
    return captions.value(check);
}

std::array<bool, BitFieldSettings::AlarmChecks> BitFieldSettings::alarmFromRaw(const QString &rawText)
{
    std::array<bool, AlarmChecks> checks{};
    for (int j = 0; j < AlarmChecks; ++j)
        checks[static_cast<size_t>(j)] = BitList::isSet(rawText, j + 1);
    return checks;
}

RawEdit BitFieldSettings::alarmToRaw(const QString &rawText, int check, bool checked)
{
    return {ConfigAlarm, BitList::withItem(rawText, check + 1, checked)};
}

QString BitFieldSettings::observeCaption(int check)
{
    static const QStringList captions{QStringLiteral("observe volume flow"),
                                      QStringLiteral("observe velocity")};
    return captions.value(check);
}

std::array<bool, BitFieldSettings::ObserveChecks> BitFieldSettings::observeFromRaw(const QString &rawText)
{
    return {BitList::isSet(rawText, 1), BitList::isSet(rawText, 2)};
}

RawEdit BitFieldSettings::observeToRaw(const QString &rawText, int check, bool checked)
{
    return {ConfigObserve, BitList::withItem(rawText, check + 1, checked)};
}

QString BitFieldSettings::automaticCaption()
{
    return QStringLiteral("automatic device calculation");
}

QString BitFieldSettings::lockCaption()
{
    return QStringLiteral("lock analog output voltage");
}

BitFieldSettings::ControlChecks BitFieldSettings::controlFromRaw(const QString &rawText)
{
    return {BitList::isSet(rawText, 1), BitList::isSet(rawText, kLockItem)};
}

RawEdit BitFieldSettings::automaticToRaw(bool checked)
{
    return {ConfigControl, checked ? BitList::oneHot(kControlItems, 1) : BitList::allClear(kControlItems)};
}

RawEdit BitFieldSettings::lockToRaw(const QString &rawText, bool checked)
{
    return {ConfigControl, BitList::withItem(rawText, kLockItem, checked)};
}
