#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// A change the bit controls make to a raw CP field: the new text of txtCp(position), which the window
// writes and then marks pending at that position.
struct RawEdit
{
    int position = -1; // position in txtCp
    QString text;

    bool operator==(const RawEdit &) const = default;
};

// The six bit-field CPs shown as option groups, drop-down lists and check boxes: reading their raw texts
// into control states, and writing control choices back into the raw texts.
class BitFieldSettings
{
public:
    // Positions of the raw fields in txtCp.
    static constexpr int ConfigDi1 = 0;
    static constexpr int ConfigDi2 = 1;
    static constexpr int ModeChange = 3;
    static constexpr int ConfigAlarm = 11;
    static constexpr int ConfigObserve = 14;
    static constexpr int ConfigControl = 19;

    static constexpr int DiOptionCount = 16;
    static constexpr int ModeChangeRows = 5;
    static constexpr int AlarmChecks = 5;
    static constexpr int ObserveChecks = 2;

    // Whether the raw field txtCp(position) is one of the six bit-field CPs.
    static bool isBitFieldCp(int position);

    // --- Digital input functions: option j of optDi1/optDi2 stands for item 16 - j.
    static QString diOptionCaption(int option);
    // Options 5..9 ("n.a.") can be shown by a device value but not chosen.
    static bool diOptionEnabled(int option);
    // The whole 16-item text written for option j.
    static QString diOptionValue(int option);
    // The option a raw text selects: the highest set item wins; with none set, `previous` stays.
    static int diOptionFromRaw(const QString &rawText, int previous);
    // Choosing option j of input 1 (`input` 0) or 2 (`input` 1): the whole text is replaced.
    static RawEdit diOptionToRaw(int input, int option);

    // --- Mode change matrix: list r shows group 8 - r.
    static int modeChangeGroup(int row) { return 8 - row; }
    // The five list items, in list index order.
    static const QStringList &modeChangeItems();
    // The 15-character group pattern of list index i.
    static QString modeChangePattern(int listIndex);
    // The list index each row shows, -1 where the group's window matches no pattern.
    static std::array<int, ModeChangeRows> modeChangeFromRaw(const QString &rawText);
    // Choosing list index i in row r replaces only that row's window. No selection (-1) writes nothing.
    // Throws ValueError when the raw text is too short for the window.
    static std::optional<RawEdit> modeChangeToRaw(const QString &rawText, int row, int listIndex);

    // --- Alarm transmission: chkAlarmTrans(j) is item j + 1.
    static QString alarmCaption(int check);
    static std::array<bool, AlarmChecks> alarmFromRaw(const QString &rawText);
    // Throws ValueError when the raw text is too short.
    static RawEdit alarmToRaw(const QString &rawText, int check, bool checked);

    // --- Observation modes: chkObserve(j) is item j + 1.
    static QString observeCaption(int check);
    static std::array<bool, ObserveChecks> observeFromRaw(const QString &rawText);
    // Throws ValueError when the raw text is too short.
    static RawEdit observeToRaw(const QString &rawText, int check, bool checked);

    // --- Control options: chkAutomatic is item 1, check_LockAO item 4.
    struct ControlChecks
    {
        bool automatic = false;
        bool lock = false;
        bool operator==(const ControlChecks &) const = default;
    };
    static QString automaticCaption();
    static QString lockCaption();
    static ControlChecks controlFromRaw(const QString &rawText);
    // The limit fields and their labels are enabled unless automatic calculation is checked (grey counts
    // as not checked).
    static bool limitFieldsEnabled(bool automaticChecked) { return !automaticChecked; }
    // Automatic calculation replaces the whole text: item 1 alone, or all clear (the lock item included;
    // the lock check box itself keeps its state).
    static RawEdit automaticToRaw(bool checked);
    // Lock replaces only item 4. Throws ValueError when the raw text is too short.
    static RawEdit lockToRaw(const QString &rawText, bool checked);
};
