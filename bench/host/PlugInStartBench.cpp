// Figures of the plug-in process: the time from starting `zx01 -Embedding` until it owns its bus name
// (median of N starts), and its resident memory while idle with one instance.
#include "bench/support/ResidentMemory.h"
#include "bench/support/SiblingTools.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

const QString kService = QStringLiteral("ZX01.LNSPlugInAPI");
constexpr int kDeadlineMs = 30000;

QTextStream out(stdout);

// Starts zx01 and returns the milliseconds until its name is owned.
std::optional<double> startPlugIn(QProcess &process, const QString &program)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusServiceWatcher watcher(kService, bus, QDBusServiceWatcher::WatchForRegistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
    QTimer::singleShot(kDeadlineMs, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {QStringLiteral("-Embedding")});
    if (!bus.interface()->isServiceRegistered(kService).value())
        loop.exec();
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (!bus.interface()->isServiceRegistered(kService).value())
        return std::nullopt;
    return ms;
}

void stop(QProcess &process)
{
    process.kill();
    process.waitForFinished();
    // The next start must not find the name still owned.
    QDBusConnection bus = QDBusConnection::sessionBus();
    while (bus.interface()->isServiceRegistered(kService).value())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    if (!QDBusConnection::sessionBus().isConnected()) {
        QTextStream(stderr) << "host_bench: no session bus (run it under dbus-run-session)\n";
        return 1;
    }
    QTemporaryDir root;
    SiblingTools::useSite(root.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString program = SiblingTools::path(QStringLiteral("zx01"));

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QProcess process;
        const std::optional<double> ms = startPlugIn(process, program);
        stop(process);
        if (!ms) {
            QTextStream(stderr) << "host_bench: zx01 did not take its bus name\n";
            return 1;
        }
        times.push_back(*ms);
    }
    std::sort(times.begin(), times.end());
    out << "start until the bus name is owned: median " << QString::number(times[times.size() / 2], 'f', 1)
        << " ms, min " << QString::number(times.front(), 'f', 1) << " ms, max "
        << QString::number(times.back(), 'f', 1) << " ms (" << runs << " starts)\n";

    QProcess process;
    if (!startPlugIn(process, program))
        return 1;
    const QDBusMessage created = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        kService, QStringLiteral("/ZX01/LNSPlugInAPI"), QStringLiteral("ZX01.LNSPlugInAPI.Factory"),
        QStringLiteral("CreateInstance")));
    if (created.type() != QDBusMessage::ReplyMessage) {
        QTextStream(stderr) << "host_bench: " << created.errorMessage() << '\n';
        stop(process);
        return 1;
    }
    // Let the new instance's window settle before reading the figure.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    out << "resident memory, idle with one instance: " << residentKiB(process.processId()) << " KiB\n";
    stop(process);
    return 0;
}
