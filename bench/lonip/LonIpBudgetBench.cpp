// One channel budget for several processes of a machine: N processes (this program started again as
// workers) each keep a LonTalk/IP channel busy with monitoring-like requests to one device, answered by
// this process, which counts what arrives in every second. The figure: the most requests that arrived
// in any one second (sliding over the run, 100 ms steps) from all processes together, and the mean rate,
// against the channel's budget, with the bucket shared through its file; the baseline is the same run
// with each process keeping its own bucket, as before the budget was shared.
// Run: bin/lonip_budget_bench [processes] [seconds] [budget]
//
// On a site: several machines (each a runtime folder with a bucket of its own) of several processes,
// each machine paced to its share of the budget through a private PostgreSQL site server that the
// program starts (scripts/site-server); the figure is the site-wide sum beside the budget, the baseline
// the same machines without shares (each machine on the whole budget).
// Run: bin/lonip_budget_bench --site [machines] [processes per machine] [seconds] [budget]
#include "bench/support/PairedRounds.h"
#include "bench/support/SiblingTools.h"
#include "platform/lns/admin/NetworkAdmin.h"
#include "platform/lns/lonip/LonIpBudgetShare.h"
#include "platform/lontalk/LonIpChannel.h"
#include "platform/lontalk/ManagementMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

// A worker: polls the device at ADDRESS from TOOL for SECONDS, always one request queued; with a
// network id and a machine name, paced to that machine's share of the budget on the site in LNS_ROOT.
int worker(const QStringList &args)
{
    LonIpChannel::Settings settings;
    settings.address = QHostAddress(args.value(0));
    settings.budget = args.value(2).toDouble();
    settings.sharedBudgetPath = args.value(4);
    LonIpChannel channel(settings);
    if (!channel.open())
        return 1;
    std::unique_ptr<lns::NetworkAdmin> site;
    std::unique_ptr<lns::LonIpBudgetShare> share;
    if (!args.value(5).isEmpty()) {
        site = std::make_unique<lns::NetworkAdmin>();
        share = std::make_unique<lns::LonIpBudgetShare>(site->db(), args.value(5).toLongLong(), args.value(6),
                                                        settings.budget, &channel);
    }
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

// One machine of a site run: its bucket file and, with shares, its network id and name.
struct Machine
{
    QString bucketFile;
    QString networkId;
    QString name;
};

// The busiest second from `fromMs` on, and the mean rate over the whole run.
Figure figureOf(const std::vector<qint64> &arrivals, qint64 fromMs)
{
    Figure figure;
    if (arrivals.empty())
        return figure;
    for (qint64 from = fromMs; from + 1000 <= arrivals.back(); from += 100) {
        const auto begin = std::lower_bound(arrivals.begin(), arrivals.end(), from);
        const auto end = std::lower_bound(arrivals.begin(), arrivals.end(), from + 1000);
        figure.maxInOneSecond = std::max(figure.maxInOneSecond, double(end - begin));
    }
    const double span = double(arrivals.back() - arrivals.front()) / 1000.0;
    figure.meanPerSecond = span > 0 ? double(arrivals.size() - 1) / span : 0;
    return figure;
}

Figure run(int processes, double seconds, double budget, bool shared,
           const std::vector<Machine> &machines = {}, qint64 fromMs = 0)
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
    const int perMachine = machines.empty() ? processes : processes / int(machines.size());
    for (int i = 0; i < processes; ++i) {
        QStringList args = {QStringLiteral("--worker"),     prefix + QStringLiteral(".%1").arg(i + 1),
                            prefix + QStringLiteral(".12"), QString::number(budget),
                            QString::number(seconds),       budgetFile};
        if (!machines.empty()) {
            const Machine &machine = machines.at(size_t(i / perMachine));
            args[5] = machine.bucketFile;
            args << machine.networkId << machine.name;
        }
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(), args);
        workers.push_back(std::move(process));
    }
    for (const auto &process : workers) {
        while (process->state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return figureOf(arrivals, fromMs);
}

// Starts a private cluster for the run; its connection string, empty on failure.
QString startCluster(const QString &record)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral(ZX_SOURCE_DIR "/scripts/site-server"),
                 {QStringLiteral("start"), QStringLiteral("--record"), record});
    if (!script.waitForFinished(300000) || script.exitCode() != 0)
        return QString();
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QStringLiteral("host=%1 user=postgres dbname=site")
        .arg(QString::fromLocal8Bit(file.readAll()).trimmed());
}

int siteRun(const QStringList &args)
{
    const int machineCount = std::max(1, args.value(0, QStringLiteral("2")).toInt());
    const int perMachine = std::max(1, args.value(1, QStringLiteral("4")).toInt());
    const double seconds = args.size() > 2 ? args[2].toDouble() : 6;
    const double budget = args.size() > 3 ? args[3].toDouble() : 30;
    QTemporaryDir work;
    const QString record = work.filePath(QStringLiteral("site-server.record"));
    const QString connection = startCluster(record);
    if (connection.isEmpty()) {
        std::fprintf(stderr, "lonip_budget_bench: the site server cannot start (scripts/site-server)\n");
        return 1;
    }
    SiblingTools::useSite(work.filePath(QStringLiteral("site")));
    int status = 1;
    if (!SiblingTools::runLns({QStringLiteral("setup"), QStringLiteral("--server"), connection}) ||
        !SiblingTools::runLns({QStringLiteral("db"), QStringLiteral("demo")})) {
        std::fprintf(stderr, "lonip_budget_bench: the demo site cannot be made\n");
    } else {
        const QString lab2 = QString::number(lns::NetworkAdmin().networkId(QStringLiteral("Lab2")));
        std::vector<Machine> shares;
        std::vector<Machine> whole;
        for (int m = 0; m < machineCount; ++m) {
            // Each machine's runtime folder, with its bucket.
            const QString folder = work.filePath(QStringLiteral("machine-%1").arg(m + 1));
            QDir().mkpath(folder);
            const QString bucket = folder + QStringLiteral("/channel.budget");
            shares.push_back({bucket, lab2, lns::LonIpBudgetShare::machineName(bucket)});
            whole.push_back({folder + QStringLiteral("/whole.budget"), QString(), QString()});
        }
        // From 2 s on: every machine has beaten and learnt of the others by then.
        const qint64 settled = 2000;
        const Figure shared = run(machineCount * perMachine, seconds, budget, true, shares, settled);
        const Figure alone = run(machineCount * perMachine, seconds, budget, true, whole, settled);
        std::printf("%d machines of %d processes on one channel, budget %.0f/s, %.0f s, from %.0f s on:\n",
                    machineCount, perMachine, budget, seconds, settled / 1000.0);
        std::printf("  shares on the site:        site-wide at most %.0f requests in any second, %.1f/s on "
                    "average, beside the budget %.0f/s (goal: <= %.0f + 3 x %d in any second: %s)\n",
                    shared.maxInOneSecond, shared.meanPerSecond, budget, budget, machineCount,
                    shared.maxInOneSecond <= budget + 3 * machineCount ? "met" : "not met");
        std::printf("  baseline, whole budget each: site-wide at most %.0f requests in any second, %.1f/s on "
                    "average\n",
                    alone.maxInOneSecond, alone.meanPerSecond);
        status = shared.maxInOneSecond > 0 && shared.maxInOneSecond <= budget + 3 * machineCount ? 0 : 1;
    }
    QProcess::execute(QStringLiteral(ZX_SOURCE_DIR "/scripts/site-server"),
                      {QStringLiteral("stop"), QStringLiteral("--record"), record});
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QStringLiteral("--worker"))
        return worker(args.mid(1));
    printLoadHeader("lonip_budget_bench");
    if (args.value(0) == QStringLiteral("--site"))
        return siteRun(args.mid(1));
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
