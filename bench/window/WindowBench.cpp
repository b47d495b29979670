// Figures of the device window:
//  1. network-variable updates per second through the whole window: a value text written into a raw
//     output field and carried to its display field, lamp or labels, with the window shown;
//  2. resident memory (VmRSS) of a process with the window open on the demo device, against a process
//     with a bare window holding one tab control. Each runs as a child process of this program, so
//     both figures come from fresh processes in one run.
#include "bench/support/ResidentMemory.h"

#include "model/NvCpTable.h"
#include "platform/catalog/ResourceInstaller.h"
#include "platform/core/LnsPaths.h"
#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/lns/NetworkAdmin.h"
#include "window/DevicePages.h"
#include "window/fMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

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

int runWindow(int updates)
{
    fMain window;
    theNvCpTable().init(window.rawFields());
    DemoSession session;
    session.openOn(window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    // Two value sets per output, alternating, so every write is a change.
    const QStringList first{QStringLiteral("1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"),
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
    const QStringList second{QStringLiteral("0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0"),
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
    window.SSTab1()->setCurrentIndex(DevicePages::Diagnostics);
    // Once with the window repainting after each round of the 13 outputs, as between monitoring events,
    // once with the change handlers alone (one repaint at the end).
    for (const bool repaint : {true, false}) {
        QElapsedTimer clock;
        clock.start();
        for (int n = 0; n < updates; ++n) {
            const int output = n % 13;
            window.txtNvo(output)->setText(((n / 13) % 2 ? second : first).at(output));
            if (repaint && output == 12)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        const double seconds = clock.nsecsElapsed() / 1e9;
        std::printf("nv updates through the window (%s): %d in %.3f s = %.0f updates/s (%.1f us each)\n",
                    repaint ? "repainted every 13 updates" : "change handlers only", updates, seconds,
                    updates / seconds, seconds * 1e6 / updates);
    }
    std::printf("rss %ld\n", residentKiB());
    std::fflush(stdout);
    return 0;
}

int runBare()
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

long rssOf(const QString &mode, int updates, QString *output)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), mode, QString::number(updates)});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return -1;
    const QString text = QString::fromLocal8Bit(child.readAllStandardOutput());
    long rss = -1;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("rss ")))
            rss = line.mid(4).toLong();
        else if (!line.isEmpty() && output)
            output->append(line + QLatin1Char('\n'));
    }
    return rss;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid()) {
        QFile::setPermissions(runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    }
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 4 && args.at(1) == QStringLiteral("--child"))
        return args.at(2) == QStringLiteral("window") ? runWindow(args.at(3).toInt()) : runBare();

    const int updates = args.size() > 1 ? args.at(1).toInt() : 200000;
    QString figures;
    const long windowRss = rssOf(QStringLiteral("window"), updates, &figures);
    const long bareRss = rssOf(QStringLiteral("bare"), 0, nullptr);
    std::printf("%s", figures.toLocal8Bit().constData());
    std::printf("resident memory, window open on Lab2/Floor3/Hood7: %ld KiB\n", windowRss);
    std::printf("resident memory, bare window with one tab control: %ld KiB\n", bareRss);
    std::printf("difference: %ld KiB\n", windowRss - bareRss);
    return windowRss > 0 && bareRss > 0 ? 0 : 1;
}
