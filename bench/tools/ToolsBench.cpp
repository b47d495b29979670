// Figures of the monitoring and reporting tools, each beside a baseline measured in the same run:
//  1. CPU share of the trend diagram sampling its four plots every 200 ms with 1000 points per plot and
//     scrolling, against the device window alone, both shown on the same platform and both fed the
//     same display values once a second (as monitoring does);
//  2. time of one snapshot save (11 device keys, DateTime and 53 data points, each through the profile
//     functions, the file replaced at the end) against writing the same lines with one plain file write,
//     and with one atomic replace (one sibling file written, synced and renamed).
#include "model/NvCpTable.h"
#include "tests/support/HeadlessRun.h"
#include "tools/ParameterFile.h"
#include "tools/frmDiagramm.h"
#include "window/DevicePages.h"
#include "window/fMain.h"

#include <QApplication>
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

// Runs the event loop for the given time and gives the CPU share of one core it took.
double cpuShare(int seconds)
{
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(seconds * 1000);
    return (processCpuSeconds() - cpuBefore) / (wall.nsecsElapsed() / 1e9);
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

int cpuFigures(int seconds)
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
    monitoring.start(1000);

    const double idle = cpuShare(seconds);

    frmDiagramm diagram(*window.SSTab1(), window.FlowUnit, QStringLiteral("Lab2/Floor3/Hood7"),
                        dir.filePath(QStringLiteral("zx01.ini")), &window);
    diagram.show();
    if (!QTest::qWaitForWindowExposed(&diagram))
        return 1;
    diagram.txt_X()->setText(QStringLiteral("1000"));
    diagram.txtPlotsEvery()->setText(QStringLiteral("200"));
    // A full chart from the start, so every tick scrolls.
    for (int tick = 0; tick < 1000; ++tick)
        diagram.Timer1_Timer();
    QCoreApplication::processEvents();
    diagram.cmdStartStop(0)->click();
    const double sampling = cpuShare(seconds);
    diagram.cmdStartStop(1)->click();

    std::printf("device window alone, fed once a second (%d s): %.2f %% of one core\n", seconds, idle * 100);
    std::printf("with the trend diagram sampling 4 plots every 200 ms, %d points per plot, scrolling (%d s): "
                "%.2f %% of one core\n",
                int(diagram.plot(1)->count()), seconds, sampling * 100);
    std::printf("the diagram's share: %.2f %% of one core (goal: at most 5 %%)\n", (sampling - idle) * 100);
    diagram.close();
    return 0;
}

double medianMs(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

int saveFigures(int saves)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lab2_Floor3_Hood7_1_12.txt"));
    ParameterFile::KeyValues device;
    for (const QString &key : ParameterFile::deviceKeys())
        device.append({key, QStringLiteral("value of ") + key});
    ParameterFile::KeyValues snapshot;
    const QStringList keys = ParameterFile::snapshotKeys();
    snapshot.append({keys.at(0), ParameterFile::dateTimeText(QDateTime::currentDateTime())});
    for (int index = 1; index < keys.size(); ++index)
        snapshot.append({keys.at(index), QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1")});

    QList<double> save;
    for (int n = 0; n < saves; ++n) {
        QElapsedTimer clock;
        clock.start();
        if (!ParameterFile::save(path, device, QStringLiteral("---VMAX---"), snapshot))
            return 1;
        save.append(clock.nsecsElapsed() / 1e6);
    }
    QFile saved(path);
    if (!saved.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray content = saved.readAll();

    const QString plainPath = dir.filePath(QStringLiteral("plain.txt"));
    QList<double> plain;
    QList<double> atomic;
    for (int n = 0; n < saves; ++n) {
        QElapsedTimer clock;
        clock.start();
        QFile file(plainPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            return 1;
        file.close();
        plain.append(clock.nsecsElapsed() / 1e6);

        clock.restart();
        QSaveFile replaced(plainPath);
        if (!replaced.open(QIODevice::WriteOnly) || replaced.write(content) != content.size() ||
            !replaced.commit())
            return 1;
        atomic.append(clock.nsecsElapsed() / 1e6);
    }
    std::printf("snapshot save, 64 keys through the profile functions (median of %d): %.2f ms\n", saves,
                medianMs(save));
    std::printf("the same %lld lines, one plain file write (median of %d): %.3f ms\n",
                static_cast<long long>(content.count('\n')), saves, medianMs(plain));
    std::printf("the same lines, one atomic replace with sync (median of %d): %.2f ms\n", saves,
                medianMs(atomic));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    HeadlessRun::prepare();
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    const int saves = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
    if (saveFigures(saves) != 0)
        return 1;
    return cpuFigures(seconds);
}
