/*
 * Holds the fixed list of quantities that the lens selectors offer and turns a selected code into
 * read-out text and a unit. entries() gives the names with their codes; text() picks a source by
 * the code's range, calls back to the caller for field and state texts, and reads fault states
 * from the nvoState bit list itself; unit() asks the field table.
 */
#include "LensSources.h"

#include "model/FieldTable.h"

#include "model/BitList.h"

const QList<LensEntry> &LensSources::entries()
{
    // Built once on first call and shared by every caller; its order is the selectors' order, so
    // the indexes in InitialSelection point into it. Two names carry code 40.
    static const QList<LensEntry> list{
        {QStringLiteral("actual face velocity"), 37},
        {QStringLiteral("actual volume flow"), 35},
        {QStringLiteral("face velocity setpoint"), 38},
        {QStringLiteral("Mode actual"), 12},
        {QStringLiteral("Mode feedback"), 11},
        {QStringLiteral("Mode LON"), 7},
        {QStringLiteral("Priority (digital input / LON)"), 10},
        {QStringLiteral("simultaneity level"), 39},
        {QStringLiteral("simultaneity volume flow setpoint"), 40},
        {QStringLiteral("state auto zero"), 202},
        {QStringLiteral("state auto zero fault"), 204},
        {QStringLiteral("state digital input 1"), 200},
        {QStringLiteral("state digital input 2"), 201},
        {QStringLiteral("state MDT fault"), 205},
        {QStringLiteral("state reduced face velocity"), 203},
        {QStringLiteral("state reference switch fault"), 207},
        {QStringLiteral("state velocity sensor fault"), 206},
        {QStringLiteral("voltage AI"), 30},
        {QStringLiteral("voltage AO"), 31},
        {QStringLiteral("voltage MDT"), 32},
        {QStringLiteral("voltage offset MDT"), 33},
        {QStringLiteral("volume flow setpoint"), 36},
        {QStringLiteral("volume flow simultaneity setpoint"), 40},
    };
    return list;
}

QString LensSources::unit(int code, qint16 flowUnit)
{
    // A code outside 0..FieldCount-1, a negative one for instance, gives an empty text without
    // asking the table.
    return code >= 0 && code < FieldTable::FieldCount ? FieldTable::unit(code, flowUnit) : QString();
}

std::optional<QString> LensSources::text(int code, const std::function<QString(int)> &displayField,
                                         const std::function<QString(int)> &stateLabel,
                                         const QString &nvoState)
{
    const bool field = code == 7 || code == 10 || code == 11 || code == 12 || (code >= 30 && code <= 33) ||
                       (code >= 35 && code <= 40);
    if (field)
        return displayField(code);
    if (code >= 200 && code <= 203)
        return stateLabel(code - 200);
    // Code 204 reads item 9 of the nvoState bit list and 207 reads item 12; a set item reads as
    // "fault".
    if (code >= 204 && code <= 207)
        return BitList::isSet(nvoState, code - 195) ? QStringLiteral("fault") : QStringLiteral("ok");
    return std::nullopt;
}
