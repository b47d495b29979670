#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <array>
#include <optional>

// One tick of the trend diagram: when it was taken and the value each plot got (plot 1..4 at 0..3).
struct TrendTick
{
    QDateTime time;
    std::array<std::optional<double>, 4> values;
    bool operator==(const TrendTick &) const = default;
};

// The sampling of the trend diagram without widgets: which display field each plot reads, the order a
// tick reads them in, how a display text reads as a number, and the ticks kept for export.
class TrendLog
{
public:
    static constexpr int PlotCount = 4;
    // The display fields of plots 1..4: actual volume flow, actual face velocity, face velocity setpoint,
    // simultaneity volume flow setpoint.
    static constexpr std::array<int, PlotCount> DisplayFields{35, 37, 38, 40};
    // A tick reads plot 1, 2, 4, 3 (0-based 0, 1, 3, 2).
    static constexpr std::array<int, PlotCount> SamplingOrder{0, 1, 3, 2};
    // Ticks kept: the widest time axis shows 1000 points after the first.
    static constexpr int Capacity = 1001;

    // A display text as a number in the user's regional format; texts in the device's own form ("0.512")
    // read too where the region uses another decimal sign. Nothing for "---" and other non-numbers.
    static std::optional<double> readDisplayNumber(const QString &text,
                                                   const QLocale &locale = QLocale::system());
    // One tick over the display texts of plots 1..4: the values in sampling order, up to the first text
    // that does not read; the plots after it get nothing.
    static TrendTick sample(const QDateTime &time, const std::array<QString, PlotCount> &texts,
                            const QLocale &locale = QLocale::system());

    // Keeps a tick that gave at least one value; the oldest goes beyond Capacity.
    void append(const TrendTick &tick);
    void clear() { m_ticks.clear(); }
    const QList<TrendTick> &ticks() const { return m_ticks; }

    // The ticks as comma-separated text with a header: time stamp, then plots 1..4 in the units shown
    // (flows in the flow unit, velocities in m/s). Numbers use "." and empty cells mark plots that got no
    // value in a tick. A title, where given, comes first as a line of one (quoted) field.
    static QString csv(const QList<TrendTick> &ticks, qint16 flowUnit, const QString &title = QString());
    // The ticks of such a text (title line or not); lines that do not read as a tick are passed over.
    static QList<TrendTick> fromCsv(const QString &text);
    // What a saved report of the trend is of: "Trend of Lab2/Floor3/Hood7, 2024-03-05 09:30:00 to
    // 09:31:40, saved 2024-03-05 09:32:00" (the dates of both ends where they differ; "no samples"
    // without ticks).
    static QString title(const QString &objectName, const QList<TrendTick> &ticks, const QDateTime &savedAt);
    // The captions of plots 1..4 (without unit).
    static QString plotName(int plot);

private:
    QList<TrendTick> m_ticks;
};
