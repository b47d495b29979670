#pragma once

#include "tools/ChartScale.h"
#include "tools/TrendDiagramFactory.h"
#include "tools/TrendLog.h"

#include <QList>
#include <QWidget>
#include <array>
#include <functional>

class QAction;
class QChart;
class QChartView;
class QImage;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QTimer;
class QValueAxis;

// The trend diagram: a strip chart of the actual volume flow (plot 1), the actual face velocity (2),
// the face velocity setpoint (3) and the simultaneity volume flow setpoint (4), sampled from the main
// window's display fields while it runs. The sampling interval, the points across the time axis and
// the two vertical ranges are settings kept in the INI file. The "export" button and the chart's
// context menu save the points as CSV and the chart as a picture.
//
// The axes tick at round values. A value above (or below) the range of its axis is drawn at the edge,
// marked there with triangles of the plot's colour (where the curve leaves the range, then every few
// points); the value itself is kept, and drawn where it is once the range takes it in.
class frmDiagramm : public QWidget
{
    Q_OBJECT
public:
    // Set while a diagram window is open (from its load until it is about to close).
    inline static bool DiagramOpen = false;

    // Loads the window: caption, chart, the stored settings (section "diagramm" of the context's INI
    // file) and the sampling interval. The context's fields are the main window's pages whose display
    // fields are sampled; its flow unit is the unit the flows are shown in.
    explicit frmDiagramm(const TrendDiagramContext &context, QWidget *parent = nullptr);
    ~frmDiagramm() override;

    QLineEdit *txtPlotsEvery() const { return m_text[0]; }
    QLineEdit *txt_X() const { return m_text[1]; }
    QLineEdit *txt_Y1() const { return m_text[2]; }
    QLineEdit *txt_Y2() const { return m_text[3]; }
    QLabel *lbl_info(int index) const { return m_lblInfo.value(index); }
    QLabel *lbl(int index) const { return m_lbl.value(index); }
    QPushButton *cmdStartStop(int index) const
    {
        return index == 0 ? m_cmdStart : index == 1 ? m_cmdStop : nullptr;
    }
    QPushButton *cmdClear() const { return m_cmdClear; }
    QPushButton *cmdClose() const { return m_cmdClose; }
    // "export": a menu with the two report commands of the chart's context menu.
    QPushButton *cmdExport() const { return m_cmdExport; }
    QTimer *Timer1() const { return m_Timer1; }
    QChartView *CWGraph1() const { return m_view; }
    QChart *chart() const { return m_chart; }
    QValueAxis *axis(int index) const; // 1 time (in samples, not shown), 2 volume flow, 3 velocity
    // The time axis shown: axis 1's range in seconds at the sampling interval.
    QValueAxis *timeAxis() const { return m_seconds; }
    // 1..4, as drawn: clipped to the ranges, a level stretch drawn through its ends only
    QLineSeries *plot(int index) const;
    QScatterSeries *marks(int index) const; // 1..4: the points of the plot beyond its axis's range
    QAction *saveCsvAction() const { return m_saveCsv; }
    QAction *savePictureAction() const { return m_savePicture; }
    const TrendLog &log() const { return m_log; }
    // The ticks as TrendLog::csv writes them; called by name from outside the module (the commissioning
    // report takes the trend of the hood shown).
    Q_INVOKABLE QString trendCsv() const;

    // The colour of a settings box's text out of its limits: red, dark enough to read on the box.
    QColor warningTextColour() const;

    void cmdStart_Click();
    void cmdStop_Click();
    void cmdClear_Click();
    void Timer1_Timer();
    // The report commands: ask for a file, then write it. False when cancelled or not written.
    bool savePointsAsCsv();
    bool savePicture();
    // The picture "Save picture…" writes: the chart under the caption (also its "Title" text).
    QImage picture(const QString &caption) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildChart(qint16 flowUnit);
    // The change handlers of the four text boxes; a failure shows "error in Err_<name>_Change".
    void txtPlotsEvery_Change();
    void txt_X_Change();
    void txt_Y1_Change();
    void txt_Y2_Change();
    void runChange(const char *name, const std::function<void()> &change);
    void setRed(QLineEdit *box, bool red);
    void applyTimeRange();
    void setAxisMaximum(int axisIndex, double maximum);
    // Draws the kept points of the plots on an axis again against its range.
    void redrawPlotsOf(int axisIndex);
    int axisIndexOf(int plot) const;
    void tell(const QString &text, PromptIcon icon) const;
    QString chooseFile(const QString &title, const QString &filter, const QString &suffix);

    TrendDiagramContext m_context;
    std::array<QLineEdit *, 4> m_text{};
    QList<QLabel *> m_lblInfo;
    QList<QLabel *> m_lbl;
    QPushButton *m_cmdStart = nullptr;
    QPushButton *m_cmdStop = nullptr;
    QPushButton *m_cmdClear = nullptr;
    QPushButton *m_cmdExport = nullptr;
    QPushButton *m_cmdClose = nullptr;
    QTimer *m_Timer1 = nullptr;
    QChart *m_chart = nullptr;
    QChartView *m_view = nullptr;
    std::array<QValueAxis *, 3> m_axes{};
    QValueAxis *m_seconds = nullptr;
    std::array<QLineSeries *, TrendLog::PlotCount> m_plots{};
    std::array<QScatterSeries *, TrendLog::PlotCount> m_marks{};
    // Where each plot's newest point lies against its axis's range.
    std::array<ChartScale::Edge, TrendLog::PlotCount> m_lastEdge{};
    QAction *m_saveCsv = nullptr;
    QAction *m_savePicture = nullptr;
    TrendLog m_log;
    double m_points = 500; // points across the time axis
    qint64 m_ticks = 0;    // ticks that added points since the last clear; the newest is at m_ticks - 1
    QString m_lastFolder;
};
