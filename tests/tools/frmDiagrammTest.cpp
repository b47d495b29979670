// The trend diagram window on a set of display fields: first use, the settings and their INI keys (the
// flow range with its unit), the sampling with its order and scrolling, round ticks, curves beyond the
// range, start/stop/clear/close, the change error boxes, the reports from the context menu and the
// "export" button, and the contrast of every text of the chart.
#include "tools/diagram/frmDiagramm.h"

#include "model/TextContrast.h"
#include "platform/profile/ProfileFile.h"
#include "platform/ui/ScriptedPrompts.h"
#include "tests/support/AltKeys.h"
#include "tests/support/FileSizeLimit.h"
#include "tools/TrendDiagramModule.h"
#include "window/DevicePages.h"

#include <QChart>
#include <QChartView>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QValueAxis>
#include <gtest/gtest.h>
#include <memory>

class frmDiagrammTest : public ::testing::Test
{
protected:
    // Prompts go to the scripted stub for the fixture's lifetime. The diagram is destroyed while
    // the stub is still installed.
    frmDiagrammTest() { PromptService::install(&prompts); }
    ~frmDiagrammTest() override
    {
        diagram.reset();
        PromptService::install(nullptr);
    }

    // Builds the diagram on the fixture's DevicePages with the given flow unit, the hood path and
    // the INI path. When open() is called again, the previous diagram is destroyed only after the
    // new one is built.
    frmDiagramm &open(qint16 flowUnit = 0)
    {
        diagram = std::make_unique<frmDiagramm>(
            TrendDiagramModule::context(pages, flowUnit, QStringLiteral("Lab2/Floor3/Hood7"), ini));
        return *diagram;
    }
    // Fills the four fields a tick reads, as the sampling test shows: field 35 feeds plot 1, field
    // 37 feeds plot 2, field 38 feeds plot 3 and field 40 feeds plot 4.
    void show(const QString &flow, const QString &velocity, const QString &velocitySet,
              const QString &flowSet)
    {
        pages.txtMyNVCP(35)->setText(flow);
        pages.txtMyNVCP(37)->setText(velocity);
        pages.txtMyNVCP(38)->setText(velocitySet);
        pages.txtMyNVCP(40)->setText(flowSet);
    }
    // Reads a key from the [diagramm] section of the INI. The default "none" tells an absent key
    // apart from a stored value.
    QString stored(const char *key) const
    {
        return ProfileFile::readString(ini, QStringLiteral("diagramm"), QLatin1String(key),
                                       QStringLiteral("none"));
    }
    // A box counts as red when its text colour is the diagram's warning colour.
    bool isRed(const QLineEdit *box) const
    {
        return box->palette().color(QPalette::Text) == diagram->warningTextColour();
    }
    static std::pair<qreal, qreal> range(const QValueAxis *axis) { return {axis->min(), axis->max()}; }
    // Number of points currently held by plot 1 to 4.
    int points(int plot) const { return diagram->plot(plot)->count(); }

    ScriptedPrompts prompts;
    QTemporaryDir dir;
    // The INI path is built from dir, so dir must be declared above it. The file is only created
    // when the diagram stores its settings, and a test may point ini elsewhere before calling
    // open().
    QString ini = dir.filePath(QStringLiteral("zx01.ini"));
    DevicePages pages;
    std::unique_ptr<frmDiagramm> diagram;
};

TEST_F(frmDiagrammTest, FirstUseLoadsTheDefaultsAndClosingStoresThem)
{
    frmDiagramm &d = open();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("diagram - Lab2/Floor3/Hood7"));
    EXPECT_TRUE(frmDiagramm::DiagramOpen);
    // First use with no INI gives an interval of 500 ms, 500 points across, a flow range of 220
    // and a velocity range of 1.1.
    EXPECT_EQ(d.txtPlotsEvery()->text(), QStringLiteral("500"));
    EXPECT_EQ(d.txt_X()->text(), QStringLiteral("500"));
    EXPECT_EQ(d.txt_Y1()->text(), QStringLiteral("220"));
    EXPECT_EQ(d.txt_Y2()->text(), QStringLiteral("1.1"));
    EXPECT_EQ(d.txtPlotsEvery()->alignment(), Qt::AlignCenter);
    EXPECT_EQ(d.Timer1()->interval(), 500);
    EXPECT_FALSE(d.Timer1()->isActive());
    // Axis 1 counts samples, axis 2 carries the flows and axis 3 the velocities.
    EXPECT_EQ(range(d.axis(1)), std::make_pair(0.0, 500.0));
    EXPECT_EQ(range(d.axis(2)), std::make_pair(0.0, 220.0));
    EXPECT_EQ(range(d.axis(3)), std::make_pair(0.0, 1.1));
    EXPECT_EQ(d.axis(1)->titleText(), QString());
    EXPECT_EQ(d.axis(2)->titleText(), QStringLiteral("volume flow [l/s]"));
    EXPECT_EQ(d.axis(3)->titleText(), QStringLiteral("velocity [m/s]"));
    EXPECT_EQ(d.axis(2)->linePenColor(), QColor(0, 0, 255));
    EXPECT_EQ(d.axis(2)->labelsColor(), QColor(0, 0, 255));
    EXPECT_EQ(d.axis(3)->linePenColor(), QColor(255, 0, 0));
    EXPECT_EQ(d.axis(3)->labelsColor().hue(), 0) << "a red that reads on the frame";
    EXPECT_EQ(d.plot(1)->pen().color(), QColor(0, 0, 255));
    EXPECT_EQ(d.plot(2)->pen().color(), QColor(255, 0, 0));
    EXPECT_EQ(d.plot(3)->pen().color(), QColor(255, 128, 128));
    EXPECT_EQ(d.plot(4)->pen().color(), QColor(128, 128, 255));
    EXPECT_EQ(d.plot(1)->pen().style(), d.plot(2)->pen().style());
    EXPECT_EQ(d.plot(3)->pen().style(), d.plot(4)->pen().style());
    // The two actual values share one pen style and the two setpoints share another.
    EXPECT_NE(d.plot(1)->pen().style(), d.plot(3)->pen().style()) << "setpoints are drawn otherwise";
    EXPECT_TRUE(d.plot(4)->attachedAxes().contains(d.axis(2)));
    EXPECT_TRUE(d.plot(3)->attachedAxes().contains(d.axis(3)));
    EXPECT_FALSE(d.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(d.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Nothing is written to the INI before the window closes.
    EXPECT_EQ(stored("plot"), QStringLiteral("none"));
    // Every box and button has its own Alt key.
    const AltKeys keys = AltKeys::of(d);
    EXPECT_TRUE(keys.without.isEmpty()) << keys.without.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(keys.twice.isEmpty()) << keys.twice.join(QStringLiteral(" | ")).toStdString();
    // The label's Alt key moves focus to the points box.
    EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("lbl_info(1)"))->buddy(), d.txt_X());

    d.close();
    EXPECT_FALSE(frmDiagramm::DiagramOpen);
    EXPECT_EQ(stored("plot"), QStringLiteral("500"));
    EXPECT_EQ(stored("X"), QStringLiteral("500"));
    EXPECT_EQ(stored("Y1"), QStringLiteral("220"));
    EXPECT_EQ(stored("Y2"), QStringLiteral("1.1"));
    // Y1unit records which flow unit the stored Y1 range is in, here 0 for l/s.
    EXPECT_EQ(stored("Y1unit"), QStringLiteral("0"));
}

TEST_F(frmDiagrammTest, SettingsThatCannotBeStoredAreToldWithTheReasonOnClose)
{
    // The folder does not exist, so storing the settings on close fails.
    ini = dir.filePath(QStringLiteral("missing/zx01.ini"));
    open().close();
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_TRUE(prompts.requests().first().text.startsWith(
        QStringLiteral("The diagram's settings were not saved: ") + ini))
        << qPrintable(prompts.requests().first().text);
    // A failed store leaves no file behind.
    EXPECT_FALSE(QFile::exists(ini));
}

TEST_F(frmDiagrammTest, TheFlowRangeComesBackAsTheSameFlowInAnotherUnit)
{
    // A range of 1600 typed in m³/h is stored with unit 1.
    open(1).txt_Y1()->setText(QStringLiteral("1600"));
    diagram->close();
    EXPECT_EQ(stored("Y1"), QStringLiteral("1600"));
    EXPECT_EQ(stored("Y1unit"), QStringLiteral("1"));
    const struct
    {
        qint16 unit;
        const char *y1;
    } cases[] = {{0, "444"}, {2, "942"}, {1, "1600"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(open(c.unit).txt_Y1()->text(), QLatin1String(c.y1));
        EXPECT_EQ(diagram->axis(2)->max(), QString::fromLatin1(c.y1).toDouble());
        // Destroying the window without closing it stores nothing, so every case converts from the
        // same stored 1600 m³/h.
        diagram.reset(); // not closed: the stored range stays in m³/h
    }
    // A file of an earlier version holds the range without its unit: it reads as it stands.
    ASSERT_TRUE(
        ProfileFile::writeString(ini, QStringLiteral("diagramm"), QStringLiteral("Y1unit"), QString()));
    EXPECT_EQ(open(0).txt_Y1()->text(), QStringLiteral("1600"));
}

TEST_F(frmDiagrammTest, PlotsEveryTurnsRedOutsideItsLimits)
{
    frmDiagramm &d = open();
    const struct
    {
        const char *text;
        int ms;
        bool red;
    } cases[] = {{"50", 200, true}, {"5000", 3600, true}, {"1000", 1000, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        d.txtPlotsEvery()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(d.Timer1()->interval(), c.ms);
        EXPECT_EQ(isRed(d.txtPlotsEvery()), c.red);
    }
    // Points across is capped at 1000: the box turns red and axis 1 stops at 1000.
    d.txt_X()->setText(QStringLiteral("2000"));
    EXPECT_TRUE(isRed(d.txt_X()));
    EXPECT_EQ(range(d.axis(1)), std::make_pair(0.0, 1000.0));
    d.txt_X()->setText(QStringLiteral("300"));
    EXPECT_FALSE(isRed(d.txt_X()));
    EXPECT_EQ(range(d.axis(1)), std::make_pair(0.0, 300.0));
}

TEST_F(frmDiagrammTest, AStoredIntervalBelowTheLimitIsKeptAndSampledAt100)
{
    // The out-of-range text is stored as typed, not as the 200 ms the timer ran at.
    open().txtPlotsEvery()->setText(QStringLiteral("50"));
    diagram->txt_Y1()->setText(QStringLiteral("400"));
    diagram->txt_X()->setText(QStringLiteral(" 200 "));
    diagram->close();
    EXPECT_EQ(stored("plot"), QStringLiteral("50"));
    EXPECT_EQ(stored("X"), QStringLiteral("200")) << "trimmed";

    frmDiagramm &again = open();
    EXPECT_EQ(again.txtPlotsEvery()->text(), QStringLiteral("50"));
    EXPECT_TRUE(isRed(again.txtPlotsEvery()));
    // On reopening, the stored 50 runs the timer at 100 ms, not 200 as typing it did. The box
    // still shows red.
    EXPECT_EQ(again.Timer1()->interval(), 100);
    EXPECT_EQ(range(again.axis(2)), std::make_pair(0.0, 400.0));
    EXPECT_EQ(range(again.axis(1)), std::make_pair(0.0, 200.0));
}

TEST_F(frmDiagrammTest, Y2TakesADecimalCommaAndTheBoxKeepsWhatWasTyped)
{
    frmDiagramm &d = open();
    // A decimal comma is read as 1.5 without any error box, and the box keeps the comma.
    d.txt_Y2()->setText(QStringLiteral("1,5"));
    EXPECT_EQ(range(d.axis(3)), std::make_pair(0.0, 1.5));
    EXPECT_EQ(d.txt_Y2()->text(), QStringLiteral("1,5"));
    EXPECT_TRUE(prompts.requests().isEmpty());
}

TEST_F(frmDiagrammTest, ARangeThatCannotBeShownGivesTheChangeErrorBox)
{
    frmDiagramm &d = open();
    // An empty flow range and a zero velocity range each raise one OK box that names its change
    // handler.
    d.txt_Y1()->setText(QString());
    d.txt_Y2()->setText(QStringLiteral("0"));
    ASSERT_EQ(prompts.requests().size(), 2);
    EXPECT_EQ(prompts.requests().at(0).text, QStringLiteral("error in Err_txt_Y1_Change"));
    EXPECT_EQ(prompts.requests().at(1).text, QStringLiteral("error in Err_txt_Y2_Change"));
    EXPECT_EQ(prompts.requests().at(0).title, QStringLiteral("LNS Device Plug-in"));
    EXPECT_EQ(prompts.requests().at(0).buttons, PromptButtons::Ok);
    EXPECT_EQ(range(d.axis(2)), std::make_pair(0.0, 220.0)) << "the last good range stays";
}

TEST_F(frmDiagrammTest, StartAndStopSwitchTheTimerAndTheIntervalControls)
{
    frmDiagramm &d = open();
    // While sampling, the interval controls and Clear are disabled. The points and range boxes
    // stay editable.
    d.cmdStartStop(0)->click();
    EXPECT_TRUE(d.Timer1()->isActive());
    EXPECT_FALSE(d.cmdStartStop(0)->isEnabled());
    EXPECT_TRUE(d.cmdStartStop(1)->isEnabled());
    for (QWidget *w : {static_cast<QWidget *>(d.lbl_info(0)), static_cast<QWidget *>(d.txtPlotsEvery()),
                       static_cast<QWidget *>(d.lbl(0)), static_cast<QWidget *>(d.cmdClear())})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(d.txt_X()->isEnabled());
    EXPECT_TRUE(d.txt_Y1()->isEnabled());
    d.cmdStartStop(1)->click();
    EXPECT_FALSE(d.Timer1()->isActive());
    EXPECT_TRUE(d.cmdStartStop(0)->isEnabled());
    EXPECT_FALSE(d.cmdStartStop(1)->isEnabled());
    EXPECT_TRUE(d.txtPlotsEvery()->isEnabled());
    EXPECT_TRUE(d.cmdClear()->isEnabled());
}

TEST_F(frmDiagrammTest, TicksSampleTheDisplayFieldsUntilOneDoesNotRead)
{
    frmDiagramm &d = open();
    // A range of 400 keeps 310 and 300 inside it, so they are drawn at their own values, not at
    // the edge.
    d.txt_Y1()->setText(QStringLiteral("400")); // the flows within the range
    show("310", "0.512", "0.500", "300");
    d.Timer1_Timer();
    ASSERT_EQ(points(1), 1);
    ASSERT_GT(points(2), 0);
    ASSERT_GT(points(3), 0);
    ASSERT_GT(points(4), 0);
    EXPECT_EQ(d.plot(1)->at(0), QPointF(0, 310));
    EXPECT_EQ(d.plot(2)->at(0), QPointF(0, 0.512));
    EXPECT_EQ(d.plot(3)->at(0), QPointF(0, 0.5));
    EXPECT_EQ(d.plot(4)->at(0), QPointF(0, 300));

    // A field that does not read ("---") ends the tick at that plot. Plot 1 is read first, so no
    // plot gets a point and no tick is logged.
    show("---", "0.512", "0.500", "300");
    d.Timer1_Timer();
    EXPECT_EQ(points(1) + points(2) + points(3) + points(4), 4) << "nothing for any plot";

    // Plots 1 and 2 read and get their second points. Plot 4's "---" then ends the tick before
    // plot 3 is read.
    show("312", "0.515", "0.500", "---");
    d.Timer1_Timer();
    EXPECT_EQ(points(1), 2);
    EXPECT_EQ(points(2), 2);
    EXPECT_EQ(points(4), 1) << "plot 4 is read before plot 3";
    EXPECT_EQ(points(3), 1);
    ASSERT_GT(points(2), 1);
    EXPECT_EQ(d.plot(2)->at(1), QPointF(1, 0.515));
    // Only the two ticks that reached a plot are logged.
    EXPECT_EQ(d.log().ticks().size(), 2);
}

TEST_F(frmDiagrammTest, TheChartScrollsPastXPointsAndKeepsAThousand)
{
    frmDiagramm &d = open();
    d.txt_Y1()->setText(QStringLiteral("400"));
    d.txt_X()->setText(QStringLiteral("100"));
    show("310", "0.512", "0.500", "300");
    // 101 ticks give points 0 to 100, which fill a 0..100 axis exactly. The 102nd tick scrolls it
    // to 1..101.
    for (int tick = 0; tick < 101; ++tick)
        d.Timer1_Timer();
    EXPECT_EQ(range(d.axis(1)), std::make_pair(0.0, 100.0)) << "101 points fit 0..100";
    d.Timer1_Timer();
    EXPECT_EQ(range(d.axis(1)), std::make_pair(1.0, 101.0));

    d.txt_X()->setText(QStringLiteral("1000"));
    // 102 + 1100 = 1202 ticks give indexes 0 to 1201. Only the last 1001 are kept, 201 to 1201,
    // and the log keeps the same 1001.
    for (int tick = 0; tick < 1100; ++tick) {
        // The actual flow moves from tick to tick; the setpoint stays level.
        pages.txtMyNVCP(35)->setText(QString::number(300 + tick % 2));
        d.Timer1_Timer();
    }
    EXPECT_EQ(points(1), 1001);
    EXPECT_EQ(d.log().ticks().size(), 1001) << "every tick kept";
    EXPECT_EQ(range(d.axis(1)), std::make_pair(201.0, 1201.0));
    ASSERT_GT(points(1), 0);
    EXPECT_EQ(d.plot(1)->at(0).x(), 201.0);
    // A level line is drawn through its ends, from the axis's left end to the newest point.
    EXPECT_EQ(d.plot(3)->points(), QList<QPointF>({{201, 0.5}, {1201, 0.5}}));
}

TEST_F(frmDiagrammTest, ClearWhileStoppedEmptiesTheChartAndKeepsTheTimeAxis)
{
    frmDiagramm &d = open();
    d.txt_X()->setText(QStringLiteral("100"));
    show("310", "0.512", "0.500", "300");
    // After 150 ticks the time axis has scrolled past 0..100. Start and then Stop leave the window
    // stopped, with Clear enabled.
    for (int tick = 0; tick < 150; ++tick)
        d.Timer1_Timer();
    d.cmdStartStop(0)->click();
    d.cmdStartStop(1)->click();
    d.cmdClear()->click();
    for (int plot = 1; plot <= 4; ++plot)
        EXPECT_EQ(points(plot), 0) << plot;
    // Clear empties the plots and the tick log and puts the time axis back to 0..X.
    EXPECT_EQ(range(d.axis(1)), std::make_pair(0.0, 100.0));
    EXPECT_TRUE(d.log().ticks().isEmpty());
    d.Timer1_Timer();
    ASSERT_GT(points(1), 0);
    EXPECT_EQ(d.plot(1)->at(0).x(), 0.0) << "the next point starts the axis again";
}

TEST_F(frmDiagrammTest, SamplingRunsOnTheTimer)
{
    frmDiagramm &d = open();
    // At 200 ms per sample, two points should arrive well within the 5 s wait.
    d.txtPlotsEvery()->setText(QStringLiteral("200"));
    show("310", "0.512", "0.500", "300");
    d.cmdStartStop(0)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return points(1) >= 2; }, 5000));
    d.cmdStartStop(1)->click();
}

TEST_F(frmDiagrammTest, TheFlowAxisNamesItsUnitInEveryUnit)
{
    const struct
    {
        qint16 unit;
        const char *caption;
    } cases[] = {{0, "volume flow [l/s]"}, {1, "[m³/h]"}, {2, "[cfm]"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(open(c.unit).axis(2)->titleText(), QString::fromUtf8(c.caption));
    }
}

TEST_F(frmDiagrammTest, ACurveAboveItsRangeRunsAlongTheEdgeWithMarksUntilTheRangeTakesItIn)
{
    // With unit 1 the flow range is the default 220, and 1116 and 1080 lie above it.
    frmDiagramm &d = open(1);
    show("1116", "0.512", "1.300", "1080");
    d.Timer1_Timer();
    show("200", "0.512", "0.500", "180");
    d.Timer1_Timer();
    // Values above the range are drawn at its top edge, with a mark at each such point. The
    // velocity of 0.512 is within 0..1.1, so plot 2 has no marks.
    EXPECT_EQ(d.plot(1)->points(), QList<QPointF>({{0, 220}, {1, 200}})) << "at the edge of 0..220";
    EXPECT_EQ(d.marks(1)->points(), QList<QPointF>({{0, 220}}));
    EXPECT_EQ(d.plot(4)->points(), QList<QPointF>({{0, 220}, {1, 180}}));
    EXPECT_EQ(d.marks(4)->points(), QList<QPointF>({{0, 220}}));
    EXPECT_EQ(d.plot(3)->points(), QList<QPointF>({{0, 1.1}, {1, 0.5}})) << "the velocity axis is 0..1.1";
    EXPECT_EQ(d.marks(3)->points(), QList<QPointF>({{0, 1.1}}));
    EXPECT_TRUE(d.marks(2)->points().isEmpty());
    ASSERT_FALSE(d.log().ticks().isEmpty());
    // The log keeps 1116, not the 220 it was drawn at.
    EXPECT_EQ(d.log().ticks().at(0).values[0], 1116.0) << "the value itself is kept";

    // Raising the range to 1200 redraws the flows at their own values and removes their marks. The
    // velocity axis is left untouched.
    d.txt_Y1()->setText(QStringLiteral("1200"));
    EXPECT_EQ(d.plot(1)->points(), QList<QPointF>({{0, 1116}, {1, 200}}));
    EXPECT_TRUE(d.marks(1)->points().isEmpty());
    ASSERT_GT(points(4), 0);
    EXPECT_EQ(d.plot(4)->at(0).y(), 1080.0);
    EXPECT_EQ(d.marks(3)->count(), 1) << "the other axis is as it was";

    // The marks belong to their plots: the legend names the four plots only, and a clear takes them.
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    int shown = 0;
    // The mark series must not add legend entries: only the four plots are visible.
    for (QLegendMarker *marker : d.chart()->legend()->markers())
        shown += marker->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 4);
    for (int plot = 1; plot <= 4; ++plot) {
        const QList<QLegendMarker *> markers = d.chart()->legend()->markers(d.plot(plot));
        ASSERT_FALSE(markers.isEmpty()) << plot;
        EXPECT_TRUE(markers.first()->isVisible()) << plot;
    }
    EXPECT_EQ(d.marks(3)->color(), d.plot(3)->pen().color());
    // Clear removes the marks together with the points.
    d.cmdClear()->click();
    EXPECT_EQ(d.marks(3)->count(), 0);
}

TEST_F(frmDiagrammTest, ACurveThatStaysAboveItsRangeIsMarkedEveryFewPoints)
{
    frmDiagramm &d = open();
    // With 1000 points across, a curve that stays above its range is marked every 25 points. The
    // points along the edge collapse to the line's two ends.
    d.txt_X()->setText(QStringLiteral("1000")); // a mark every 25 points
    show("310", "0.512", "0.500", "200");
    for (int tick = 0; tick < 100; ++tick)
        d.Timer1_Timer();
    EXPECT_EQ(d.plot(1)->points(), QList<QPointF>({{0, 220}, {99, 220}})) << "along the edge";
    EXPECT_EQ(d.marks(1)->points(), QList<QPointF>({{0, 220}, {25, 220}, {50, 220}, {75, 220}}));
    EXPECT_TRUE(d.marks(4)->points().isEmpty());
    // 200 brings plot 1 back inside the range at tick 100. 300 takes it out again at tick 101,
    // which gets a fresh mark there.
    show("200", "0.512", "0.500", "200");
    d.Timer1_Timer();
    show("300", "0.512", "0.500", "200");
    d.Timer1_Timer();
    ASSERT_FALSE(d.marks(1)->points().isEmpty());
    EXPECT_EQ(d.marks(1)->points().last(), QPointF(101, 220)) << "where it leaves the range again";
}

TEST_F(frmDiagrammTest, AxesTickAtRoundValues)
{
    frmDiagramm &d = open();
    const struct
    {
        int axis;
        double interval;
    } initial[] = {{1, 50}, {2, 25}, {3, 0.2}};
    for (const auto &c : initial) {
        SCOPED_TRACE(c.axis);
        EXPECT_EQ(d.axis(c.axis)->tickType(), QValueAxis::TicksDynamic);
        EXPECT_EQ(d.axis(c.axis)->tickAnchor(), 0.0);
        EXPECT_DOUBLE_EQ(d.axis(c.axis)->tickInterval(), c.interval);
    }
    d.txt_Y1()->setText(QStringLiteral("1600"));
    d.txt_Y2()->setText(QStringLiteral("0.75"));
    d.txt_X()->setText(QStringLiteral("300"));
    // 1600 gives 200, 0.75 gives 0.1, and 300 points give 50.
    EXPECT_DOUBLE_EQ(d.axis(2)->tickInterval(), 200);
    EXPECT_DOUBLE_EQ(d.axis(3)->tickInterval(), 0.1);
    EXPECT_DOUBLE_EQ(d.axis(1)->tickInterval(), 50);
}

TEST_F(frmDiagrammTest, TheTimeAxisCountsSeconds)
{
    frmDiagramm &d = open();
    // The sample-count axis stays hidden, and the visible time axis spans points × interval.
    EXPECT_FALSE(d.axis(1)->isVisible()) << "the axis of sample counts is not shown";
    EXPECT_TRUE(d.timeAxis()->isVisible());
    EXPECT_EQ(d.timeAxis()->titleText(), QStringLiteral("time [s]"));
    EXPECT_TRUE(d.chart()->axes(Qt::Horizontal).contains(d.timeAxis()));
    const struct
    {
        const char *plotsEvery; // ms
        const char *points;
        double seconds; // the span shown
        double tick;
    } cases[] = {
        {"500", "500", 250, 25},
        {"200", "300", 60, 10},
        {"1000", "100", 100, 10},
        {"3600", "1000", 3600, 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.plotsEvery) + " ms, " + c.points + " points");
        d.txtPlotsEvery()->setText(QLatin1String(c.plotsEvery));
        d.txt_X()->setText(QLatin1String(c.points));
        EXPECT_EQ(range(d.timeAxis()), std::make_pair(0.0, c.seconds));
        EXPECT_DOUBLE_EQ(d.timeAxis()->tickInterval(), c.tick);
    }
    // Past the points across, the axis scrolls with the samples: 0.5 s each.
    d.txtPlotsEvery()->setText(QStringLiteral("500"));
    d.txt_X()->setText(QStringLiteral("100"));
    show(QStringLiteral("300"), QStringLiteral("0.50"), QStringLiteral("0.50"), QStringLiteral("300"));
    // 103 ticks give sample indexes 0 to 102, so axis 1 shows 2..102 and the time axis 2 × 0.5 to
    // 102 × 0.5, that is 1..51 s.
    for (int tick = 0; tick < 103; ++tick)
        d.Timer1_Timer();
    EXPECT_EQ(range(d.axis(1)), std::make_pair(2.0, 102.0));
    EXPECT_EQ(range(d.timeAxis()), std::make_pair(1.0, 51.0));
}

TEST_F(frmDiagrammTest, EveryTextOfTheChartReadsOnItsBackground)
{
    frmDiagramm &d = open();
    // "50" turns the interval box red, so the warning colour is checked against the box's
    // background as well.
    d.txtPlotsEvery()->setText(QStringLiteral("50")); // red text
    const auto rgb = [](const QColor &c) { return Rgb{c.red(), c.green(), c.blue()}; };
    const QColor frame = d.chart()->backgroundBrush().color();
    const QColor box = d.txtPlotsEvery()->palette().color(QPalette::Base);
    const struct
    {
        const char *text;
        QColor colour;
        QColor background;
    } texts[] = {
        {"time axis labels", d.timeAxis()->labelsColor(), frame},
        {"time axis caption", d.timeAxis()->titleBrush().color(), frame},
        {"flow axis labels", d.axis(2)->labelsColor(), frame},
        {"flow axis caption", d.axis(2)->titleBrush().color(), frame},
        {"velocity axis labels", d.axis(3)->labelsColor(), frame},
        {"velocity axis caption", d.axis(3)->titleBrush().color(), frame},
        {"legend", d.chart()->legend()->labelColor(), frame},
        {"interval out of its limits", d.txtPlotsEvery()->palette().color(QPalette::Text), box},
        {"points", d.txt_X()->palette().color(QPalette::Text), box},
        // Greyed while sampling.
        {"\"plots every:\" disabled",
         d.lbl_info(0)->palette().color(QPalette::Disabled, QPalette::WindowText),
         d.lbl_info(0)->palette().color(QPalette::Disabled, QPalette::Window)},
        {"interval box disabled", d.txtPlotsEvery()->palette().color(QPalette::Disabled, QPalette::Text),
         d.txtPlotsEvery()->palette().color(QPalette::Disabled, QPalette::Base)},
        {"\"start\" disabled", d.cmdStartStop(0)->palette().color(QPalette::Disabled, QPalette::ButtonText),
         d.cmdStartStop(0)->palette().color(QPalette::Disabled, QPalette::Button)},
    };
    for (const auto &t : texts) {
        SCOPED_TRACE(t.text);
        // Each text colour must reach TextContrast::Legible against its background, including the
        // greyed colours shown while sampling.
        EXPECT_GE(TextContrast::ratio(rgb(t.colour), rgb(t.background)), TextContrast::Legible)
            << t.colour.name().toStdString() << " on " << t.background.name().toStdString();
    }
    EXPECT_EQ(frame, QColor(220, 220, 220)) << "the light grey of the graph";
    EXPECT_EQ(d.chart()->plotAreaBackgroundBrush().color(), QColor(220, 220, 220));
    EXPECT_EQ(d.chart()->plotAreaBackgroundPen().color(), QColor(164, 164, 164)) << "the grey";
}

TEST_F(frmDiagrammTest, EscClosesTheWindow)
{
    frmDiagramm &d = open();
    d.show();
    // Esc on a settings box closes the window the same way Close does, so the settings are stored.
    QTest::keyClick(d.txt_Y1(), Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(frmDiagramm::DiagramOpen);
    EXPECT_EQ(stored("Y1"), QStringLiteral("220"));
}

TEST_F(frmDiagrammTest, TheReportsSaveThePointsAsCsvAndTheChartAsAPicture)
{
    frmDiagramm &d = open();
    // Both reports sit in the chart's context menu and behind the export button.
    EXPECT_EQ(d.CWGraph1()->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(d.saveCsvAction()->text(), QStringLiteral("Save points as &CSV…"));
    EXPECT_EQ(d.savePictureAction()->text(), QStringLiteral("Save &picture…"));
    EXPECT_EQ(d.CWGraph1()->actions(), QList<QAction *>({d.saveCsvAction(), d.savePictureAction()}));
    // The same two commands behind a button everyone sees.
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_TRUE(d.cmdExport()->isVisible());
    EXPECT_EQ(d.cmdExport()->text(), QStringLiteral("&export"));
    ASSERT_NE(d.cmdExport()->menu(), nullptr);
    EXPECT_EQ(d.cmdExport()->menu()->actions(), QList<QAction *>({d.saveCsvAction(), d.savePictureAction()}));
    show("310", "0.512", "0.500", "300");
    d.Timer1_Timer();
    d.Timer1_Timer();

    const QString csv = dir.filePath(QStringLiteral("points"));
    // addFile answers the next file dialog. The name has no extension, so the CSV is written as
    // points.csv.
    prompts.addFile(csv);
    d.saveCsvAction()->trigger();
    ASSERT_EQ(prompts.fileRequests().size(), 1);
    EXPECT_TRUE(prompts.fileRequests().at(0).save);
    QFile file(csv + QStringLiteral(".csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Four lines: the title, the column header and one line for each of the two ticks.
    ASSERT_EQ(lines.size(), 4);
    // A title line names the hood and the time the points span and were saved.
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("\"Trend of Lab2/Floor3/Hood7, ")))
        << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral(", saved ")));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("time,actual volume flow [l/s],")));
    EXPECT_TRUE(lines.at(2).endsWith(QStringLiteral(",310,0.512,0.5,300")));

    const QString png = dir.filePath(QStringLiteral("chart.png"));
    prompts.addFile(png);
    d.savePictureAction()->trigger();
    const QImage picture(png);
    EXPECT_FALSE(picture.isNull());
    // The chart under a caption line that names the hood and the time; the caption is the file's title.
    const QSize chart = d.CWGraph1()->size() * d.CWGraph1()->devicePixelRatio();
    EXPECT_EQ(picture.width(), chart.width());
    EXPECT_GT(picture.height(), chart.height());
    EXPECT_TRUE(
        picture.text(QStringLiteral("Title")).startsWith(QStringLiteral("Trend of Lab2/Floor3/Hood7, ")))
        << picture.text(QStringLiteral("Title")).toStdString();

    // With no file queued the dialog is cancelled. That makes three file requests in all: CSV,
    // picture and this one.
    d.saveCsvAction()->trigger(); // cancelled: no file chosen
    EXPECT_EQ(prompts.fileRequests().size(), 3);
    prompts.addFile(dir.filePath(QStringLiteral("missing/points.csv")));
    // A path in a missing folder makes the save return false and raise an error box.
    EXPECT_FALSE(d.savePointsAsCsv());
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_TRUE(
        prompts.requests().at(0).text.startsWith(QStringLiteral("The points could not be saved to ")));
    EXPECT_EQ(prompts.requests().at(0).icon, PromptIcon::Error);

    // The disk fills up while the points are written: the failure is told and no cut file is left.
    const QString full = dir.filePath(QStringLiteral("full.csv"));
    prompts.addFile(full);
    {
        // The limit lasts only for this block. The write fails partway through, the save returns
        // false, and the partly written file is removed.
        const FileSizeLimit limit(16);
        EXPECT_FALSE(d.savePointsAsCsv());
    }
    EXPECT_FALSE(QFileInfo::exists(full));
    ASSERT_EQ(prompts.requests().size(), 2);
    EXPECT_TRUE(
        prompts.requests().at(1).text.startsWith(QStringLiteral("The points could not be saved to ")));
}

TEST_F(frmDiagrammTest, FocusOnASettingsBoxSelectsItsText)
{
    frmDiagramm &d = open();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    for (QLineEdit *box : {d.txtPlotsEvery(), d.txt_X(), d.txt_Y1(), d.txt_Y2()}) {
        // MouseFocusReason is used because a line edit selects its text on its own only for Tab
        // focus, so this checks the diagram's own selection. Deselecting afterwards keeps the next
        // box's check independent.
        box->setFocus(Qt::MouseFocusReason); // a line edit selects by itself only on Tab
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->selectedText() == box->text(); }))
            << box->objectName().toStdString();
        box->deselect();
    }
}
