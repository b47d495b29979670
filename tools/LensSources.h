#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>
#include <optional>

// One quantity of the lens window's selectors and where its text comes from: below 200 a display field
// txtMyNVCP(code) of the main window, 200..203 the state label lblState(code - 200), 204..207 an item of
// the "nvoState" bit list (9..12) read as "fault" or "ok".
struct LensEntry
{
    QString text;
    int code = 0;
};

class LensSources
{
public:
    static constexpr int ReadoutCount = 3;
    // The entries selected at each opening: "actual face velocity", "actual volume flow", "volume flow
    // simultaneity setpoint".
    static constexpr std::array<int, ReadoutCount> InitialSelection{0, 1, 22};

    // The 23 entries of every selector, in list order.
    static const QList<LensEntry> &entries();

    // The new text of a read-out showing the source code: the display field's or state label's text, or
    // "fault"/"ok" from the nvoState text. Nothing for a code without a source (the read-out keeps its
    // text).
    // The unit of the quantity, as the main window shows it beside the field ("m/s", the flow unit's
    // text for flows); empty for states and modes.
    static QString unit(int code, qint16 flowUnit);
    static std::optional<QString> text(int code, const std::function<QString(int)> &displayField,
                                       const std::function<QString(int)> &stateLabel,
                                       const QString &nvoState);
};
