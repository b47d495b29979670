/*
 * Holds the fixed per-field tables and turns raw data-point texts into field texts and back.
 * kFields gives each of the 49 fields its page, data point, read and write transforms and
 * editability; kLabels gives caption and unit at the same index, so both arrays must stay in field
 * order. fieldTextFromRaw and rawTextFromField switch on the transforms and hand the work to
 * ConvertFlow, ModeText or firstPart. Flow rows are recognised by the identity of their unit
 * pointer, not its text.
 */
#include "FieldTable.h"

#include "ConvertFlow.h"
#include "ModeText.h"
#include "ValueError.h"

#include "FlowUnit.h"

#include <array>

namespace {
using R = RawToField;
using W = FieldToRaw;
using E = FieldEditable;

// The values follow the order of pageCaptions, so page 5 is the "Mode" tab and page 9 the
// "Control" tab.
enum Page {
    ActualValues = 0,
    Setpoints = 1,
    SpecialFunctions = 2,
    Alarm = 3,
    DiDo = 4,
    Mode = 5,
    Diagnostics = 6,
    AiAo = 7,
    Observe = 8,
    Control = 9,
};

// Entry i describes txtMyNVCP(i); the trailing comment names the data point. dataPoint -1 marks
// the recommended limits 21 and 22 and the Vmax key field 48, which no single raw field feeds.
// Field 27 can't be edited but keeps a Copy write. Fields 8 and 9 carry the DI configuration data
// points 16 and 17 with LiveStatus, so a raw change of those fills no field.
constexpr std::array<FieldSpec, FieldTable::FieldCount> kFields = {{
    {AiAo, 20, R::Copy, W::Copy, E::Yes},                  // 0 "UCPTvoltMax"
    {AiAo, 21, R::Copy, W::Copy, E::Yes},                  // 1 "UCPTvoltMin"
    {AiAo, 22, R::Copy, W::Copy, E::Yes},                  // 2 "UCPTvelocMax"
    {AiAo, 23, R::Copy, W::Copy, E::Yes},                  // 3 "UCPTvelocMin"
    {AiAo, 25, R::Copy, W::Copy, E::Yes},                  // 4 "UCPTactuatorMax"
    {AiAo, 26, R::Copy, W::Copy, E::Yes},                  // 5 "UCPTactuatorMin"
    {AiAo, 24, R::Copy, W::Copy, E::Yes},                  // 6 "UCPTcOnboard"
    {Mode, 0, R::ModeText, W::None, E::No},                // 7 "nviMode"
    {Mode, 16, R::LiveStatus, W::None, E::No},             // 8 DI 1 mode
    {Mode, 17, R::LiveStatus, W::None, E::No},             // 9 DI 2 mode
    {Mode, 1, R::Priority, W::None, E::No},                // 10 "nviMode_prio"
    {Mode, 3, R::LiveStatus, W::None, E::No},              // 11 "nvoMode_FB"
    {Mode, 4, R::LiveStatus, W::None, E::No},              // 12 "nvoMode_act"
    {Alarm, 28, R::Copy, W::Copy, E::Yes},                 // 13 "UCPTalarmTime"
    {Alarm, 29, R::Copy, W::Copy, E::Yes},                 // 14 "UCPTalarmDelayV"
    {Observe, 31, R::FirstPart, W::PlusZero, E::Yes},      // 15 "UCPTvTol"
    {Observe, 34, R::FirstPart, W::PlusZero, E::Yes},      // 16 "UCPTvOutTol"
    {Observe, 32, R::Copy, W::Copy, E::Yes},               // 17 "UCPTvelocLimit"
    {Observe, 33, R::Copy, W::Copy, E::Yes},               // 18 "UCPTvelocTol"
    {Control, 36, R::Flow, W::Flow, E::WhileAutomaticOff}, // 19 "UCPTlimitOpen"
    {Control, 37, R::Flow, W::Flow, E::WhileAutomaticOff}, // 20 "UCPTlimitClose"
    {Control, -1, R::BitField, W::None, E::No},            // 21 recommended limit open
    {Control, -1, R::BitField, W::None, E::No},            // 22 recommended limit close
    {Control, 38, R::Copy, W::Copy, E::Yes},               // 23 "UCPTstepOF"
    {Control, 39, R::Copy, W::Copy, E::Yes},               // 24 "UCPTstepCF"
    {Control, 40, R::Copy, W::Copy, E::Yes},               // 25 "UCPTstepOS"
    {Control, 41, R::Copy, W::Copy, E::Yes},               // 26 "UCPTstepCS"
    {Control, 42, R::Copy, W::Copy, E::No},                // 27 "UCPTtimeLoop" (disabled)
    {Control, 43, R::Copy, W::Copy, E::Yes},               // 28 "UCPTtimeOpen"
    {Control, 44, R::Copy, W::Copy, E::Yes},               // 29 "UCPTtimeClose"
    {Diagnostics, 6, R::LiveStatus, W::None, E::No},       // 30 "nvoVolt_AI"
    {Diagnostics, 7, R::LiveStatus, W::None, E::No},       // 31 "nvoVolt_AO"
    {Diagnostics, 8, R::LiveStatus, W::None, E::No},       // 32 "nvoVolt_MDT"
    {Diagnostics, 9, R::LiveStatus, W::None, E::No},       // 33 "nvoVolt_MDT_zero"
    {Diagnostics, 52, R::Copy, W::None, E::No},            // 34 "UCPTversion"
    {ActualValues, 11, R::LiveStatus, W::None, E::No},     // 35 "nvoV_act"
    {ActualValues, 12, R::LiveStatus, W::None, E::No},     // 36 "nvoV_set"
    {ActualValues, 14, R::LiveStatus, W::None, E::No},     // 37 "nvoVeloc_act"
    {ActualValues, 15, R::LiveStatus, W::None, E::No},     // 38 "nvoVeloc_set"
    {ActualValues, 2, R::Copy, W::None, E::No},            // 39 "nviSimultan_lev"
    {ActualValues, 13, R::LiveStatus, W::None, E::No},     // 40 "nvoSimultan_Vset"
    {Setpoints, 47, R::Flow, W::Flow, E::Yes},             // 41 "UCPTsetVmin"
    {Setpoints, 46, R::Flow, W::Flow, E::Yes},             // 42 "UCPTsetVmax"
    {Setpoints, 48, R::Flow, W::Flow, E::Yes},             // 43 "UCPTsetVreduced"
    {Setpoints, 49, R::Flow, W::Flow, E::Yes},             // 44 "UCPTsetVemerg"
    {Setpoints, 45, R::Copy, W::Copy, E::Yes},             // 45 "UCPTsetVeloc"
    {SpecialFunctions, 50, R::Copy, W::Copy, E::Yes},      // 46 "UCPTvEmergResTm"
    {SpecialFunctions, 51, R::Copy, W::Copy, E::Yes},      // 47 "UCPTmotionDelay"
    {Mode, -1, R::LiveStatus, W::None, E::No},             // 48 Vmax key mode
}};

// The caption of each field's row and the unit beside it; "flow" stands for the flow unit label.
struct FieldLabel
{
    // Both are narrow literals that caption and unit turn into QString with fromUtf8.
    const char *caption;
    const char *unit;
};
// showsFlow compares pointers, so a row counts as a flow only when its unit is this very constant;
// field 16 writes "l/s" as its own literal and keeps that fixed unit whatever the flow unit.
constexpr const char *kFlow = "flow";

// Indexed by field number exactly like kFields; adding a field means adding an entry to both
// arrays in the same place.
constexpr std::array<FieldLabel, FieldTable::FieldCount> kLabels = {{
    {"U max", "V"},                                  // 0
    {"U min", "V"},                                  // 1
    {"Velocity max", "m/s"},                         // 2
    {"Velocity min", "m/s"},                         // 3
    {"max damper position", ""},                     // 4
    {"min damper position", ""},                     // 5
    {"C value", ""},                                 // 6
    {"LON", ""},                                     // 7
    {"DI 1", ""},                                    // 8
    {"DI 2", ""},                                    // 9
    {"Priority (digital input / LON)", ""},          // 10
    {"Mode feedback", ""},                           // 11
    {"Mode actual", ""},                             // 12
    {"acoustic alarm time :", "s"},                  // 13
    {"alarm delay :", "s"},                          // 14
    {"control volume flow tolerance :", "%"},        // 15
    {"volume flow transmission tolerance :", "l/s"}, // 16 (always the device's unit)
    {"observe velocity threshold :", "m/s"},         // 17
    {"velocity tolerance :", "m/s"},                 // 18
    {"limit open :", kFlow},                         // 19
    {"limit close :", kFlow},                        // 20
    {"limit open : recommend", kFlow},               // 21
    {"limit close : recommend", kFlow},              // 22
    {"step open fast :", ""},                        // 23
    {"step close fast :", ""},                       // 24
    {"step open slow :", ""},                        // 25
    {"step close slow :", ""},                       // 26
    {"time loop :", "s"},                            // 27
    {"time open :", "s"},                            // 28
    {"time close :", "s"},                           // 29
    {"voltage AI :", "V"},                           // 30
    {"voltage AO :", "V"},                           // 31
    {"voltage MDT :", "V"},                          // 32
    {"offset MDT :", "V"},                           // 33
    {"version :", ""},                               // 34
    {"actual volume flow :", kFlow},                 // 35
    {"volume flow setpoint :", kFlow},               // 36
    {"actual face velocity :", "m/s"},               // 37
    {"face velocity setpoint :", "m/s"},             // 38
    {"simultaneity level :", "%"},                   // 39
    {"simultaneity volume flow setpoint :", kFlow},  // 40
    {"volume flow min :", kFlow},                    // 41
    {"volume flow max :", kFlow},                    // 42
    {"volume flow reduced operation :", kFlow},      // 43
    {"volume flow emergency operation :", kFlow},    // 44
    {"face velocity :", "m/s"},                      // 45
    {"Vmax button reset time :", "min"},             // 46
    {"motion detector alarm delay :", "min"},        // 47
    {"Vmax Key", ""},                                // 48
}};

const FieldLabel &labelOf(int field)
{
    // at() throws std::out_of_range for a field outside 0..48.
    return kLabels.at(static_cast<size_t>(field));
}

bool filledByRawChange(RawToField transform)
{
    // Only these transforms can be worked out from the data point's raw text alone; LiveStatus and
    // BitField fields are filled by other code, so fieldOfDataPoint must not return them.
    switch (transform) {
    case R::Copy:
    case R::Flow:
    case R::FirstPart:
    case R::ModeText:
    case R::Priority:
        return true;
    case R::LiveStatus:
    case R::BitField:
    case R::None:
        return false;
    }
    // Reached only for a value outside the listed enumerators.
    return false;
}
} // namespace

const FieldSpec &FieldTable::spec(int field)
{
    // at() throws std::out_of_range for a field outside 0..48, as fieldTextFromRaw and
    // rawTextFromField do through it.
    return kFields.at(static_cast<size_t>(field));
}

const QStringList &FieldTable::pageCaptions()
{
    // The order must match the Page enum, since a FieldSpec's page indexes this list.
    static const QStringList captions{QStringLiteral("Actual alues"),      QStringLiteral("Setpoints"),
                                      QStringLiteral("Special functions"), QStringLiteral("Alarm"),
                                      QStringLiteral("DI / DO"),           QStringLiteral("Mode"),
                                      QStringLiteral("Diagnostics"),       QStringLiteral("AI / AO"),
                                      QStringLiteral("Observe"),           QStringLiteral("Control")};
    return captions;
}

int FieldTable::fieldOfDataPoint(int index)
{
    // Linear search, first match wins: data point 46 gives field 42, while 16 gives -1 because
    // field 8 is LiveStatus; -1 itself finds nothing, since every entry with -1 is BitField or
    // LiveStatus.
    for (int field = 0; field < FieldCount; ++field) {
        const FieldSpec &s = kFields[static_cast<size_t>(field)];
        if (s.dataPoint == index && filledByRawChange(s.rawToField))
            return field;
    }
    return -1;
}

int FieldTable::dataPointWrittenBy(int field)
{
    if (field < 0 || field >= FieldCount)
        return -1;
    const FieldSpec &s = kFields[static_cast<size_t>(field)];
    // A field with a data point but no write gives -1 too: field 34 shows data point 52 and gives
    // -1.
    return s.fieldToRaw == W::None ? -1 : s.dataPoint;
}

QString FieldTable::firstPart(const QString &rawText)
{
    // "5 0" gives "5". A text without a blank throws rather than coming back whole.
    const qsizetype blank = rawText.indexOf(u' ');
    if (blank < 0)
        throw ValueError(QStringLiteral("The value text \"%1\" has no second part.").arg(rawText));
    return rawText.left(blank);
}

std::optional<QString> FieldTable::fieldTextFromRaw(int field, const QString &rawText, qint16 flowUnit,
                                                    const QLocale &locale)
{
    // FirstPart may throw ValueError; Flow gives the input unchanged for a text that isn't a
    // number, and the empty text for a flow unit without a factor.
    switch (spec(field).rawToField) {
    case R::Copy:
        return rawText;
    case R::Flow:
        return ConvertFlow(rawText, FlowDirection::ToDisplay, flowUnit, locale);
    case R::FirstPart:
        return firstPart(rawText);
    case R::ModeText:
        return ModeText::fromNviMode(rawText);
    case R::Priority:
        return ModeText::priorityText(rawText);
    case R::LiveStatus:
    case R::BitField:
    case R::None:
        break;
    }
    // std::nullopt tells the caller to leave the field's text as it is.
    return std::nullopt;
}

std::optional<QString> FieldTable::rawTextFromField(int field, const QString &fieldText, qint16 flowUnit,
                                                    const QLocale &locale)
{
    // PlusZero is the inverse of FirstPart: typed "5" becomes "5 0", which firstPart reads back as
    // "5"; the second part is always written as 0.
    switch (spec(field).fieldToRaw) {
    case W::Copy:
        return fieldText;
    case W::Flow:
        // Converts back to litres per second as a whole number; a non-number such as "---" is
        // written unchanged.
        return ConvertFlow(fieldText, FlowDirection::ToDevice, flowUnit, locale);
    case W::PlusZero:
        return fieldText + QStringLiteral(" 0");
    case W::None:
        break;
    }
    return std::nullopt;
}

QString FieldTable::caption(int field)
{
    return QString::fromUtf8(labelOf(field).caption);
}

bool FieldTable::showsFlow(int field)
{
    // The range test comes first so labelOf cannot throw here.
    return field >= 0 && field < FieldCount && labelOf(field).unit == kFlow;
}

QString FieldTable::unit(int field, qint16 flowUnit)
{
    // Flow rows take the unit text from the flow unit; all other rows keep their fixed unit,
    // possibly empty.
    if (showsFlow(field))
        return unitText(flowUnit);
    return QString::fromUtf8(labelOf(field).unit);
}
