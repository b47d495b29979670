#pragma once

#include <QString>
#include <QStringList>

// The five operating modes and their one-hot bit lists. Mode m (0 day, 1 reduced, 2 emergency, 3 close,
// 4 open) has a right-hand form (only item 16 - m set) and a left-hand form (only item 1 + m set).
class ModeText
{
public:
    enum class Forms {
        Both,          // either form names the mode
        RightHandOnly, // only the right-hand form does
    };

    static constexpr int ModeCount = 5;

    // "day operation", "reduced operation", "emergency operation", "close", "open".
    static const QStringList &names();
    // "---": the text of a value that is none of the modes.
    static QString none();

    static QString rightHandForm(int mode);
    static QString leftHandForm(int mode);

    // The mode named by a bit list, tested mode by mode (each with the forms accepted), or "---".
    // Comparisons are exact.
    static QString modeText(const QString &bitList, Forms forms);

    // Index 0..4 of a mode text, -1 for any other text.
    static int indexOf(const QString &modeText);

    // The network mode field shows "nviMode" with both forms accepted.
    static QString fromNviMode(const QString &rawText) { return modeText(rawText, Forms::Both); }
    // The priority field shows "LON" when the last character of "nviMode_prio" is "1", else "DI".
    static QString priorityText(const QString &rawText);
};
