// Figures of the device window:
//  1. network-variable updates per second through the whole window as a user sees them: value texts
//     written into the raw output fields txtNvo(0..12) in batches of 13 (one batch per round of the
//     monitored outputs), the event loop running after each batch, so the window paints as it does when
//     running (at most once per display frame) and its timer ticks. Measured on the busiest pages,
//     "Mode" (with its blinking timer) and "Diagnostics", each against a bare Qt page holding the same
//     controls, which takes each text into a hidden field and its display control with nothing else,
//     painted at the same rate, in paired rounds of the same run;
//  2. resident memory (VmRSS) of a process with the window open on the demo device, against a process
//     with a bare window holding one tab control. Each runs as a child process of this program.
// Each figure beside its baseline in paired, interleaved rounds with the spread of the rounds (p25-p75),
// rates by wall clock, by the thread's CPU time and by instructions where they can be counted; goals as
// ratios, judged by CPU time when the machine is busier than its cores.
//   bin/window_bench [rounds] [ms per round]
#include "bench/support/PairedRounds.h"
#include "bench/support/ResidentMemory.h"

#include "model/LiveStatus.h"
#include "model/NvCpTable.h"
#include "platform/catalog/ResourceInstaller.h"
#include "platform/core/LnsPaths.h"
#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/lns/admin/NetworkAdmin.h"
#include "platform/ui/RepaintPacer.h"
#include "tests/support/HeadlessRun.h"
#include "window/DevicePages.h"
#include "window/Lamp.h"
#include "window/fMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Two value sets per output, alternating, so every write is a change.
const QStringList kFirst{QStringLiteral("1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"),
                         QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1"),
                         QStringLiteral("1,0,0,0,1,0,0,0,1,0,0,0,0,0,0,0"),
                         QStringLiteral("5.23"),
                         QStringLiteral("4.10"),
                         QStringLiteral("2.02"),
                         QStringLiteral("0.51"),
                         QStringLiteral("0.0 0"),
                         QStringLiteral("301"),
                         QStringLiteral("300"),
                         QStringLiteral("0"),
                         QStringLiteral("0.498"),
                         QStringLiteral("0.500")};
const QStringList kSecond{QStringLiteral("0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0"),
                          QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0"),
                          QStringLiteral("0,1,0,0,0,0,0,0,0,1,0,0,0,0,0,0"),
                          QStringLiteral("5.25"),
                          QStringLiteral("4.12"),
                          QStringLiteral("2.04"),
                          QStringLiteral("0.52"),
                          QStringLiteral("100.0 1"),
                          QStringLiteral("299"),
                          QStringLiteral("150"),
                          QStringLiteral("12"),
                          QStringLiteral("0.502"),
                          QStringLiteral("0.300")};
constexpr int kOutputs = 13;

// The demo site in a temporary LNS root; the window gets Lab2/Floor3/Hood7 and its configuration.
struct DemoSession
{
    QTemporaryDir root;
    std::unique_ptr<lns::EmbeddedObjectServer> server;
    lns::NetworkPtr network;
    lns::SystemPtr system;

    void openOn(fMain &window)
    {
        qputenv("LNS_ROOT", QFile::encodeName(root.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.path()));
        const QString lonWorks = LnsPaths::defaultLonWorksFolder();
        QDir().mkpath(lonWorks);
        installResourceFiles(lonWorks);
        lns::NetworkAdmin(lonWorks).createDemoSite(QStringLiteral(ZX_SOURCE_DIR "/resources/Zx01.xif"));
        server = std::make_unique<lns::EmbeddedObjectServer>(lonWorks);
        server->Open();
        network = server->Networks()->Item(QStringLiteral("Lab2"));
        network->Open();
        system = network->Systems()->Item(1);
        system->Open();
        window.TheDevice = system->Subsystems()
                               ->ItemByName(QStringLiteral("Floor3"))
                               ->AppDevices()
                               ->ItemByName(QStringLiteral("Hood7"));
        window.DeviceNvs = window.TheDevice->Interface()->NetworkVariables();
        window.ConfiguredOnline = true;
        const lns::ConfigPropertiesPtr properties = window.TheDevice->Interface()->ConfigProperties();
        for (NvCpRecord &record : theNvCpTable()) {
            if (record.kind == NvCpKind::Cp) {
                record.rawField->setText(properties->ItemByKey(record.lnsKey)->Value());
                record.lastValue = record.rawField->text();
            }
        }
    }
};

// A bare Qt page with the controls of the window's live pages: a hidden field per output and the
// display controls its text goes to (the same widget kinds, sizes and frames), with no value logic:
// each display text is worked out before the run.
class BarePage : public QWidget
{
public:
    BarePage()
    {
        setWindowTitle(QStringLiteral("bare"));
        auto *column = new QVBoxLayout(this);
        m_tabs = new QTabWidget(this);
        column->addWidget(m_tabs);
        for (int output = 0; output < kOutputs; ++output) {
            auto *raw = new QLineEdit(this);
            raw->hide();
            m_raw.append(raw);
        }
        const int fieldWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16;
        auto field = [&](bool enabled) {
            auto *edit = new QLineEdit(QStringLiteral("---"));
            edit->setAlignment(Qt::AlignCenter);
            edit->setFixedWidth(fieldWidth);
            edit->setEnabled(enabled);
            return edit;
        };
        auto page = [&](const QString &caption, QGridLayout *&grid) {
            auto *content = new QWidget;
            auto *box = new QGroupBox(caption, content);
            grid = new QGridLayout(box);
            auto *outer = new QVBoxLayout(content);
            outer->addWidget(box);
            outer->addStretch(1);
            m_tabs->addTab(content, caption);
        };
        QGridLayout *grid = nullptr;
        page(QStringLiteral("Actual alues"), grid);
        for (int i = 0; i < 6; ++i) {
            grid->addWidget(new QLabel(QStringLiteral("value %1 :").arg(i)), i, 0);
            m_fields.insert(35 + i, field(false));
            grid->addWidget(m_fields.value(35 + i), i, 1);
        }
        page(QStringLiteral("Mode"), grid);
        for (int i = 0; i < 7; ++i) {
            const int f = i < 6 ? 7 + i : 48;
            grid->addWidget(new QLabel(QStringLiteral("row %1").arg(i)), i, 0);
            m_fields.insert(f, field(false));
            grid->addWidget(m_fields.value(f), i, 1);
        }
        for (int r = 0; r < 5; ++r) {
            grid->addWidget(new QLabel(QStringLiteral("mode %1").arg(r)), r, 2);
            grid->addWidget(new QComboBox, r, 3);
        }
        page(QStringLiteral("Diagnostics"), grid);
        const int stateWidth = fontMetrics().horizontalAdvance(QStringLiteral("not active")) + 8;
        for (int i = 0; i < 4; ++i) {
            auto *state = new QLabel(QStringLiteral("---"));
            state->setFixedSize(stateWidth, state->sizeHint().height());
            m_states.append(state);
            grid->addWidget(new QLabel(QStringLiteral("state %1 :").arg(i)), i, 0);
            grid->addWidget(state, i, 1);
            m_lamps.append(new Lamp(QColor(255, 255, 128)));
            grid->addWidget(m_lamps.last(), 4 + i, 1);
        }
        m_alarm = new Lamp(QColor(255, 255, 128));
        grid->addWidget(m_alarm, 8, 1);
        for (int i = 0; i < 5; ++i) {
            m_fields.insert(30 + i, field(false));
            grid->addWidget(m_fields.value(30 + i), i, 2);
        }
        grid->addWidget(new QCheckBox(QStringLiteral("lock analog output voltage")), 5, 2);

        // What each text shows, worked out once.
        for (int set = 0; set < 2; ++set) {
            for (int output = 0; output < kOutputs; ++output) {
                const QString text = (set ? kSecond : kFirst).at(output);
                m_display[set][output] = LiveStatus::outputChanged(output, text, 0);
            }
        }
        for (int output = 0; output < kOutputs; ++output)
            connect(m_raw.at(output), &QLineEdit::textChanged, this, [this, output](const QString &text) {
                display(output, text == kSecond.at(output) ? 1 : 0);
            });
        new RepaintPacer(this);
    }

    QTabWidget *tabs() const { return m_tabs; }
    QLineEdit *raw(int output) const { return m_raw.at(output); }

private:
    static QColor colourOf(StatusColour colour)
    {
        const std::optional<Rgb> rgb = fixedRgb(colour);
        return rgb ? QColor(rgb->red, rgb->green, rgb->blue) : QColor(Qt::lightGray);
    }
    void display(int output, int set)
    {
        const OutputDisplay &d = m_display[set][output];
        if (d.field >= 0)
            m_fields.value(d.field)->setText(d.fieldText);
        if (d.alarmLamp)
            m_alarm->setColor(colourOf(*d.alarmLamp));
        if (d.state) {
            for (int i = 0; i < 4; ++i) {
                m_states.at(i)->setText(d.state->stateTexts[static_cast<size_t>(i)]);
                m_lamps.at(i)->setColor(colourOf(d.state->faultLamps[static_cast<size_t>(i)]));
            }
        }
    }

    QTabWidget *m_tabs = nullptr;
    QList<QLineEdit *> m_raw;
    QHash<int, QLineEdit *> m_fields;
    QList<QLabel *> m_states;
    QList<Lamp *> m_lamps;
    Lamp *m_alarm = nullptr;
    OutputDisplay m_display[2][kOutputs];
};

// Writes the 13 outputs round after round for a while, letting events run after each round, and
// returns the updates per second.
template <typename RawField> Sample updatesPerSecond(int ms, RawField rawField)
{
    const WorkProbe probe;
    QElapsedTimer clock;
    clock.start();
    const qint64 limit = qint64(ms) * 1000000;
    qint64 updates = 0;
    for (int round = 0; clock.nsecsElapsed() < limit; ++round) {
        const QStringList &texts = round % 2 ? kSecond : kFirst;
        for (int output = 0; output < kOutputs; ++output)
            rawField(output)->setText(texts.at(output));
        updates += kOutputs;
        QCoreApplication::processEvents();
    }
    return probe.finish(double(updates));
}

// Counts the paints one widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

int runThroughput(int rounds, int ms)
{
    fMain window;
    theNvCpTable().init(window.rawFields());
    DemoSession session;
    session.openOn(window);
    window.show();
    BarePage bare;
    bare.show();
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowExposed(&bare))
        return 1;

    const struct
    {
        int page;
        int barePage;
        const char *name;
        int watchedField; // a field of the page that changes with every round
    } pages[] = {{DevicePages::Mode, 1, "Mode", 12}, {DevicePages::Diagnostics, 2, "Diagnostics", 30}};
    for (const auto &p : pages) {
        window.SSTab1()->setCurrentIndex(p.page);
        bare.tabs()->setCurrentIndex(p.barePage);
        QCoreApplication::processEvents();
        PaintCounter paints(window.SSTab1()->txtMyNVCP(p.watchedField));
        QElapsedTimer windowTime;
        qint64 windowNs = 0;
        const PairedFigures result = runPairedSamples(
            rounds,
            [&] {
                windowTime.start();
                const Sample rate = updatesPerSecond(ms, [&](int output) { return window.txtNvo(output); });
                windowNs += windowTime.nsecsElapsed();
                return rate;
            },
            [&] { return updatesPerSecond(ms, [&](int output) { return bare.raw(output); }); }, true);
        std::printf(
            "NV updates per second through the window, page \"%s\", painted once per display frame:\n",
            p.name);
        printFigures("device window (raw field, change handlers, display, timer)",
                     "bare Qt page with the same controls (text into field and display)", "/s", 0, result);
        std::printf("  %-68s %12.1f/s\n", "paints of a changing field of the window",
                    paints.count / (static_cast<double>(windowNs) / 1e9));
        printGoal("window / bare page", result, 0.8, false);
    }
    return 0;
}

int runWindowMemory()
{
    fMain window;
    theNvCpTable().init(window.rawFields());
    DemoSession session;
    session.openOn(window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QCoreApplication::processEvents();
    std::printf("rss %ld\n", residentKiB());
    std::fflush(stdout);
    return 0;
}

int runBareMemory()
{
    QWidget window;
    auto *tabs = new QTabWidget(&window);
    tabs->addTab(new QWidget, QStringLiteral("Page"));
    window.resize(760, 620);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QCoreApplication::processEvents();
    std::printf("rss %ld\n", residentKiB());
    std::fflush(stdout);
    return 0;
}

long rssOf(const QString &mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return -1;
    const QString text = QString::fromLocal8Bit(child.readAllStandardOutput());
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("rss ")))
            return line.mid(4).toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    HeadlessRun::prepare();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args.at(1) == QStringLiteral("--child"))
        return args.at(2) == QStringLiteral("window") ? runWindowMemory() : runBareMemory();

    printLoadHeader("window_bench");
    const int rounds = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 7;
    const int ms = args.size() > 2 ? std::max(50, args.at(2).toInt()) : 500;
    if (runThroughput(rounds, ms) != 0)
        return 1;
    bool failed = false;
    const auto rss = [&failed](const char *mode) {
        const long kib = rssOf(QLatin1String(mode));
        failed = failed || kib <= 0;
        return double(kib);
    };
    const PairedResult memory = runPaired(
        std::max(3, rounds / 2), [&] { return rss("window"); }, [&] { return rss("bare"); });
    std::printf("Resident memory of a process with the window shown:\n");
    printPaired("device window open on Lab2/Floor3/Hood7", "bare window with one tab control", " KiB", 0,
                memory);
    return failed ? 1 : 0;
}
