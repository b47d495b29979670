// Figures of the plug-in process, each beside its baseline in paired, interleaved rounds with the spread
// of the rounds (p25-p75); goals as ratios, judged by CPU time when the machine is busier than its cores:
//  - the time from starting `zx01 -Embedding` until it owns its bus name, against a bare QApplication that
//    takes a bus name (bare_busname), both timed until this program sees the name taken, by wall clock and
//    by the CPU time each process had by then;
//  - resident memory of zx01 idle after CreateInstance (1 s later), against a bare window with one tab
//    control (bare_session --tab-only).
// Run: dbus-run-session -- bin/host_bench [rounds]
#include "bench/support/PairedRounds.h"
#include "bench/support/PlugInProcess.h"
#include "bench/support/ResidentMemory.h"
#include "bench/support/SiblingTools.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace {

QTextStream err(stderr);

void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Starts bare_busname with a name of its own: the milliseconds until the name is taken, and the CPU time
// the program had by then.
std::optional<Sample> bareStart(int round)
{
    const QString name = QStringLiteral("ZX01.BareBench.R%1").arg(round);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusServiceWatcher watcher(name, bus, QDBusServiceWatcher::WatchForRegistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    QProcess bare;
    bare.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double start = monotonicMs();
    bare.start(SiblingTools::path(QStringLiteral("bare_busname")), {name});
    if (!bus.interface()->isServiceRegistered(name).value())
        loop.exec();
    Sample sample;
    sample.wallMs = monotonicMs() - start;
    sample.cpuMs = processCpuMs(bare.processId());
    const bool owned = bus.interface()->isServiceRegistered(name).value();
    bare.closeWriteChannel();
    if (!bare.waitForFinished(10000)) {
        bare.kill();
        bare.waitForFinished();
    }
    return owned ? std::optional<Sample>(sample) : std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    printLoadHeader("host_bench");
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 11;
    if (!QDBusConnection::sessionBus().isConnected()) {
        err << "host_bench: no session bus (run it under dbus-run-session)\n";
        return 1;
    }
    QTemporaryDir root;
    SiblingTools::useSite(root.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    std::vector<Sample> starts;
    std::vector<Sample> bareStarts;
    std::vector<double> idleRss;
    std::vector<double> bareRss;
    bool failed = false;
    auto plugIn = [&] {
        PlugInProcess zx01;
        if (!zx01.start()) {
            failed = true;
            return;
        }
        Sample sample;
        sample.wallMs = zx01.elapsedMs();
        sample.cpuMs = processCpuMs(zx01.processId());
        starts.push_back(sample);
        if (!zx01.create()) {
            err << "host_bench: " << zx01.error() << '\n';
            failed = true;
            return;
        }
        settle(1000);
        idleRss.push_back(double(residentKiB(zx01.processId())));
        zx01.stop();
    };
    auto bare = [&](int round) {
        const std::optional<Sample> ms = bareStart(round);
        if (!ms) {
            err << "host_bench: bare_busname did not take its name\n";
            failed = true;
            return;
        }
        bareStarts.push_back(*ms);
        BareProgram window(QStringLiteral("bare_session"));
        if (!window.startUntil({QStringLiteral("--tab-only")})) {
            failed = true;
            return;
        }
        settle(1000);
        bareRss.push_back(double(residentKiB(window.processId())));
        window.stop();
    };
    for (int round = 0; round < rounds && !failed; ++round) {
        if (round % 2 == 0) {
            plugIn();
            bare(round);
        } else {
            bare(round);
            plugIn();
        }
    }
    if (failed) {
        err << "host_bench: a round failed\n";
        return 1;
    }
    std::printf("Start-up until the bus name is owned:\n");
    const PairedFigures start = pairedSamplesOf(starts, bareStarts);
    printFigures("zx01 -Embedding", "bare QApplication that takes a bus name", " ms", 1, start);
    printGoal("start-up / bare QApplication with a bus name", start, 1.05);
    std::printf("Resident memory idle after CreateInstance (1 s later):\n");
    const PairedResult memory = pairedOf(idleRss, bareRss);
    printPaired("zx01 -Embedding with one instance", "bare window with one tab control", " KiB", 0, memory);
    printGoal("resident memory idle / bare window", memory.ratio, 1.0);
    return 0;
}
