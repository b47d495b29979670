#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The range of a value as the device's resource files define it, in the device's own unit.
struct ValueRange
{
    double min = 0.0;
    double max = 0.0;
    int decimals = 0;
    bool operator==(const ValueRange &) const = default;
};

// The tooltip of a field txtMyNVCP(i): its caption, where its value comes from (the data point's name),
// the unit and the allowed range, so that every value explains itself.
class FieldTip
{
public:
    // The data point behind the field as the user may need to name it ("UCPTsetVmax"); for fields the
    // window works out, what they come from ("UCPTconfigDI1, nvoState item 1").
    static QString source(int field);
    // The values a field can show when they are words rather than numbers (mode texts, "LON"/"DI");
    // empty for numbers.
    static QStringList words(int field);
    // A device range in the unit the field shows: volume flows converted to the flow unit as whole
    // numbers, other values as they are.
    static ValueRange shownRange(int field, const ValueRange &deviceRange, qint16 flowUnit);
    // "from 0 to 7200 m³/h".
    static QString rangeText(const ValueRange &range, const QString &unit);
    // The whole tooltip, one line each: the caption, "data point: …", "unit: …" (when there is one),
    // then "allowed range: …" when the device's range is known, or "values: …" for words.
    static QString text(int field, qint16 flowUnit, const std::optional<ValueRange> &deviceRange);
};
