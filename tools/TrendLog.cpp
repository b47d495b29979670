/*
 * Turns the display texts of the four plots into timestamped ticks, keeps the newest ones up to a
 * fixed capacity, and converts tick lists to and from comma-separated text with a caption line.
 */
#include "TrendLog.h"

#include "model/FlowUnit.h"

#include <cmath>

// The regional reading comes first and the C locale second. In a locale with a decimal comma,
// "0,512" reads regionally, while "0.512" fails there and is read by the C locale. "---" fails
// both and gives nothing, as do infinity and NaN.
std::optional<double> TrendLog::readDisplayNumber(const QString &text, const QLocale &locale)
{
    // Group separators are refused, so "0.512" is not read as 512 where "." groups thousands.
    QLocale regional = locale;
    regional.setNumberOptions(regional.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    double value = regional.toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

TrendTick TrendLog::sample(const QDateTime &time, const std::array<QString, PlotCount> &texts,
                           const QLocale &locale)
{
    TrendTick tick;
    tick.time = time;
    // Reading stops at the first text that fails. For example, if plot 2 (index 1) shows "---",
    // only index 0 gets a value, and indexes 3 and 2 stay empty even when their texts would read.
    for (int plot : SamplingOrder) {
        const std::optional<double> value = readDisplayNumber(texts[static_cast<size_t>(plot)], locale);
        if (!value)
            break;
        tick.values[static_cast<size_t>(plot)] = value;
    }
    return tick;
}

void TrendLog::append(const TrendTick &tick)
{
    // Ticks without any value are dropped. Past Capacity each append removes one tick, so the list
    // stays at 1001.
    if (!tick.values[0] && !tick.values[1] && !tick.values[2] && !tick.values[3])
        return;
    m_ticks.append(tick);
    if (m_ticks.size() > Capacity)
        m_ticks.removeFirst();
}

QString TrendLog::plotName(int plot)
{
    switch (plot) {
    case 0:
        return QStringLiteral("actual volume flow");
    case 1:
        return QStringLiteral("actual face velocity");
    case 2:
        return QStringLiteral("face velocity setpoint");
    case 3:
        return QStringLiteral("simultaneity volume flow setpoint");
    default:
        return QString();
    }
}

QString TrendLog::title(const QString &objectName, const QList<TrendTick> &ticks, const QDateTime &savedAt)
{
    const QString stamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    QString span = QStringLiteral("no samples");
    if (!ticks.isEmpty()) {
        const QDateTime &first = ticks.first().time;
        const QDateTime &last = ticks.last().time;
        // The second end drops its date only when both ends fall on the same day.
        span = first.toString(stamp) + QStringLiteral(" to ") +
               last.toString(first.date() == last.date() ? QStringLiteral("HH:mm:ss") : stamp);
    }
    return QStringLiteral("Trend of %1, %2, saved %3").arg(objectName, span, savedAt.toString(stamp));
}

QString TrendLog::csv(const QList<TrendTick> &ticks, qint16 flowUnit, const QString &title)
{
    const QString flow = unitText(flowUnit);
    // The unit order follows plotName: the flows at 0 and 3, the velocities at 1 and 2.
    const QString units[PlotCount] = {flow, QStringLiteral("m/s"), QStringLiteral("m/s"), flow};
    QString out;
    if (!title.isEmpty())
        out += QLatin1Char('"') + QString(title).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QStringLiteral("\"\n");
    out += QStringLiteral("time");
    for (int plot = 0; plot < PlotCount; ++plot) {
        out += QLatin1Char(',') + plotName(plot);
        if (!units[plot].isEmpty())
            out += QStringLiteral(" [") + units[plot] + QLatin1Char(']');
    }
    out += QLatin1Char('\n');
    for (const TrendTick &tick : ticks) {
        out += tick.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        for (const std::optional<double> &value : tick.values) {
            out += QLatin1Char(',');
            if (value)
                out += QString::number(*value, 'g', 15);
        }
        out += QLatin1Char('\n');
    }
    return out;
}

QList<TrendTick> TrendLog::fromCsv(const QString &text)
{
    QList<TrendTick> ticks;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList cells = line.trimmed().split(QLatin1Char(','));
        // The header has five cells but fails the time check. A title line is skipped by the cell
        // count, or, if its commas happen to make five cells, by the time check.
        if (cells.size() != PlotCount + 1)
            continue;
        TrendTick tick;
        tick.time = QDateTime::fromString(cells.first(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (!tick.time.isValid())
            continue; // the header, a title
        bool any = false;
        for (int plot = 0; plot < PlotCount; ++plot) {
            bool ok = false;
            const double value = cells.at(plot + 1).toDouble(&ok);
            if (ok) {
                tick.values[static_cast<size_t>(plot)] = value;
                any = true;
            }
        }
        // As in append, a line with no value is not kept.
        if (any)
            ticks.append(tick);
    }
    return ticks;
}
