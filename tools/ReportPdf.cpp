/*
 * Renders a commissioning report into PDF bytes in memory: a title page, one page run per hood,
 * then a summary page. PageCursor tracks the vertical position on the current page. Each block
 * first measures its wrapped height, then asks need() for room, which may start a new page headed
 * by the current continuation line, then draws and moves down. The page functions set that line
 * before their first block, so a hood or summary that runs over is named on the next page.
 */
#include "ReportPdf.h"

#include "CommissioningReport.h"
#include "model/FlowUnit.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

namespace {
// Points: the writer's resolution is set to 72 per inch, so one unit is one point.
constexpr int Resolution = 72;

// Writes lines top-down and starts a new page when the next block does not fit.
class PageCursor
{
public:
    PageCursor(QPdfWriter &writer, QPainter &painter) : m_writer(writer), m_painter(painter)
    {
        // At 72 per inch, the printable area of A4 with 20 mm margins is about 482 by 729 points.
        // Only its size is used, since m_y counts from 0 on each page.
        m_area = m_writer.pageLayout().paintRectPixels(Resolution);
        m_area.moveTo(0, 0);
    }

    int width() const { return m_area.width(); }
    int y() const { return m_y; }
    void skip(int height) { m_y += height; }
    void newPage()
    {
        m_writer.newPage();
        m_y = 0;
    }
    // Room for `height` more on this page, else a new page headed by the continuation line.
    void need(int height)
    {
        // The m_y > 0 test stops a block taller than a page from starting page after page: on an
        // empty page it is drawn as it is. The heading's own text() call runs at m_y 0, so it
        // never starts a further page.
        if (m_y > 0 && m_y + height > m_area.height()) {
            newPage();
            if (!m_continued.isEmpty()) {
                const QString line = m_continued;
                text(line, 9, true);
                m_y += 4;
            }
        }
    }
    // What a page that a block runs over to is headed with ("Hood7 (continued)"); empty for none.
    void setContinued(const QString &line) { m_continued = line; }

    void text(const QString &text, int size, bool bold = false, int indent = 0)
    {
        QFont font = m_painter.font();
        font.setPointSize(size);
        font.setBold(bold);
        m_painter.setFont(font);
        // Measured in a box 10000 points tall so the wrapped height is known before need() decides
        // on a page break.
        const QRect bounds(indent, 0, width() - indent, 10000);
        const QRect needed = m_painter.boundingRect(bounds, Qt::TextWordWrap, text);
        need(needed.height());
        m_painter.drawText(QRect(indent, m_y, width() - indent, needed.height()), Qt::TextWordWrap, text);
        m_y += needed.height();
    }

    // A row of cells at the given column starts (the last cell runs to the right edge).
    void row(const QStringList &cells, const QList<int> &columns, int size, bool bold = false)
    {
        QFont font = m_painter.font();
        font.setPointSize(size);
        font.setBold(bold);
        m_painter.setFont(font);
        int height = 0;
        QList<QRect> rects;
        // Cells beyond the columns, or columns beyond the cells, are left out.
        for (int i = 0; i < cells.size() && i < columns.size(); ++i) {
            // Each cell ends 6 points before the next column. With columns {0, 130} on a 482-point
            // page, the cells span 0..124 and 130..482.
            const int right = i + 1 < columns.size() ? columns.at(i + 1) - 6 : width();
            const QRect bounds(columns.at(i), 0, right - columns.at(i), 10000);
            const QRect needed = m_painter.boundingRect(bounds, Qt::TextWordWrap, cells.at(i));
            rects.append(bounds);
            // The row takes the height of its tallest wrapped cell, and every cell is drawn in
            // that height.
            height = std::max(height, needed.height());
        }
        need(height);
        for (int i = 0; i < rects.size(); ++i)
            m_painter.drawText(QRect(rects.at(i).left(), m_y, rects.at(i).width(), height), Qt::TextWordWrap,
                               cells.at(i));
        m_y += height + 2;
    }

    void rule()
    {
        need(6);
        m_painter.drawLine(0, m_y + 2, width(), m_y + 2);
        m_y += 6;
    }

    QPainter &painter() { return m_painter; }

private:
    QPdfWriter &m_writer;
    QPainter &m_painter;
    QRect m_area;
    int m_y = 0;
    QString m_continued;
};

void titlePage(PageCursor &page, const CommissioningReport &report)
{
    page.skip(120);
    page.text(QStringLiteral("Commissioning report"), 26, true);
    page.skip(24);
    const QList<int> columns{0, 130};
    // An empty technician is printed as a note instead of a blank.
    const QString technician =
        report.technician.isEmpty() ? QStringLiteral("(not set in the options)") : report.technician;
    const QList<QStringList> rows{
        {QStringLiteral("Site / system :"), report.site},
        {QStringLiteral("Network :"), report.network},
        {QStringLiteral("Subsystem :"), report.subsystem},
        {QStringLiteral("Date :"), report.madeAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
        {QStringLiteral("Technician :"), technician},
        {QStringLiteral("Hoods :"), QString::number(report.hoods.size())},
        {QStringLiteral("Volume flows in :"), unitText(report.flowUnit)},
        {QStringLiteral("Reference :"),
         report.reference ? report.referenceText() : QStringLiteral("none (no comparison)")},
    };
    for (const QStringList &row : rows)
        page.row(row, columns, 12);
    page.skip(80);
    page.text(QStringLiteral("Signed: ______________________________     Date: ________________"), 12);
}

void trendPicture(PageCursor &page, const ReportHood &hood, qint16 flowUnit)
{
    // Plot 1 (actual volume flow) and plot 4 (simultaneity setpoint) share the flow axis.
    QList<QPointF> actual;
    QList<QPointF> setpoint;
    double low = 0;
    double high = 0;
    bool any = false;
    // Needs a non-empty trend; hoodPage calls this only when hood.trend has ticks.
    const QDateTime first = hood.trend.first().time;
    // Time is scaled to 0..1 of the whole span, and the span is at least 1 second so it is never
    // zero. Ticks at 0, 300 and 600 s give x values of 0, 0.5 and 1.
    const double span = std::max<qint64>(1, first.secsTo(hood.trend.last().time));
    for (const TrendTick &tick : hood.trend) {
        const double x = first.secsTo(tick.time) / span;
        // Indexes 0 and 3 of each tick are the two flow plots. A missing value is skipped, and low
        // and high cover both series.
        for (int plot : {0, 3}) {
            const std::optional<double> value = tick.values[static_cast<size_t>(plot)];
            if (!value)
                continue;
            low = any ? std::min(low, *value) : *value;
            high = any ? std::max(high, *value) : *value;
            any = true;
            (plot == 0 ? actual : setpoint).append({x, *value});
        }
    }
    if (!any)
        return;
    // A flat range is widened to one unit: values all at 120 give an axis of 120..121, so the
    // scaling below never divides by zero.
    if (high - low < 1)
        high = low + 1;
    // A 600 s span prints as 10 min.
    page.text(
        QStringLiteral("Trend of the last %1 min (actual volume flow, simultaneity setpoint; %2 to %3 %4)")
            .arg(std::ceil(span / 60.0))
            .arg(low, 0, 'f', 0)
            .arg(high, 0, 'f', 0)
            .arg(unitText(flowUnit)),
        9, true);
    const int height = 90;
    // Keeps the picture whole on one page; the box starts 2 points under the title.
    page.need(height + 6);
    QPainter &painter = page.painter();
    const QRectF box(0, page.y() + 2, page.width(), height);
    painter.save();
    painter.setPen(QPen(Qt::gray, 0.5));
    painter.drawRect(box);
    const auto plot = [&](const QList<QPointF> &points, const QColor &colour) {
        // A series with fewer than two points draws no line, though the box is still drawn.
        if (points.size() < 2)
            return;
        QPainterPath path;
        for (int i = 0; i < points.size(); ++i) {
            const QPointF at(box.left() + points.at(i).x() * box.width(),
                             box.bottom() - (points.at(i).y() - low) / (high - low) * box.height());
            i == 0 ? path.moveTo(at) : path.lineTo(at);
        }
        painter.setPen(QPen(colour, 1));
        painter.drawPath(path);
    };
    // The setpoint is drawn first so the actual flow lies over it where the two meet.
    plot(setpoint, QColor(0, 128, 0));
    plot(actual, QColor(0, 0, 192));
    painter.restore();
    page.skip(height + 8);
}

void hoodPage(PageCursor &page, const CommissioningReport &report, const ReportHood &hood)
{
    // Each hood begins on a fresh page. The continuation line is set before the heading so that a
    // run-over page names this hood.
    page.newPage();
    page.setContinued(QStringLiteral("%1 (continued)").arg(hood.objectName));
    page.text(hood.name, 18, true);
    page.rule();
    const QList<int> identity{0, 110};
    for (const ReportLine &line : hood.identity)
        page.row({line.caption, line.value}, identity, 10);
    // An unread hood ends after its identity and the reason, with no live values, trend, settings
    // or comparison.
    if (!hood.valuesRead) {
        page.skip(10);
        page.text(QStringLiteral("No values were read from this hood: %1").arg(hood.unread), 11, true);
        if (report.reference)
            page.text(QStringLiteral("It was not compared with the reference."), 10);
        return;
    }
    const QList<int> columns{12, 210, 400};
    page.skip(8);
    page.text(QStringLiteral("Live values at %1")
                  .arg(report.madeAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
              12, true);
    for (const ReportLine &line : hood.live)
        page.row({line.caption, line.value, line.unit}, columns, 9);
    if (!hood.trend.isEmpty()) {
        page.skip(6);
        trendPicture(page, hood, report.flowUnit);
    }
    page.skip(8);
    page.text(QStringLiteral("Settings"), 12, true);
    for (const ReportSection &section : hood.settings) {
        // Asks for 40 points so that a section title is not left alone at the foot of a page.
        page.need(40);
        page.text(section.title, 10, true, 6);
        for (const ReportLine &line : section.lines)
            page.row({line.caption, line.value, line.unit}, columns, 9);
    }
    if (hood.comparison) {
        page.skip(8);
        page.text(QStringLiteral("Against the reference: %1").arg(hood.comparison->summary()), 12, true);
        const QList<int> diff{12, 110, 250, 330, 410};
        // The header row is printed only with the first differing row, so a hood with no
        // differences gets its summary line and no table.
        bool header = false;
        for (const ComparisonRow &row : hood.comparison->rows()) {
            if (!row.differs)
                continue;
            if (!header) {
                page.row({QStringLiteral("data point"), QStringLiteral("caption"),
                          QStringLiteral("reference"), QStringLiteral("now"), QStringLiteral("difference")},
                         diff, 9, true);
                header = true;
            }
            page.row(
                {row.name, row.caption, row.saved, row.now, row.difference + QLatin1Char(' ') + row.unit},
                diff, 9);
        }
    }
}

void summaryPage(PageCursor &page, const CommissioningReport &report)
{
    // The summary starts its own page, and its continuation line replaces the last hood's.
    page.newPage();
    page.setContinued(QStringLiteral("Summary (continued)"));
    page.text(QStringLiteral("Summary"), 18, true);
    page.text(QStringLiteral("%1, %2").arg(report.subsystemPath(),
                                           report.madeAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
              10);
    page.rule();
    const QList<int> columns{0, 90, 180, 330};
    page.row(CommissioningReport::summaryHeader(), columns, 10, true);
    for (const CommissioningReport::SummaryRow &row : report.summary())
        page.row({row.hood, row.state, row.alarms, row.reference}, columns, 10);
    page.skip(40);
    page.text(QStringLiteral("Signed: ______________________________     Date: ________________"), 12);
}
} // namespace

QByteArray ReportPdf::render(const CommissioningReport &report)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in this inner scope so it is destroyed before bytes is returned;
        // painter.end() completes the document in the buffer first.
        QPdfWriter writer(&buffer);
        writer.setResolution(Resolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("Commissioning report %1").arg(report.subsystemPath()));
        writer.setCreator(QStringLiteral("zx01"));
        QPainter painter;
        // If painting cannot start, an empty array is returned.
        if (!painter.begin(&writer))
            return {};
        // Plain glyphs, no ligatures: the PDF's text reads back (and copies) as it was written, "fl" as
        // two letters.
        QFont font = painter.font();
        font.setStyleStrategy(QFont::PreferNoShaping);
        painter.setFont(font);
        PageCursor page(writer, painter);
        titlePage(page, report);
        for (const ReportHood &hood : report.hoods)
            hoodPage(page, report, hood);
        summaryPage(page, report);
        painter.end();
    }
    return bytes;
}
