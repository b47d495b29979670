#include "frmDiagramm.h"

#include "model/PlugInSettings.h"
#include "model/TextContrast.h"
#include "platform/core/AtomicFile.h"
#include "platform/profile/ProfileFile.h"
#include "tools/ChartScale.h"
#include "tools/DiagramSettings.h"
#include "window/DevicePages.h"
#include "window/LegiblePalette.h"

#include <QAction>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>
#include <stdexcept>

namespace {
constexpr qreal kChartPointSize = 12;

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kLightRed(255, 128, 128);
const QColor kLightBlue(128, 128, 255);
const QColor kLightGrey(220, 220, 220);
const QColor kGrey(164, 164, 164);
constexpr qreal kMarkSize = 9;

Rgb rgbOf(const QColor &colour)
{
    return {colour.red(), colour.green(), colour.blue()};
}

QColor colourOf(const Rgb &rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// Text in the given colour where it reads on the background; otherwise the same hue made darker (or
// lighter) until it does. Lines and curves keep their own colours.
QColor legibleOn(const QColor &text, const QColor &background)
{
    return colourOf(TextContrast::legibleOn(rgbOf(text), rgbOf(background)));
}

QFont chartFont()
{
    QFont font;
    font.setPointSizeF(kChartPointSize);
    return font;
}
} // namespace

frmDiagramm::frmDiagramm(const TrendDiagramContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmDiagramm"));
    // A fixed dialog border without minimise and maximise buttons; as a dialog of the main window it
    // stays out of the task bar.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("diagram - ") + m_context.objectName);
    DiagramOpen = true;
    // The controls "start" disables stay legible while greyed, as in the device window.
    setPalette(LegiblePalette::from(palette()));

    const char *const names[4] = {"txtPlotsEvery", "txt_X", "txt_Y1", "txt_Y2"};
    const QStringList initial = DiagramSettings::defaults();
    // Each box and button has its Alt key; no letter is taken twice.
    const QStringList captions = {QStringLiteral("&plots every:"), QStringLiteral("&X:"),
                                  QStringLiteral("Y&1:"), QStringLiteral("Y&2:")};
    auto *settings = new QHBoxLayout;
    for (int index = 0; index < 4; ++index) {
        auto *info = new QLabel(captions.at(index), this);
        info->setObjectName(QStringLiteral("lbl_info(%1)").arg(index));
        m_lblInfo.append(info);
        auto *box = new QLineEdit(initial.at(index), this);
        box->setObjectName(QLatin1String(names[index]));
        box->setAlignment(Qt::AlignCenter);
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
        box->installEventFilter(this);
        info->setBuddy(box);
        m_text[static_cast<size_t>(index)] = box;
        settings->addWidget(info);
        settings->addWidget(box);
        if (index < 2) {
            auto *hint = new QLabel(
                index == 0 ? QStringLiteral("(200 - 3600) ms") : QStringLiteral("(100 - 1000)"), this);
            hint->setObjectName(QStringLiteral("lbl(%1)").arg(index));
            m_lbl.append(hint);
            settings->addWidget(hint);
        }
        settings->addSpacing(12);
    }
    settings->addStretch(1);

    buildChart(m_context.flowUnit);

    m_cmdStart = new QPushButton(QStringLiteral("&start"), this);
    m_cmdStart->setObjectName(QStringLiteral("cmdStartStop(0)"));
    m_cmdStop = new QPushButton(QStringLiteral("s&top"), this);
    m_cmdStop->setObjectName(QStringLiteral("cmdStartStop(1)"));
    m_cmdStop->setEnabled(false);
    m_cmdClear = new QPushButton(QStringLiteral("c&lear"), this);
    m_cmdClear->setObjectName(QStringLiteral("cmdClear"));
    // The reports of the chart's context menu, also where everyone sees them.
    m_cmdExport = new QPushButton(QStringLiteral("&export"), this);
    m_cmdExport->setObjectName(QStringLiteral("cmdExport"));
    auto *reports = new QMenu(m_cmdExport);
    reports->addAction(m_saveCsv);
    reports->addAction(m_savePicture);
    m_cmdExport->setMenu(reports);
    m_cmdClose = new QPushButton(QStringLiteral("&close"), this);
    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdStart);
    buttons->addWidget(m_cmdStop);
    buttons->addWidget(m_cmdClear);
    buttons->addWidget(m_cmdExport);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdClose);

    auto *column = new QVBoxLayout(this);
    column->addLayout(settings);
    column->addWidget(m_view, 1);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);

    m_Timer1 = new QTimer(this);
    m_Timer1->setObjectName(QStringLiteral("Timer1"));

    connect(m_cmdStart, &QPushButton::clicked, this, &frmDiagramm::cmdStart_Click);
    connect(m_cmdStop, &QPushButton::clicked, this, &frmDiagramm::cmdStop_Click);
    connect(m_cmdClear, &QPushButton::clicked, this, &frmDiagramm::cmdClear_Click);
    connect(m_cmdClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_Timer1, &QTimer::timeout, this, &frmDiagramm::Timer1_Timer);
    connect(txtPlotsEvery(), &QLineEdit::textChanged, this, &frmDiagramm::txtPlotsEvery_Change);
    connect(txt_X(), &QLineEdit::textChanged, this, &frmDiagramm::txt_X_Change);
    connect(txt_Y1(), &QLineEdit::textChanged, this, &frmDiagramm::txt_Y1_Change);
    connect(txt_Y2(), &QLineEdit::textChanged, this, &frmDiagramm::txt_Y2_Change);

    // The stored settings; each one that differs runs its box's change handling. A flow range stored in
    // another flow unit comes back as the same flow in the unit shown. A setting the user's file lacks
    // comes from the site's defaults; the flow range's unit comes from the file its range came from.
    const QStringList keys = DiagramSettings::keys();
    const ProfileText userFile = ProfileFile::load(m_context.iniFile).value_or(ProfileText());
    const ProfileText siteFile = ProfileFile::read(SiteIniFileName());
    const QString missing = QStringLiteral("\n"); // no value holds a line break
    const auto holding = [&](const QString &key) -> const ProfileText & {
        return userFile.read(DiagramSettings::section(), key, missing, 255) != missing ? userFile : siteFile;
    };
    for (int index = 0; index < 4; ++index) {
        const ProfileText &source = holding(keys.at(index));
        QString stored = source.read(DiagramSettings::section(), keys.at(index), initial.at(index), 255);
        if (index == 2)
            stored = DiagramSettings::y1InUnit(
                stored, source.read(DiagramSettings::section(), DiagramSettings::y1UnitKey(), QString(), 255),
                m_context.flowUnit);
        m_text[static_cast<size_t>(index)]->setText(stored);
    }
    // The stored interval is taken as it is (at least 100 ms), beyond the limits of typing.
    m_Timer1->setInterval(DiagramSettings::intervalAtLoad(txtPlotsEvery()->text()));
    applyTimeRange();

    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

frmDiagramm::~frmDiagramm()
{
    DiagramOpen = false;
}

void frmDiagramm::buildChart(qint16 flowUnit)
{
    // The frame, where the axes write their labels, and the plot area are light grey; the grey draws
    // the plot area's border and the grid. Each text reads at the legible contrast on the light grey:
    // the blue flow axis does in its own colour, the red velocity axis writes in a darker red.
    m_chart = new QChart();
    m_chart->setTitle(QString());
    m_chart->setBackgroundBrush(kLightGrey);
    m_chart->setBackgroundRoundness(0);
    m_chart->setPlotAreaBackgroundBrush(kLightGrey);
    m_chart->setPlotAreaBackgroundPen(QPen(kGrey, 1));
    m_chart->setPlotAreaBackgroundVisible(true);
    m_chart->legend()->setFont(chartFont());
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chart->legend()->setLabelColor(legibleOn(Qt::black, kLightGrey));

    auto makeAxis = [&](double maximum, const QString &title, const QColor &colour) {
        auto *axis = new QValueAxis(m_chart);
        axis->setRange(0, maximum);
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0);
        axis->setTickInterval(ChartScale::tickInterval(maximum));
        axis->setLabelsFont(chartFont());
        axis->setTitleFont(chartFont());
        axis->setTitleText(title);
        axis->setGridLineColor(kGrey);
        const QColor line = colour.isValid() ? colour : QColor(Qt::black);
        const QColor text = legibleOn(line, kLightGrey);
        axis->setLinePenColor(line);
        axis->setLabelsColor(text);
        axis->setTitleBrush(text);
        return axis;
    };
    // The points lie on an axis of sample counts, which is not shown; the axis shown under the plot
    // counts seconds, the same range times the sampling interval.
    m_axes[0] = makeAxis(m_points, QString(), QColor());
    m_axes[0]->setLabelFormat(QStringLiteral("%.0f"));
    m_axes[0]->setVisible(false);
    m_seconds = makeAxis(m_points * 0.5, QStringLiteral("time [s]"), QColor());
    m_seconds->setLabelFormat(QStringLiteral("%g"));
    m_axes[1] = makeAxis(220, DiagramSettings::flowAxisCaption(flowUnit), kBlue);
    m_axes[2] = makeAxis(1.1, QStringLiteral("velocity [m/s]"), kRed);
    // Labels as short as their values: "50" rather than "50.0", "0.25" rather than "0.3".
    m_axes[1]->setLabelFormat(QStringLiteral("%g"));
    m_axes[2]->setLabelFormat(QStringLiteral("%g"));
    m_axes[2]->setGridLineVisible(false);
    m_chart->addAxis(m_axes[0], Qt::AlignBottom);
    m_chart->addAxis(m_seconds, Qt::AlignBottom);
    m_chart->addAxis(m_axes[1], Qt::AlignLeft);
    m_chart->addAxis(m_axes[2], Qt::AlignRight);

    // Actual values solid, setpoints dashed: the two kinds stay apart also where their colours meet.
    const QColor colours[4] = {kBlue, kRed, kLightRed, kLightBlue};
    for (int plot = 0; plot < TrendLog::PlotCount; ++plot) {
        auto *series = new QLineSeries(m_chart);
        series->setName(TrendLog::plotName(plot));
        QPen pen(colours[plot]);
        pen.setWidthF(2);
        pen.setStyle(plot < 2 ? Qt::SolidLine : Qt::DashLine);
        series->setPen(pen);
        m_chart->addSeries(series);
        series->attachAxis(m_axes[0]);
        // Flows (plots 1 and 4) against the volume-flow axis, velocities against the velocity axis.
        series->attachAxis(m_axes[static_cast<size_t>(axisIndexOf(plot) - 1)]);
        m_plots[static_cast<size_t>(plot)] = series;

        auto *marks = new QScatterSeries(m_chart);
        marks->setName(TrendLog::plotName(plot) + QStringLiteral(" out of range"));
        marks->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
        marks->setMarkerSize(kMarkSize);
        marks->setColor(colours[plot]);
        marks->setBorderColor(colours[plot]);
        m_chart->addSeries(marks);
        marks->attachAxis(m_axes[0]);
        marks->attachAxis(m_axes[static_cast<size_t>(axisIndexOf(plot) - 1)]);
        for (QLegendMarker *marker : m_chart->legend()->markers(marks))
            marker->setVisible(false);
        m_marks[static_cast<size_t>(plot)] = marks;
    }

    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("CWGraph1"));
    m_view->setRenderHint(QPainter::Antialiasing, true);
    // Wide enough for the four plot names side by side in the legend.
    m_view->setMinimumSize(960, 460);
    m_saveCsv = new QAction(QStringLiteral("Save points as &CSV…"), m_view);
    m_savePicture = new QAction(QStringLiteral("Save &picture…"), m_view);
    m_view->addAction(m_saveCsv);
    m_view->addAction(m_savePicture);
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_saveCsv, &QAction::triggered, this, &frmDiagramm::savePointsAsCsv);
    connect(m_savePicture, &QAction::triggered, this, &frmDiagramm::savePicture);
}

int frmDiagramm::axisIndexOf(int plot) const
{
    return plot == 0 || plot == 3 ? 2 : 3;
}

QValueAxis *frmDiagramm::axis(int index) const
{
    return index >= 1 && index <= 3 ? m_axes[static_cast<size_t>(index - 1)] : nullptr;
}

QLineSeries *frmDiagramm::plot(int index) const
{
    return index >= 1 && index <= TrendLog::PlotCount ? m_plots[static_cast<size_t>(index - 1)] : nullptr;
}

QScatterSeries *frmDiagramm::marks(int index) const
{
    return index >= 1 && index <= TrendLog::PlotCount ? m_marks[static_cast<size_t>(index - 1)] : nullptr;
}

QColor frmDiagramm::warningTextColour() const
{
    return legibleOn(kRed, txtPlotsEvery()->palette().color(QPalette::Base));
}

void frmDiagramm::tell(const QString &text, PromptIcon icon) const
{
    if (m_context.tell)
        m_context.tell(text, icon);
}

void frmDiagramm::runChange(const char *name, const std::function<void()> &change)
{
    try {
        change();
    } catch (const std::exception &) {
        tell(QStringLiteral("error in Err_") + QLatin1String(name) + QStringLiteral("_Change"),
             PromptIcon::None);
    }
}

void frmDiagramm::setRed(QLineEdit *box, bool red)
{
    // Red that reads on the box in each state, greyed (while sampling) included.
    QPalette colours = box->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colours.setColor(group, QPalette::Text,
                         red ? legibleOn(kRed, colours.color(group, QPalette::Base))
                             : palette().color(group, QPalette::Text));
    box->setPalette(colours);
}

void frmDiagramm::setAxisMaximum(int axisIndex, double maximum)
{
    // An axis needs room between its ends.
    if (!std::isfinite(maximum) || maximum <= 0)
        throw std::invalid_argument("axis range");
    QValueAxis *axis = m_axes[static_cast<size_t>(axisIndex - 1)];
    axis->setRange(0, maximum);
    axis->setTickInterval(ChartScale::tickInterval(maximum));
    redrawPlotsOf(axisIndex);
}

void frmDiagramm::redrawPlotsOf(int axisIndex)
{
    const double maximum = m_axes[static_cast<size_t>(axisIndex - 1)]->max();
    const int spacing = ChartScale::markSpacing(m_points);
    const QList<TrendTick> &ticks = m_log.ticks();
    // The kept ticks are the newest ones, one per point position: the last is at m_ticks - 1.
    const qint64 first = m_ticks - ticks.size();
    for (int plot = 0; plot < TrendLog::PlotCount; ++plot) {
        if (axisIndexOf(plot) != axisIndex)
            continue;
        QList<QPointF> shown;
        QList<QPointF> beyond;
        ChartScale::Edge before = ChartScale::Inside;
        for (qsizetype index = 0; index < ticks.size(); ++index) {
            const std::optional<double> &value = ticks.at(index).values[static_cast<size_t>(plot)];
            if (!value)
                continue;
            const ChartScale::Clipped clipped = ChartScale::clip(*value, maximum);
            const QPointF point(double(first + index), clipped.shown);
            ChartScale::appendPoint(shown, point);
            if (ChartScale::marked(clipped.edge, before, first + index, spacing))
                beyond.append(point);
            before = clipped.edge;
        }
        m_plots[static_cast<size_t>(plot)]->replace(shown);
        m_marks[static_cast<size_t>(plot)]->replace(beyond);
        m_lastEdge[static_cast<size_t>(plot)] = before;
    }
}

void frmDiagramm::txtPlotsEvery_Change()
{
    runChange("txtPlotsEvery", [this] {
        const DiagramSettings::Interval interval =
            DiagramSettings::plotsEveryChanged(txtPlotsEvery()->text());
        setRed(txtPlotsEvery(), interval.red);
        m_Timer1->setInterval(interval.ms);
        applyTimeRange();
    });
}

void frmDiagramm::txt_X_Change()
{
    runChange("txt_X", [this] {
        const DiagramSettings::Points points = DiagramSettings::xChanged(txt_X()->text());
        setRed(txt_X(), points.red);
        m_points = points.points;
        m_axes[0]->setTickInterval(ChartScale::tickInterval(m_points));
        applyTimeRange();
        // The marks' spacing follows the axis's width.
        redrawPlotsOf(2);
        redrawPlotsOf(3);
    });
}

void frmDiagramm::txt_Y1_Change()
{
    runChange("txt_Y1", [this] { setAxisMaximum(2, DiagramSettings::y1Maximum(txt_Y1()->text())); });
}

void frmDiagramm::txt_Y2_Change()
{
    runChange("txt_Y2", [this] { setAxisMaximum(3, DiagramSettings::y2Maximum(txt_Y2()->text())); });
}

void frmDiagramm::applyTimeRange()
{
    // The newest point stays at the right edge once the plots hold more points than the axis shows.
    const double newest = double(m_ticks - 1);
    if (newest > m_points)
        m_axes[0]->setRange(newest - m_points, newest);
    else
        m_axes[0]->setRange(0, m_points);
    // The interval changes only while sampling is stopped; the seconds are those of the interval set.
    const double seconds = (m_Timer1 ? m_Timer1->interval() : 500) / 1000.0;
    m_seconds->setRange(m_axes[0]->min() * seconds, m_axes[0]->max() * seconds);
    m_seconds->setTickInterval(ChartScale::tickInterval(m_points * seconds));
}

void frmDiagramm::cmdStart_Click()
{
    m_Timer1->start();
    m_cmdStart->setEnabled(false);
    m_cmdStop->setEnabled(true);
    for (QWidget *control : {static_cast<QWidget *>(m_lblInfo.at(0)), static_cast<QWidget *>(txtPlotsEvery()),
                             static_cast<QWidget *>(m_lbl.at(0)), static_cast<QWidget *>(m_cmdClear)})
        control->setEnabled(false);
}

void frmDiagramm::cmdStop_Click()
{
    m_Timer1->stop();
    m_cmdStop->setEnabled(false);
    m_cmdStart->setEnabled(true);
    for (QWidget *control : {static_cast<QWidget *>(m_lblInfo.at(0)), static_cast<QWidget *>(txtPlotsEvery()),
                             static_cast<QWidget *>(m_lbl.at(0)), static_cast<QWidget *>(m_cmdClear)})
        control->setEnabled(true);
}

void frmDiagramm::cmdClear_Click()
{
    for (QLineSeries *series : m_plots)
        series->clear();
    for (QScatterSeries *series : m_marks)
        series->clear();
    m_lastEdge.fill(ChartScale::Inside);
    m_log.clear();
    m_ticks = 0;
    txt_X_Change();
}

void frmDiagramm::Timer1_Timer()
{
    try {
        std::array<QString, TrendLog::PlotCount> texts;
        for (int plot = 0; plot < TrendLog::PlotCount; ++plot)
            texts[static_cast<size_t>(plot)] =
                m_context.fields->txtMyNVCP(TrendLog::DisplayFields[static_cast<size_t>(plot)])->text();
        const TrendTick tick = TrendLog::sample(QDateTime::currentDateTime(), texts);
        if (!tick.values[0])
            return; // plot 1 is read first: nothing was appended
        const double x = double(m_ticks);
        const double oldest = x - (TrendLog::Capacity - 1);
        const int spacing = ChartScale::markSpacing(m_points);
        // Each plot's points are replaced in one step: the chart lays a series out again at every change
        // of its points, and an append and a removal would be two.
        auto withoutStale = [oldest](QList<QPointF> points) {
            ChartScale::dropBefore(points, oldest);
            return points;
        };
        for (int plot : TrendLog::SamplingOrder) {
            const std::optional<double> &value = tick.values[static_cast<size_t>(plot)];
            if (!value)
                break;
            const ChartScale::Clipped clipped =
                ChartScale::clip(*value, m_axes[static_cast<size_t>(axisIndexOf(plot) - 1)]->max());
            QLineSeries *series = m_plots[static_cast<size_t>(plot)];
            QList<QPointF> points = withoutStale(series->points());
            ChartScale::appendPoint(points, QPointF(x, clipped.shown));
            series->replace(points);
            QScatterSeries *marks = m_marks[static_cast<size_t>(plot)];
            ChartScale::Edge &before = m_lastEdge[static_cast<size_t>(plot)];
            const bool mark = ChartScale::marked(clipped.edge, before, m_ticks, spacing);
            before = clipped.edge;
            if (mark || (marks->count() > 0 && marks->at(0).x() < oldest)) {
                QList<QPointF> beyond = marks->points();
                while (!beyond.isEmpty() && beyond.first().x() < oldest)
                    beyond.removeFirst();
                if (mark)
                    beyond.append(QPointF(x, clipped.shown));
                marks->replace(beyond);
            }
        }
        ++m_ticks;
        m_log.append(tick);
        applyTimeRange();
    } catch (const std::exception &) {
        // A failing tick ends silently; the next one tries again.
    }
}

QString frmDiagramm::chooseFile(const QString &title, const QString &filter, const QString &suffix)
{
    const QString folder = m_lastFolder.isEmpty() ? QDir::homePath() : m_lastFolder;
    QString path = m_context.chooseFile ? m_context.chooseFile({title, folder, filter, true}) : QString();
    if (path.isEmpty())
        return path;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + suffix;
    m_lastFolder = QFileInfo(path).absolutePath();
    return path;
}

bool frmDiagramm::savePointsAsCsv()
{
    const QString path = chooseFile(QStringLiteral("Save points as CSV"), QStringLiteral("CSV files (*.csv)"),
                                    QStringLiteral("csv"));
    if (path.isEmpty())
        return false;
    QString reason;
    const QString title = TrendLog::title(m_context.objectName, m_log.ticks(), QDateTime::currentDateTime());
    if (AtomicFile::write(path, TrendLog::csv(m_log.ticks(), m_context.flowUnit, title).toUtf8(), &reason))
        return true;
    tell(QStringLiteral("The points could not be saved to ") + path + QStringLiteral(": ") + reason,
         PromptIcon::Error);
    return false;
}

bool frmDiagramm::savePicture()
{
    const QString path = chooseFile(QStringLiteral("Save picture"), QStringLiteral("PNG pictures (*.png)"),
                                    QStringLiteral("png"));
    if (path.isEmpty())
        return false;
    QByteArray png;
    QBuffer buffer(&png);
    QString reason = QStringLiteral("the picture could not be encoded");
    if (buffer.open(QIODevice::WriteOnly) &&
        picture(TrendLog::title(m_context.objectName, m_log.ticks(), QDateTime::currentDateTime()))
            .save(&buffer, "PNG") &&
        AtomicFile::write(path, png, &reason))
        return true;
    tell(QStringLiteral("The picture could not be saved to ") + path + QStringLiteral(": ") + reason,
         PromptIcon::Error);
    return false;
}

QImage frmDiagramm::picture(const QString &caption) const
{
    // The chart under a caption line, so a picture in a report still says which hood and when; the
    // caption also goes into the file's "Title" text.
    const QImage chart = m_view->grab().toImage();
    const qreal scale = chart.devicePixelRatio();
    const QFont font = chartFont();
    const int captionHeight = QFontMetrics(font).height() * 3 / 2;
    QImage image(chart.width(), chart.height() + qRound(captionHeight * scale), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(kLightGrey);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(legibleOn(Qt::black, kLightGrey));
    const QSizeF logical = QSizeF(image.size()) / scale;
    painter.drawText(QRectF(8, 0, logical.width() - 16, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     caption);
    painter.drawImage(QPointF(0, captionHeight), chart);
    painter.end();
    image.setText(QStringLiteral("Title"), caption);
    return image;
}

void frmDiagramm::closeEvent(QCloseEvent *event)
{
    DiagramOpen = false;
    m_Timer1->stop();
    // The settings are kept as they stand, also when they are out of range; the flow range with its unit.
    // One write of the file for all of them; settings that were not kept are said with the reason.
    QString error;
    std::optional<ProfileText> settingsFile = loadSettingsForChange(m_context.iniFile, &error);
    if (settingsFile) {
        const QStringList keys = DiagramSettings::keys();
        for (int index = 0; index < 4; ++index)
            settingsFile->write(DiagramSettings::section(), keys.at(index),
                                m_text[static_cast<size_t>(index)]->text().trimmed());
        settingsFile->write(DiagramSettings::section(), DiagramSettings::y1UnitKey(),
                            QString::number(m_context.flowUnit));
    }
    if (!settingsFile || !storeSettings(m_context.iniFile, *settingsFile, &error))
        tell(QStringLiteral("The diagram's settings were not saved: ") + error, PromptIcon::Error);
    event->accept();
}

void frmDiagramm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool frmDiagramm::eventFilter(QObject *watched, QEvent *event)
{
    // Focus on a settings box selects its whole text (after the click that gave the focus).
    if (event->type() == QEvent::FocusIn) {
        if (auto *box = qobject_cast<QLineEdit *>(watched))
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
    }
    return QWidget::eventFilter(watched, event);
}

QString frmDiagramm::trendCsv() const
{
    return TrendLog::csv(m_log.ticks(), m_context.flowUnit);
}
