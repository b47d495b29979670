// One channel budget for several processes of a machine: N processes (this program started again as
// workers) each keep a LonTalk/IP channel busy with monitoring-like requests to one device, answered by
// this process, which counts what arrives in every second. The figure: the most requests that arrived
// in any one second (sliding over the run, 100 ms steps) from all processes together, and the mean rate,
// against the channel's budget, with the bucket shared through its file; the baseline is the same run
// with each process keeping its own bucket, as before the budget was shared.
// Run: bin/lonip_budget_bench [processes] [seconds] [budget]
#include "bench/support/PairedRounds.h"
#include "platform/lontalk/LonIpChannel.h"
#include "platform/lontalk/ManagementMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace lontalk;

namespace {

// A worker: polls the device at ADDRESS from TOOL for SECONDS, always one request queued.
int worker(const QStringList &args)
{
    LonIpChannel::Settings settings;
    settings.address = QHostAddress(args.value(0));
    settings.budget = args.value(2).toDouble();
    settings.sharedBudgetPath = args.value(4);
    LonIpChannel channel(settings);
    if (!channel.open())
        return 1;
    const LonIpChannel::Device device{QHostAddress(args.value(1)), CnipPacket::port, 1, 12};
    const QByteArray query = ManagementMessage::queryStatus().encode();
    std::function<void()> next = [&] {
        channel.send(device, LonIpChannel::Service::Request, query, LonIpChannel::Urgency::Background,
                     [&](const LonIpChannel::Result &) { QTimer::singleShot(0, next); });
    };
    next();
    QTimer::singleShot(int(args.value(3).toDouble() * 1000), QCoreApplication::instance(),
                       &QCoreApplication::quit);
    QCoreApplication::exec();
    return 0;
}

struct Figure
{
    double maxInOneSecond = 0;
    double meanPerSecond = 0;
};

Figure run(int processes, double seconds, double budget, bool shared)
{
    const QString prefix = QStringLiteral("127.%1.%2")
                               .arg(QRandomGenerator::global()->bounded(1, 255))
                               .arg(QRandomGenerator::global()->bounded(1, 255));
    QUdpSocket device;
    if (!device.bind(QHostAddress(prefix + QStringLiteral(".12")), CnipPacket::port))
        return {};
    QElapsedTimer clock;
    std::vector<qint64> arrivals; // ms since the workers started
    QObject::connect(&device, &QUdpSocket::readyRead, &device, [&] {
        while (device.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = device.receiveDatagram();
            const auto packets = CnipPacket::parseDatagram(datagram.data());
            if (!packets)
                continue;
            for (const CnipPacket &packet : *packets) {
                arrivals.push_back(clock.elapsed());
                CnipPacket reply;
                reply.frame = packet.frame.answer(LonFrame::response(
                    packet.frame.transaction, ManagementMessage::statusResponse(4, 128).encode()));
                device.writeDatagram(reply.encode(), datagram.senderAddress(),
                                     quint16(datagram.senderPort()));
            }
        }
    });
    QTemporaryDir dir;
    const QString budgetFile = shared ? dir.filePath(QStringLiteral("channel.budget")) : QString();
    std::vector<std::unique_ptr<QProcess>> workers;
    clock.start();
    for (int i = 0; i < processes; ++i) {
        auto process = std::make_unique<QProcess>();
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--worker"), prefix + QStringLiteral(".%1").arg(i + 1),
                        prefix + QStringLiteral(".12"), QString::number(budget), QString::number(seconds),
                        budgetFile});
        workers.push_back(std::move(process));
    }
    for (const auto &process : workers) {
        while (process->state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    Figure figure;
    if (arrivals.empty())
        return figure;
    // The busiest second anywhere in the run.
    for (qint64 from = 0; from + 1000 <= arrivals.back(); from += 100) {
        const auto begin = std::lower_bound(arrivals.begin(), arrivals.end(), from);
        const auto end = std::lower_bound(arrivals.begin(), arrivals.end(), from + 1000);
        figure.maxInOneSecond = std::max(figure.maxInOneSecond, double(end - begin));
    }
    const double span = double(arrivals.back() - arrivals.front()) / 1000.0;
    figure.meanPerSecond = span > 0 ? double(arrivals.size() - 1) / span : 0;
    return figure;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QStringLiteral("--worker"))
        return worker(args.mid(1));
    printLoadHeader("lonip_budget_bench");
    const int processes = args.size() > 0 ? args[0].toInt() : 8;
    const double seconds = args.size() > 1 ? args[1].toDouble() : 5;
    const double budget = args.size() > 2 ? args[2].toDouble() : 30;
    const Figure shared = run(processes, seconds, budget, true);
    const Figure own = run(processes, seconds, budget, false);
    std::printf("%d processes on one channel, budget %.0f/s, %.0f s:\n", processes, budget, seconds);
    std::printf("  one bucket shared:      at most %.0f requests in any second, %.1f/s on average (goal: "
                "<= %.0f + 3 in any second: %s)\n",
                shared.maxInOneSecond, shared.meanPerSecond, budget,
                shared.maxInOneSecond <= budget + 3 ? "met" : "not met");
    std::printf("  baseline, own buckets:  at most %.0f requests in any second, %.1f/s on average\n",
                own.maxInOneSecond, own.meanPerSecond);
    return shared.maxInOneSecond > 0 && shared.maxInOneSecond <= budget + 3 ? 0 : 1;
}
