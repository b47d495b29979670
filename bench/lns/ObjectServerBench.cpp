// Figures of the embedded object server: monitored NV updates delivered per second, CP read and write
// round trips per second, and the time to import Zx01.xif. Runs on a temporary LNS root.
#include "platform/catalog/ResourceInstaller.h"
#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/lns/NetworkAdmin.h"
#include "platform/lns/SimulationEngine.h"
#include "platform/xif/XfbFile.h"
#include "platform/xif/XifReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

using namespace lns;

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

struct Session
{
    std::unique_ptr<EmbeddedObjectServer> server;
    SystemPtr system;
    AppDevicePtr hood7;
};

Session open(const QString &lonWorks)
{
    Session s;
    s.server = std::make_unique<EmbeddedObjectServer>(lonWorks);
    s.server->Open();
    const auto network = s.server->Networks()->Item(QStringLiteral("Lab2"));
    network->Open();
    s.system = network->Systems()->Item(1);
    s.system->Open();
    s.hood7 = s.system->Subsystems()
                  ->ItemByName(QStringLiteral("Floor3"))
                  ->AppDevices()
                  ->ItemByName(QStringLiteral("Hood7"));
    return s;
}

void nvUpdates(const QString &lonWorks)
{
    Session s = open(lonWorks);
    SimulationEngine &sim = s.server->simulation();
    sim.setInterval(0);
    sim.setRefreshTicks(1); // every tick delivers all sixteen values
    quint64 updates = 0;
    QObject::connect(s.server.get(), &ObjectServer::OnNvUpdate, s.server.get(),
                     [&updates](int, const QString &, const QString &) { ++updates; });
    const auto nvs = s.hood7->Interface()->NetworkVariables();
    for (int i = 0; i < 16; ++i) {
        nvs->ItemByKey(i + 3)->setMonitorTag(i + 1);
        nvs->ItemByKey(i + 3)->setMonitorSwitch(true);
    }
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    out() << "NV updates delivered (16 monitored, tick interval 0): " << qRound64(updates / seconds)
          << " per second (" << updates << " in " << QString::number(seconds, 'f', 2) << " s)\n";
}

void cpRoundTrips(const QString &lonWorks)
{
    Session s = open(lonWorks);
    const auto cp = s.hood7->Interface()->ConfigProperties()->ItemByKey(0x1000001e); // UCPTsetVmax
    const int rounds = 2000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rounds; ++i)
        cp->Value();
    const double readSeconds = clock.nsecsElapsed() / 1e9;
    clock.restart();
    for (int i = 0; i < rounds; ++i)
        cp->setValue(QString::number(200 + i % 100));
    const double writeSeconds = clock.nsecsElapsed() / 1e9;
    clock.restart();
    for (int i = 0; i < rounds; ++i) {
        cp->setValue(QString::number(200 + i % 100));
        cp->Value();
    }
    const double bothSeconds = clock.nsecsElapsed() / 1e9;
    out() << "CP reads: " << qRound64(rounds / readSeconds) << " per second\n";
    out() << "CP writes: " << qRound64(rounds / writeSeconds) << " per second\n";
    out() << "CP write + read back: " << qRound64(rounds / bothSeconds) << " per second\n";
}

void importTime(const QString &lonWorks, const QString &xif)
{
    Session s = open(lonWorks);
    const auto templates = s.system->TemplateLibrary()->deviceTemplates();
    const auto added = templates->Add(QStringLiteral("Bench"), 1);
    const int rounds = 50;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rounds; ++i)
        added->Import(xif);
    const double ms = clock.nsecsElapsed() / 1e6 / rounds;
    clock.restart();
    for (int i = 0; i < rounds; ++i)
        XfbFile::write(XifReader::read(xif), XfbFile::pathFor(xif));
    const double convertMs = clock.nsecsElapsed() / 1e6 / rounds;
    out() << "Import of Zx01.xif (from its XFB): " << QString::number(ms, 'f', 2) << " ms\n";
    out() << "Conversion of Zx01.xif to XFB: " << QString::number(convertMs, 'f', 2) << " ms\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    qputenv("LNS_ROOT", QFile::encodeName(root.path()));
    const QString lonWorks = root.path() + QStringLiteral("/LonWorks");
    QDir().mkpath(lonWorks);
    installResourceFiles(lonWorks);
    NetworkAdmin admin(lonWorks);
    const QString source = qEnvironmentVariable("ZX_SOURCE_DIR", QStringLiteral(ZX_SOURCE_DIR));
    admin.createDemoSite(source + QStringLiteral("/resources/Zx01.xif"));
    const QString xif = lonWorks + QStringLiteral("/ObjectServer/Import/Zx01.xif");

    nvUpdates(lonWorks);
    cpRoundTrips(lonWorks);
    importTime(lonWorks, xif);
    return 0;
}
