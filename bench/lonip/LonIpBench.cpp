// Figures of devices on a LonTalk/IP channel, each beside its baseline from the same run:
//  - session start (SendCommand(13) on Lab2/Floor3/Hood7 until the CP fields are filled and monitoring
//    is on) with Lab2 on the channel and `lns sim serve` answering, against the same session on the
//    embedded simulation (paired rounds: the channel is switched on and off between them), the sessions
//    a few seconds apart as a technician opens devices; the same back to back is printed apart;
//  - round trip of one NV poll through the object server (NetworkVariable.Value of nvoV_set) against
//    a bare UDP request and response of the same size between the same two addresses;
//  - with 16 monitored variables on each of 1, 10 and 100 hoods served by `lns sim serve`: the
//    transactions per second the channel sent against its budget, and the age of the oldest value
//    shown against the time one round of polls takes at the budget;
//  - the CPU share of `lns sim serve` with 100 hoods while they are monitored, against the same process
//    left idle.
// Each by wall clock and by CPU time (this process, and `lns sim serve` where it answers); goals judged by
// CPU time when the machine is busier than its cores. Run: bin/lonip_bench [rounds] [seconds of monitoring
// per hood count] [ms between sessions, 3000]
#include "bench/support/PairedRounds.h"
#include "bench/support/SiblingTools.h"

#include "host/LNSPlugInAPI.h"
#include "host/Session.h"
#include "host/ShutDown.h"
#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/lns/admin/NetworkAdmin.h"
#include "platform/lns/database/NetworkDatabase.h"
#include "platform/lns/lonip/LonIpDirectory.h"
#include "platform/lns/lonip/LonIpMonitor.h"
#include "platform/lns/lonip/LonIpServer.h"
#include "platform/lns/simulation/SimulationEngine.h"
#include "platform/ui/ScriptedPrompts.h"
#include "window/fMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <cstdio>

using namespace lns;

namespace {

const QString kHood7 = QStringLiteral("Lab2/Floor3/Hood7");

// 127.a.b: the bench's own loopback addresses, so it does not meet tests running on the machine.
QString randomPrefix()
{
    QRandomGenerator *random = QRandomGenerator::global();
    return QStringLiteral("127.%1.%2").arg(random->bounded(1, 255)).arg(random->bounded(1, 255));
}

void putOnChannel(NetworkAdmin &admin, const QString &network, const QString &prefix, double budget = 30)
{
    LonIpDirectory::Channel channel;
    channel.networkId = admin.networkId(network);
    channel.address = prefix + QStringLiteral(".1");
    channel.devicePrefix = prefix;
    channel.budget = budget;
    LonIpDirectory(admin.db()).setChannel(channel);
}

// `lns sim serve` for a network, ready once it printed its first line.
std::unique_ptr<QProcess> startServing(const QString &network)
{
    auto process = std::make_unique<QProcess>();
    process->start(SiblingTools::path(QStringLiteral("lns")),
                   {QStringLiteral("sim"), QStringLiteral("serve"), network});
    if (!process->waitForStarted(10000) || !process->waitForReadyRead(30000)) {
        std::fprintf(stderr, "lonip_bench: lns sim serve %s did not start: %s\n", qPrintable(network),
                     process->readAllStandardError().constData());
        return nullptr;
    }
    return process;
}

void stopServing(QProcess &process)
{
    process.terminate();
    process.waitForFinished(10000);
}

// CPU time of a process, in seconds.
double processCpuSeconds(qint64 pid)
{
    return processCpuMs(pid) / 1e3;
}

void waitMs(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

int sessionStart(NetworkAdmin &admin, const QString &prefix, int rounds, int spacingMs)
{
    auto serving = startServing(QStringLiteral("Lab2"));
    if (!serving)
        return 1;
    ScriptedPrompts prompts;
    PromptService::install(&prompts);
    ShutDown::setProcessEnd([] {});
    LNSPlugInAPI api;
    api.setNetworkName(QStringLiteral("Lab2"));
    fMain &window = *Session::instance().MainWindow();
    bool failed = false;
    const qint64 lab2 = admin.networkId(QStringLiteral("Lab2"));
    // The CPU time of a session is this thread's and, on the channel, that of `lns sim serve` answering.
    const auto session = [&](bool channel) {
        if (channel)
            putOnChannel(admin, QStringLiteral("Lab2"), prefix);
        else
            LonIpDirectory(admin.db()).removeChannel(lab2);
        window.MonitoringOn = false;
        const double serveBefore = processCpuMs(serving->processId());
        const WorkProbe probe;
        api.SendCommand(13, 7, kHood7);
        Sample sample = probe.finish();
        if (channel)
            sample.cpuMs += processCpuMs(serving->processId()) - serveBefore;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!window.MonitoringOn || !prompts.requests().isEmpty())
            failed = true;
        return sample;
    };
    session(true);
    session(false);
    // A technician opens one device after another a few seconds apart, time enough for the channel's
    // budget to refill; the events of that pause run, as they would in the plug-in.
    const PairedFigures spaced = runPairedSamples(
        rounds,
        [&] {
            waitMs(spacingMs);
            return session(true);
        },
        [&] {
            waitMs(spacingMs);
            return session(false);
        });
    // Back to back: each session starts as the last one ended, faster than the budget refills.
    const PairedFigures backToBack = runPairedSamples(
        rounds, [&] { return session(true); }, [&] { return session(false); });
    stopServing(*serving);
    if (failed) {
        std::fprintf(stderr, "lonip_bench: a session did not switch monitoring on or asked a question\n");
        return 1;
    }
    std::printf("Session start: SendCommand(13) until the CP fields are filled and monitoring is on,\n"
                "sessions %.1f s apart as a technician opens devices:\n",
                spacingMs / 1000.0);
    printFigures("Lab2 on the LonTalk/IP channel, lns sim serve answering",
                 "the same session on the embedded simulation", " ms", 2, spaced);
    printGoal("channel session / embedded simulation", spaced, 3);
    std::printf("The same sessions back to back (faster than the channel's budget refills; no goal):\n");
    printFigures("Lab2 on the LonTalk/IP channel, back to back",
                 "the same session on the embedded simulation", " ms", 2, backToBack);
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}

int roundTrip(NetworkAdmin &admin, const QString &prefix, int rounds)
{
    putOnChannel(admin, QStringLiteral("Lab2"), prefix, 1e9);
    LonIpServer::Options options;
    LonIpServer devices(admin, options);
    devices.start(kHood7);
    EmbeddedObjectServer server(admin.lonWorksFolder());
    server.Open();
    const auto network = server.Networks()->Item(QStringLiteral("Lab2"));
    network->Open();
    const auto system = network->Systems()->Item(1);
    system->Open();
    const auto nv = system->Subsystems()
                        ->ItemByName(QStringLiteral("Floor3"))
                        ->AppDevices()
                        ->ItemByName(QStringLiteral("Hood7"))
                        ->Interface()
                        ->NetworkVariables()
                        ->ItemByName(QStringLiteral("nvoV_set"));

    // The bare counterpart: the same sizes (a poll and its response) between the same two addresses.
    QUdpSocket tool, device;
    const QHostAddress toolAddress(prefix + QStringLiteral(".1")),
        deviceAddress(prefix + QStringLiteral(".12"));
    if (!tool.bind(toolAddress, 0) || !device.bind(deviceAddress, 0)) {
        std::fprintf(stderr, "lonip_bench: cannot bind the bare sockets\n");
        return 1;
    }
    QObject::connect(&device, &QUdpSocket::readyRead, &device, [&device] {
        while (device.hasPendingDatagrams()) {
            const QNetworkDatagram request = device.receiveDatagram();
            device.writeDatagram(QByteArray(34, 'r'), request.senderAddress(), quint16(request.senderPort()));
        }
    });
    const int perRound = 200;
    // Both ends of both run in this process (the device answers from its thread), so the CPU time is the
    // process's.
    auto perPoll = [&](auto poll) {
        const double cpuBefore = processCpuMs(QCoreApplication::applicationPid());
        const WorkProbe probe;
        for (int i = 0; i < perRound; ++i)
            poll();
        Sample sample = probe.finish();
        sample.wallMs *= 1e3 / perRound; // us per poll
        sample.cpuMs = (processCpuMs(QCoreApplication::applicationPid()) - cpuBefore) * 1e3 / perRound;
        sample.instructions = -1; // other threads take part
        return sample;
    };
    const PairedFigures trip = runPairedSamples(
        rounds, [&] { return perPoll([&] { (void)nv->Value(); }); },
        [&] {
            return perPoll([&] {
                tool.writeDatagram(QByteArray(32, 'p'), deviceAddress, device.localPort());
                while (!tool.hasPendingDatagrams())
                    QCoreApplication::processEvents(QEventLoop::AllEvents);
                (void)tool.receiveDatagram();
            });
        });
    std::printf("Round trip of one NV poll (no pacing for this figure), in us:\n");
    printFigures("NetworkVariable.Value of nvoV_set through the object server and the channel",
                 "bare UDP request and response between the same two addresses", " us", 1, trip);
    printGoal("NV poll / bare round trip", trip, 2);
    std::printf("\n");
    std::fflush(stdout);
    server.Close();
    return 0;
}

// A network BenchN with N hoods (subnet 1, nodes 1..N), all online, on the channel.
QString makeHoods(NetworkAdmin &admin, int count, const QString &prefix)
{
    const QString network = QStringLiteral("Bench%1").arg(count);
    admin.ensureNetwork(network);
    admin.ensureSubsystem(network, QStringLiteral("Floor"));
    admin.importTemplate(network, QStringLiteral("KELM ZX01"), SiblingTools::path(QStringLiteral("Zx01.xif")),
                         true);
    for (int node = 1; node <= count; ++node) {
        NetworkAdmin::DeviceSpec spec;
        spec.name = QStringLiteral("Hood%1").arg(node);
        spec.programId = SimulationEngine::simulatedProgramId();
        spec.templateName = QStringLiteral("KELM ZX01");
        spec.subnetId = 1;
        spec.nodeId = node;
        spec.state = StateConfiguredOnline;
        spec.commissioned = true;
        admin.putDevice(network, QStringLiteral("Floor"), spec);
    }
    putOnChannel(admin, network, prefix);
    return network;
}

int monitoring(NetworkAdmin &admin, int seconds)
{
    std::printf("Monitoring 16 variables of every hood (budget 30 transactions/s, %d s each):\n", seconds);
    for (const int count : {1, 10, 100}) {
        const QString network = makeHoods(admin, count, randomPrefix());
        auto serving = startServing(network);
        if (!serving)
            return 1;
        EmbeddedObjectServer server(admin.lonWorksFolder());
        server.Open();
        // Every answer is shown, changed or not, so the age of a shown value is the age of its last poll.
        server.channelMonitoring().setRefreshTicks(1);
        const auto net = server.Networks()->Item(network);
        net->Open();
        const auto system = net->Systems()->Item(1);
        system->Open();
        const auto devices = system->Subsystems()->ItemByName(QStringLiteral("Floor"))->AppDevices();
        QHash<int, qint64> shownAt; // tag -> ms of the last value shown
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&server, &ObjectServer::OnNvUpdate, &server,
                         [&](int tag, const QString &, const QString &) { shownAt[tag] = clock.elapsed(); });
        int tag = 0;
        for (int hood = 1; hood <= count; ++hood) {
            const auto nvs =
                devices->ItemByName(QStringLiteral("Hood%1").arg(hood))->Interface()->NetworkVariables();
            for (int index = 3; index < 19; ++index) {
                const auto nv = nvs->ItemByKey(index);
                nv->setMonitorTag(++tag);
                nv->setMonitorSwitch(true);
            }
        }
        const double cpuBefore = processCpuSeconds(serving->processId());
        waitMs(2000); // the first round of polls is under way
        const quint64 sentBefore = server.channelStatistics().sent;
        const qint64 from = clock.elapsed();
        waitMs(seconds * 1000);
        const double elapsed = double(clock.elapsed() - from) / 1000.0;
        const double rate = double(server.channelStatistics().sent - sentBefore) / elapsed;
        const double busyCpu = processCpuSeconds(serving->processId()) - cpuBefore;
        const double busyWall = double(clock.elapsed()) / 1000.0;
        qint64 oldest = 0;
        for (int t = 1; t <= tag; ++t)
            oldest = std::max(oldest, clock.elapsed() - shownAt.value(t, 0));
        std::printf("  %3d hoods: %.1f transactions/s sent against the budget 30/s (%s); oldest value shown "
                    "%.1f s old against %.1f s for one round of %d polls at the budget\n",
                    count, rate, rate <= 30.5 ? "never above" : "ABOVE", double(oldest) / 1000.0, tag / 30.0,
                    tag);
        if (count == 100) {
            server.Close();
            const double idleBefore = processCpuSeconds(serving->processId());
            waitMs(int(busyWall * 1000));
            const double idleCpu = processCpuSeconds(serving->processId()) - idleBefore;
            std::printf("CPU share of lns sim serve with 100 hoods: %.2f %% while monitored, against %.2f %% "
                        "for the same process idle over the same time\n",
                        100 * busyCpu / busyWall, 100 * idleCpu / busyWall);
        }
        stopServing(*serving);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    printLoadHeader("lonip_bench");
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 11;
    const int seconds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 60;
    const int spacingMs = argc > 3 ? std::max(0, QString::fromLocal8Bit(argv[3]).toInt()) : 3000;
    QTemporaryDir root;
    SiblingTools::useSite(root.path());
    if (!SiblingTools::makeDemoSite()) {
        std::fprintf(stderr, "lonip_bench: lns setup or lns db demo failed\n");
        return 1;
    }
    QThread::msleep(2500); // files written in the last two seconds are read afresh each time
    NetworkAdmin admin(NetworkDatabase::lonWorksFolder());
    const QString prefix = randomPrefix();
    int status = roundTrip(admin, prefix, rounds);
    if (status == 0)
        status = sessionStart(admin, prefix, rounds, spacingMs);
    if (status == 0)
        status = monitoring(admin, seconds);
    if (Session::instance().existingMainWindow())
        ShutDown::EndPlugIn();
    return status;
}
