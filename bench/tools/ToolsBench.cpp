// Figures of the monitoring and reporting tools, each beside its baseline in paired, interleaved rounds
// with the spread of the rounds (p25-p75), times by wall clock and by the thread's CPU time (the share of
// 2. is CPU time already); goals as ratios, judged by CPU time when the machine is busier than its cores:
//  1. a snapshot save (11 device keys, DateTime and 53 data points by the profile rules, the file
//     replaced) into a parameter file on disk, against one atomic replace of the same bytes (a sibling
//     written, synced and renamed, as QSaveFile does it), once with the temporary folder in memory and once
//     on disk;
//  2. CPU share of one core of the device window with the trend diagram sampling its four plots every
//     100 ms (its fastest stored interval) with 1000 points per plot within their ranges and scrolling,
//     against the same window with the diagram open but stopped; both shown, both fed the same display
//     values once a second as monitoring delivers them, and again with new values every 100 ms (every
//     sample differs: no level stretches). The diagram's share is the difference of each round.
// Run: bin/tools_bench [seconds per phase, default 5] [rounds, default 7] [saves per setting, default 21]
#include "bench/support/PairedRounds.h"
#include "model/NvCpTable.h"
#include "tests/support/HeadlessRun.h"
#include "tools/ParameterFile.h"
#include "tools/TrendDiagramModule.h"
#include "tools/diagram/frmDiagramm.h"
#include "window/DevicePages.h"
#include "window/fMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs the event loop for the given time and gives the CPU share of one core it took, in percent.
double cpuPercent(int seconds)
{
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(seconds * 1000);
    return 100 * (processCpuSeconds() - cpuBefore) / (wall.nsecsElapsed() / 1e9);
}

// The outputs behind the four plotted display fields, with values that move every second.
void feed(fMain &window, int second)
{
    const double phase = (second % 20) / 20.0;
    window.txtNvo(8)->setText(QString::number(280 + int(40 * phase)));                 // nvoV_act
    window.txtNvo(10)->setText(QString::number(300 - int(20 * phase)));                // nvoSimultan_Vset
    window.txtNvo(11)->setText(QString::number(0.45 + 0.1 * phase, 'f', 3));           // nvoVeloc_act
    window.txtNvo(12)->setText(QString::number(second % 40 < 20 ? 0.5 : 0.3, 'f', 3)); // nvoVeloc_set
}

int cpuFigures(int seconds, int rounds, int feedMs)
{
    QTemporaryDir dir;
    fMain window;
    theNvCpTable().init(window.rawFields());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    int second = 0;
    QTimer monitoring;
    QObject::connect(&monitoring, &QTimer::timeout, &window, [&] { feed(window, ++second); });
    feed(window, 0);
    monitoring.start(feedMs);

    const QString ini = dir.filePath(QStringLiteral("zx01.ini"));
    QFile settings(ini);
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    // The fastest interval a stored setting gives, and a flow range that holds the flows fed.
    settings.write("[diagramm]\nplot=100\nX=1000\nY1=400\nY1unit=0\n");
    settings.close();
    frmDiagramm diagram(TrendDiagramModule::context(*window.SSTab1(), window.FlowUnit,
                                                    QStringLiteral("Lab2/Floor3/Hood7"), ini),
                        &window);
    diagram.show();
    if (!QTest::qWaitForWindowExposed(&diagram))
        return 1;
    // A full chart from the start, so every tick scrolls.
    for (int tick = 0; tick < 1000; ++tick)
        diagram.Timer1_Timer();
    QCoreApplication::processEvents();

    const PairedResult result = runPaired(
        rounds,
        [&] {
            diagram.cmdStartStop(0)->click();
            const double share = cpuPercent(seconds);
            diagram.cmdStartStop(1)->click();
            return share;
        },
        [&] { return cpuPercent(seconds); });
    std::vector<double> differences;
    for (size_t round = 0; round < result.subjects.size(); ++round)
        differences.push_back(result.subjects[round] - result.baselines[round]);
    std::printf("CPU share of one core, %d s per phase, the window fed new values every %d ms:\n", seconds,
                feedMs);
    printPaired("window with the trend diagram sampling every 100 ms, 1000 points",
                "window with the diagram open, stopped", " %", 2, result);
    std::printf("  %-66s %12.2f %%  (p25-p75 %.2f-%.2f; interval %d ms, %d points per plot)\n",
                "the diagram's share", medianOf(differences), percentileOf(differences, 0.25),
                percentileOf(differences, 0.75), diagram.Timer1()->interval(),
                int(diagram.log().ticks().size()));
    std::printf("  goal: the diagram's share <= 3 %% of a core: %s\n",
                medianOf(differences) <= 3 ? "met" : "not met");
    diagram.close();
    return 0;
}

int saveFigures(int saves)
{
    // The parameter file on disk, where a drawings folder is: beside the benchmark in the build tree.
    QTemporaryDir disk(QCoreApplication::applicationDirPath() + QStringLiteral("/tools-bench-XXXXXX"));
    const QString path = disk.filePath(QStringLiteral("Lab2_Floor3_Hood7_1_12.txt"));
    ParameterFile::KeyValues device;
    for (const QString &key : ParameterFile::deviceKeys())
        device.append({key, QStringLiteral("value of ") + key});
    ParameterFile::KeyValues snapshot;
    const QStringList keys = ParameterFile::snapshotKeys();
    snapshot.append({keys.at(0), ParameterFile::dateTimeText(QDateTime::currentDateTime())});
    for (int index = 1; index < keys.size(); ++index)
        snapshot.append({keys.at(index), QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1")});
    // The file as a save leaves it, with two snapshot sections: the next save replaces one in place.
    if (!ParameterFile::save(path, device, QStringLiteral("---VMIN---"), snapshot).saved() ||
        !ParameterFile::save(path, device, QStringLiteral("---VMAX---"), snapshot).saved())
        return 1;
    QFile saved(path);
    if (!saved.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray content = saved.readAll();
    const QString replacedPath = disk.filePath(QStringLiteral("replaced.txt"));

    const struct
    {
        const char *name;
        QString folder;
    } temporaryFolders[] = {{"in memory (/dev/shm)", QStringLiteral("/dev/shm")},
                            {"on disk (beside the file)", disk.path()}};
    bool failed = false;
    for (const auto &temporary : temporaryFolders) {
        qputenv("TMPDIR", QFile::encodeName(temporary.folder));
        const PairedFigures result = runPairedSamples(
            saves,
            [&] {
                const WorkProbe probe;
                failed = !ParameterFile::save(path, device, QStringLiteral("---VMAX---"), snapshot).saved() ||
                         failed;
                return probe.finish();
            },
            [&] {
                const WorkProbe probe;
                QSaveFile replaced(replacedPath);
                failed = !replaced.open(QIODevice::WriteOnly) || replaced.write(content) != content.size() ||
                         !replaced.commit() || failed;
                return probe.finish();
            });
        std::printf("Snapshot save of %lld bytes, the parameter file on disk, the temporary folder %s:\n",
                    static_cast<long long>(content.size()), temporary.name);
        printFigures("snapshot save (64 keys by the profile rules, one replace)",
                     "atomic replace of the same bytes (QSaveFile, synced)", " ms", 2, result);
        printGoal("snapshot save / atomic replace", result, 2);
    }
    qunsetenv("TMPDIR");
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    HeadlessRun::prepare();
    QApplication app(argc, argv);
    printLoadHeader("tools_bench");
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    const int saves = argc > 3 ? std::max(1, atoi(argv[3])) : 21;
    if (saveFigures(saves) != 0)
        return 1;
    // Values as monitoring delivers them (about once a second), then new values at every sample.
    return cpuFigures(seconds, rounds, 1000) != 0 || cpuFigures(seconds, rounds, 100) != 0 ? 1 : 0;
}
