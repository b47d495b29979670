// Figures of the device session on the demo site, each beside its baseline in paired, interleaved rounds
// with the spread of the rounds (p25-p75), by wall clock, by CPU time of what did the work (this thread,
// or the processes started) and by instructions where they can be counted; goals as ratios, judged by CPU
// time when the machine is busier than its cores:
//  - the first session of a fresh plug-in, what a user waits for when a director opens a hood: from the
//    start of zx01 -Embedding through CreateInstance, networkName, SendCommand(13) on Hood7 and Visible,
//    against a bare program that starts, opens the network database, reads the 37 values and shows them
//    in a tab control (bare_session);
//  - later sessions in one process: SendCommand(13) until all 37 CP raw fields are filled and monitoring
//    is on (embedded object server, progress window, status lines and event runs included), against the
//    bare read of the same 37 CP values with one prepared statement from the same file (open, read, close);
//  - network-variable updates per second through OnNvUpdate into the raw fields and the window's change
//    handlers behind them, against the same texts set into two bare text fields;
//  - resident memory of zx01 with Hood7 open and the window shown, against the bare session with a bus
//    name (bare_session_bus) and against a bare window with one tab control.
// Run: dbus-run-session -- bin/session_bench [rounds] [updates per round] [fresh-process rounds]
#include "BareCpRead.h"
#include "bench/support/PairedRounds.h"
#include "bench/support/PlugInProcess.h"
#include "bench/support/ResidentMemory.h"
#include "bench/support/SiblingTools.h"

#include "host/DeviceSession.h"
#include "host/LNSPlugInAPI.h"
#include "host/ResourceFiles.h"
#include "host/Session.h"
#include "host/ShutDown.h"
#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/lns/database/NetworkDatabase.h"
#include "platform/ui/ScriptedPrompts.h"
#include "window/fMain.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

const QString kHood7 = QStringLiteral("Lab2/Floor3/Hood7");

// The bare read, measured; wallMs is -1 when it did not read all 37 values.
Sample measuredBareRead(const QString &databaseFile)
{
    const WorkProbe probe;
    const bool read = !bareCpRead(databaseFile).isEmpty();
    Sample sample = probe.finish();
    if (!read)
        sample.wallMs = -1;
    return sample;
}

bool sessionReady(const fMain &window)
{
    for (int position = 0; position < NvCpTable::CpCount; ++position) {
        const QString text = window.txtCp(position)->text();
        if (text.isEmpty() || text.endsWith(QLatin1Char(':')))
            return false;
    }
    return window.MonitoringOn;
}

int inProcess(int rounds, int updatesPerRound)
{
    ScriptedPrompts prompts;
    PromptService::install(&prompts);
    ShutDown::setProcessEnd([] {});
    LNSPlugInAPI api;
    api.setNetworkName(QStringLiteral("Lab2"));
    fMain &window = *Session::instance().MainWindow();
    const QString databaseFile = lns::NetworkDatabase::defaultFile(lns::NetworkDatabase::lonWorksFolder());

    bool failed = false;
    // SendCommand is synchronous: when it returns, the fields are read and monitoring is switched.
    // The fields keep their texts between runs (clearing them would feed the window's change handlers
    // empty values); readiness is checked against the placeholders "<name>:".
    auto session = [&] {
        window.MonitoringOn = false;
        const WorkProbe probe;
        api.SendCommand(13, 7, kHood7);
        const Sample sample = probe.finish();
        // In zx01 each call returns to the event loop, which deletes the closed progress windows; here
        // no loop runs, and left alone they would pile up and slow every later round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!sessionReady(window) || !prompts.requests().isEmpty()) {
            err << "session_bench: the session did not fill the fields or asked a question\n";
            for (const PromptRequest &request : prompts.requests())
                err << "  asked: " << request.title << ": " << request.text << '\n';
            err << "  monitoring " << window.MonitoringOn << ", txtCp(0) \"" << window.txtCp(0)->text()
                << "\"\n";
            err.flush();
            failed = true;
        }
        return sample;
    };
    session(); // the first session also loads the resource files and builds what later ones reuse
    if (failed || measuredBareRead(databaseFile).wallMs < 0) {
        err << "session_bench: the warm-up failed\n";
        return 1;
    }
    const PairedFigures start =
        runPairedSamples(rounds, session, [&] { return measuredBareRead(databaseFile); });
    if (failed)
        return 1;
    out << "Later sessions: SendCommand(13) until 37 CP raw fields are filled and monitoring is on\n"
        << "(the session shows 57 status lines and lets events run):\n";
    out.flush();
    printFigures("SendCommand(13) on Lab2/Floor3/Hood7",
                 "bare read of the same 37 CP values (open, read, close)", " ms", 2, start);
    printGoal("later session / bare read", start, 1.8);

    // Updates as the object server delivers them: the signal, the session's handler, the raw field
    // and every change handler behind it; against the same texts set into two bare text fields.
    lns::ObjectServer *server = window.lcaOS();
    const QStringList flows = {QStringLiteral("187"), QStringLiteral("188"), QStringLiteral("189")};
    const int kUpdates = std::max(2, updatesPerRound);
    auto rate = [&](auto deliver) {
        const WorkProbe probe;
        for (int update = 0; update < kUpdates; ++update)
            deliver(update);
        return probe.finish(kUpdates);
    };
    // The bare counterpart of each update: its text into a raw field and into the display field behind it.
    QLineEdit bareRaw[2];
    QLineEdit bareDisplay[2];
    const PairedFigures updates = runPairedSamples(
        rounds,
        [&] {
            return rate([&](int update) {
                emit server->OnNvUpdate(12 + update % 2, flows[update % 3], QString()); // nvoV_act, nvoV_set
            });
        },
        [&] {
            return rate([&](int update) {
                bareRaw[update % 2].setText(flows[update % 3]);
                bareDisplay[update % 2].setText(flows[update % 3]);
            });
        },
        true);
    std::printf(
        "NV updates through OnNvUpdate into the raw fields and their display fields (window hidden), per "
        "second:\n");
    printFigures("OnNvUpdate: session handler, raw field, change handlers, display field",
                 "the same texts set into a bare raw field and a bare display field", "/s", 0, updates);
    printGoal("updates / bare fields", updates, 0.9, false);
    if (window.txtNvo(8)->text() != flows[(kUpdates - 2) % 3]) {
        err << "session_bench: updates did not reach the raw field\n";
        return 1;
    }
    return 0;
}

// Lets the process's events run for a while, so a child's window has painted and settled.
void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

int freshProcesses(int rounds, const QString &databaseFile)
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        err << "session_bench: no session bus (run under dbus-run-session)\n";
        return 1;
    }
    std::vector<Sample> firstSession;
    std::vector<Sample> bareSession;
    std::vector<double> shownRss;
    std::vector<double> bareRss;
    std::vector<double> fairRss;
    bool failed = false;
    auto plugIn = [&] {
        PlugInProcess zx01;
        const bool done =
            zx01.start() && zx01.create() &&
            PlugInProcess::ok(zx01.set(QStringLiteral("networkName"), QStringLiteral("Lab2"))) &&
            PlugInProcess::ok(zx01.sendCommand(13, 7, kHood7)) &&
            PlugInProcess::ok(zx01.set(QStringLiteral("Visible"), true));
        Sample sample;
        sample.wallMs = zx01.elapsedMs();
        // What the plug-in itself ran for it, all its threads, without its waits for the processor.
        sample.cpuMs = processCpuMs(zx01.processId());
        if (!done) {
            err << "session_bench: the first session failed: " << zx01.error() << '\n';
            failed = true;
        }
        firstSession.push_back(sample);
        // A second of live monitoring with the window shown before the figure.
        settle(1000);
        shownRss.push_back(double(residentKiB(zx01.processId())));
        zx01.stop();
    };
    auto bare = [&] {
        BareProgram program(QStringLiteral("bare_session"));
        const std::optional<double> ms = program.startUntil({databaseFile});
        if (!ms) {
            err << "session_bench: bare_session did not show its window\n";
            failed = true;
        }
        Sample sample;
        sample.wallMs = ms.value_or(0);
        sample.cpuMs = processCpuMs(program.processId());
        bareSession.push_back(sample);
        program.stop();
        BareProgram withBus(QStringLiteral("bare_session_bus"));
        if (!withBus.startUntil({QStringLiteral("ZX01.BareSessionBench"), databaseFile})) {
            err << "session_bench: bare_session_bus did not show its window\n";
            failed = true;
        }
        settle(1000);
        fairRss.push_back(double(residentKiB(withBus.processId())));
        withBus.stop();
        BareProgram tabOnly(QStringLiteral("bare_session"));
        if (!tabOnly.startUntil({QStringLiteral("--tab-only")}))
            failed = true;
        settle(1000);
        bareRss.push_back(double(residentKiB(tabOnly.processId())));
        tabOnly.stop();
    };
    for (int round = 0; round < std::max(1, rounds) && !failed; ++round) {
        if (round % 2 == 0) {
            plugIn();
            bare();
        } else {
            bare();
            plugIn();
        }
    }
    if (failed)
        return 1;
    std::printf(
        "First session of a fresh plug-in: from the start of zx01 -Embedding through CreateInstance,\n"
        "networkName, SendCommand(13) and Visible, against a bare program that starts, opens the\n"
        "network database, reads the 37 values and shows them in a tab control:\n");
    const PairedFigures first = pairedSamplesOf(firstSession, bareSession);
    printFigures("zx01: start to Hood7 shown", "bare_session: start, open, read 37 values, show", " ms", 1,
                 first);
    printGoal("first session / bare start-read-show", first, 1.4);
    std::printf(
        "Resident memory with Hood7 open and the window shown (after 1 s), against the bare session with a\n"
        "bus name (bus, SQLite, 37 values shown: the fair baseline) and against a bare window with one tab\n"
        "control:\n");
    const PairedResult fair = pairedOf(shownRss, fairRss);
    printPaired("zx01 -Embedding, Hood7 open, window shown", "bare_session_bus: bus name, 37 values shown",
                " KiB", 0, fair);
    printGoal("resident memory, Hood7 shown / bare session with a bus name", fair.ratio, 1.1);
    const PairedResult memory = pairedOf(shownRss, bareRss);
    printPaired("zx01 -Embedding, Hood7 open, window shown", "bare window with one tab control", " KiB", 0,
                memory);
    std::printf("  (against the bare window: no goal; it has neither bus nor database)\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    printLoadHeader("session_bench");
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 21;
    const int updates = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 30000;
    const int freshRounds = argc > 3 ? std::max(1, QString::fromLocal8Bit(argv[3]).toInt()) : 9;
    QTemporaryDir root;
    SiblingTools::useSite(root.path());
    if (!SiblingTools::makeDemoSite()) {
        err << "session_bench: lns setup or lns db demo failed\n";
        return 1;
    }
    // In use the platform's files (registry, resource files) were written long before a session; files
    // written in the last two seconds are read afresh each time (their stamps could still change within
    // one clock tick), so the figures are taken once the new files have rested.
    QThread::msleep(2500);
    int status = inProcess(rounds, updates);
    if (status == 0)
        status = freshProcesses(freshRounds,
                                lns::NetworkDatabase::defaultFile(lns::NetworkDatabase::lonWorksFolder()));
    if (Session::instance().existingMainWindow())
        ShutDown::EndPlugIn();
    return status;
}
