/*
 * Builds a field's tooltip: its caption, where its value comes from, its unit, and either the
 * words it can show or its allowed range. text gathers these lines from source, FieldTable::unit,
 * words and shownRange and joins them with newlines; a range appears only when the field has no
 * word list and the caller passes a device range.
 */
#include "FieldTip.h"

#include "ConvertFlow.h"
#include "FieldTable.h"
#include "NvCpTable.h"

#include <QLocale>

namespace {
QString dataPointName(int index)
{
    // Built once on first use; the index test comes before operator[], so -1 gives the empty text.
    static const NvCpTable names;
    return index >= 0 && index < NvCpTable::Count ? names[index].name : QString();
}

QStringList modeWords()
{
    return {QStringLiteral("day operation"),
            QStringLiteral("reduced operation"),
            QStringLiteral("emergency operation"),
            QStringLiteral("close"),
            QStringLiteral("open"),
            QStringLiteral("---")};
}

double shownFlow(double litresPerSecond, qint16 flowUnit)
{
    // Formatted with no decimals and parsed in the C locale, so system separators play no part:
    // 12.6 l/s becomes "13" before conversion.
    const QString converted = ConvertFlow(QString::number(litresPerSecond, 'f', 0), FlowDirection::ToDisplay,
                                          flowUnit, QLocale::c());
    // An empty result, from a flow unit without a factor, reads as 0.
    return converted.toDouble();
}
} // namespace

QString FieldTip::source(int field)
{
    switch (field) {
    case 8:
        return QStringLiteral("UCPTconfigDI1, nvoState item 1");
    case 9:
        return QStringLiteral("UCPTconfigDI2, nvoState item 2");
    case 21:
    case 22:
        // Fields 21 and 22 have no data point, so the line names the captions of fields 42 and 15
        // they are worked out from.
        return QStringLiteral("worked out from \"%1\" and \"%2\"")
            .arg(FieldTable::caption(42), FieldTable::caption(15));
    case 48:
        return QStringLiteral("nvoState item 5 (Vmax key)");
    default:
        return dataPointName(FieldTable::spec(field).dataPoint);
    }
}

QStringList FieldTip::words(int field)
{
    switch (field) {
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
        return modeWords();
    case 10:
        return {QStringLiteral("LON"), QStringLiteral("DI")};
    case 48:
        return {QStringLiteral("emergency operation"), QStringLiteral("---")};
    default:
        return {};
    }
}

ValueRange FieldTip::shownRange(int field, const ValueRange &deviceRange, qint16 flowUnit)
{
    if (!FieldTable::showsFlow(field))
        return deviceRange;
    // The bounds are whole numbers after conversion, hence 0 decimals; non-flow fields keep the
    // device range as given.
    return {shownFlow(deviceRange.min, flowUnit), shownFlow(deviceRange.max, flowUnit), 0};
}

QString FieldTip::rangeText(const ValueRange &range, const QString &unit)
{
    QString text = QStringLiteral("from ") + QString::number(range.min, 'f', range.decimals) +
                   QStringLiteral(" to ") + QString::number(range.max, 'f', range.decimals);
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    return text;
}

QString FieldTip::text(int field, qint16 flowUnit, const std::optional<ValueRange> &deviceRange)
{
    QStringList lines{FieldTable::caption(field)};
    const QString from = source(field);
    if (!from.isEmpty())
        lines.append((FieldTable::spec(field).dataPoint >= 0 || field == 48 ? QStringLiteral("data point: ")
                                                                            : QString()) +
                     from);
    const QString unit = FieldTable::unit(field, flowUnit);
    if (!unit.isEmpty())
        lines.append(QStringLiteral("unit: ") + unit);
    const QStringList shownWords = words(field);
    // A word list takes precedence, so a range is shown only for fields without one.
    if (!shownWords.isEmpty())
        lines.append(QStringLiteral("values: ") + shownWords.join(QStringLiteral(", ")));
    else if (deviceRange)
        lines.append(QStringLiteral("allowed range: ") +
                     rangeText(shownRange(field, *deviceRange, flowUnit), unit));
    return lines.join(QLatin1Char('\n'));
}
