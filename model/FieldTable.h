#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

// How a field txtMyNVCP(i) gets its text from its data point's raw field.
enum class RawToField {
    Copy,       // the raw text unchanged
    Flow,       // ConvertFlow ToDisplay
    FirstPart,  // the text before the first blank (tolerance CPs)
    ModeText,   // network mode of "nviMode", both forms accepted
    Priority,   // "LON" or "DI" of "nviMode_prio"
    LiveStatus, // filled by the live status display, not by a raw change
    BitField,   // filled by the bit-field logic (recommended limits)
    None,
};

// How a typed field text reaches the raw field.
enum class FieldToRaw {
    Copy,     // the typed text unchanged
    Flow,     // ConvertFlow ToDevice
    PlusZero, // the typed text followed by " 0"
    None,     // the field writes nothing
};

enum class FieldEditable {
    Yes,
    No,
    WhileAutomaticOff, // only while "automatic device calculation" is off
};

struct FieldSpec
{
    int page = 0;       // page of the main tab control, 0..9
    int dataPoint = -1; // NvCpTable index, -1 for none
    RawToField rawToField = RawToField::None;
    FieldToRaw fieldToRaw = FieldToRaw::None;
    FieldEditable editable = FieldEditable::No;
};

// The mapping between the 49 fields txtMyNVCP(0..48) and the data points' raw texts.
class FieldTable
{
public:
    static constexpr int FieldCount = 49;
    static constexpr int PageCount = 10;

    static const FieldSpec &spec(int field);

    // "Actual alues", "Setpoints", ..., "Control" (page order).
    static const QStringList &pageCaptions();

    // The field a raw change of data point `index` fills (copy, flow, first part, mode text, priority),
    // or -1 when a raw change of that data point fills no field (bit fields, live status, "UCPTconfigDO").
    static int fieldOfDataPoint(int index);
    // The data point an edit of `field` writes, or -1.
    static int dataPointWrittenBy(int field);

    // The text of `field` for a raw text of its data point; std::nullopt for fields that a raw change
    // does not fill. Throws ValueError for a tolerance text without a blank.
    static std::optional<QString> fieldTextFromRaw(int field, const QString &rawText, qint16 flowUnit,
                                                   const QLocale &locale = QLocale::system());

    // The raw text an edit of `field` writes; std::nullopt for fields that write nothing.
    static std::optional<QString> rawTextFromField(int field, const QString &fieldText, qint16 flowUnit,
                                                   const QLocale &locale = QLocale::system());

    // The tolerance text before the first blank. Throws ValueError when there is no blank.
    static QString firstPart(const QString &rawText);

    // The caption of the field's row as its page shows it ("volume flow max :"); the recommended limits
    // name their row and column ("limit open : recommend").
    static QString caption(int field);
    // Whether the field shows a volume flow in the flow unit (ConvertFlow applies).
    static bool showsFlow(int field);
    // The unit shown beside the field: the flow unit's text for volume flows, else a fixed unit ("V",
    // "m/s", "s", "min", "%", "l/s") or the empty text.
    static QString unit(int field, qint16 flowUnit);
};
