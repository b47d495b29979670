// Figures of the device session on the demo site:
//  - time from SendCommand(13) until all 37 CP raw fields are filled and monitoring is on (in-process
//    sessions on the embedded object server, progress window, status lines and event runs included),
//    against the bare read of the same 37 CP values with prepared statements from the same database
//    file (open, read, close), in paired rounds of the same run;
//  - network-variable updates per second through OnNvUpdate into the raw fields (and the window's
//    change handlers behind them);
//  - resident memory of zx01 -Embedding with Hood7 open through D-Bus (needs a session bus).
// Run: dbus-run-session -- bin/session_bench [rounds] [updates per round]
#include "bench/support/PairedRounds.h"
#include "bench/support/ResidentMemory.h"
#include "bench/support/SiblingTools.h"

#include "host/DeviceSession.h"
#include "host/LNSPlugInAPI.h"
#include "host/ResourceFiles.h"
#include "host/Session.h"
#include "host/ShutDown.h"
#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/lns/NetworkDatabase.h"
#include "platform/ui/ScriptedPrompts.h"
#include "window/fMain.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

const QString kService = QStringLiteral("ZX01.LNSPlugInAPI");
const QString kHood7 = QStringLiteral("Lab2/Floor3/Hood7");

// The baseline: the 37 CP values of Hood7 (its own value, else the template's default) read with one
// prepared statement from the network database: open, 37 reads, close. Returns ms, or -1 on failure.
double bareCpRead(const QString &databaseFile, double *cpuMs = nullptr)
{
    const double cpuStart = threadCpuMs();
    QElapsedTimer clock;
    clock.start();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(databaseFile).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt *ids = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, template_id FROM devices WHERE name = 'Hood7'", -1, &ids, nullptr);
    qint64 device = 0;
    qint64 templateId = 0;
    if (sqlite3_step(ids) == SQLITE_ROW) {
        device = sqlite3_column_int64(ids, 0);
        templateId = sqlite3_column_int64(ids, 1);
    }
    sqlite3_finalize(ids);
    sqlite3_stmt *read = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT COALESCE(v.raw, c.default_raw) FROM template_cps c LEFT JOIN datapoint_values v "
        "ON v.device_id = ?1 AND v.kind = 1 AND v.key = c.cp_key "
        "WHERE c.template_id = ?2 AND c.cp_key = ?3",
        -1, &read, nullptr);
    int found = 0;
    for (int position = 0; position < NvCpTable::CpCount; ++position) {
        sqlite3_bind_int64(read, 1, device);
        sqlite3_bind_int64(read, 2, templateId);
        sqlite3_bind_int64(read, 3, 0x10000000 + position);
        if (sqlite3_step(read) == SQLITE_ROW) {
            const QByteArray raw(static_cast<const char *>(sqlite3_column_blob(read, 0)),
                                 sqlite3_column_bytes(read, 0));
            found += raw.isEmpty() ? 0 : 1;
        }
        sqlite3_reset(read);
    }
    sqlite3_finalize(read);
    sqlite3_close(db);
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (cpuMs)
        *cpuMs = threadCpuMs() - cpuStart;
    return found == NvCpTable::CpCount ? ms : -1;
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
    fMain &window = *Session::instance().existingMainWindow();
    const QString databaseFile = lns::NetworkDatabase::defaultFile(lns::NetworkDatabase::lonWorksFolder());

    bool failed = false;
    std::vector<double> sessionCpu;
    std::vector<double> bareCpu;
    // SendCommand is synchronous: when it returns, the fields are read and monitoring is switched.
    // The fields keep their texts between runs (clearing them would feed the window's change handlers
    // empty values); readiness is checked against the placeholders "<name>:".
    auto session = [&] {
        window.MonitoringOn = false;
        const double cpuStart = threadCpuMs();
        QElapsedTimer clock;
        clock.start();
        api.SendCommand(13, 7, kHood7);
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        sessionCpu.push_back(threadCpuMs() - cpuStart);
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
        return ms;
    };
    session(); // the first session also loads the resource files and builds what later ones reuse
    if (failed || bareCpRead(databaseFile) < 0) {
        err << "session_bench: the warm-up failed\n";
        return 1;
    }
    sessionCpu.clear();
    const PairedResult start = runPaired(rounds, session, [&] {
        double cpu = 0;
        const double ms = bareCpRead(databaseFile, &cpu);
        bareCpu.push_back(cpu);
        return ms;
    });
    if (failed)
        return 1;
    const PairedResult startCpu = pairedOf(sessionCpu, bareCpu);
    out << "Session start: SendCommand(13) until 37 CP raw fields are filled and monitoring is on\n"
        << "(the session shows 57 status lines and lets events run after each), wall-clock time:\n";
    out.flush();
    printPaired("SendCommand(13) on Lab2/Floor3/Hood7",
                "bare read of the same 37 CP values (open, read, close)", " ms", 2, start);
    std::printf("the same, CPU time of the thread (no time spent waiting for the processor):\n");
    printPaired("SendCommand(13) on Lab2/Floor3/Hood7",
                "bare read of the same 37 CP values (open, read, close)", " ms", 2, startCpu);
    std::printf("goal (<= 4 x the bare read): %s by wall-clock time, %s by CPU time\n",
                start.ratio <= 4 ? "met" : "not met", startCpu.ratio <= 4 ? "met" : "not met");
    std::fflush(stdout);

    // Updates as the object server delivers them: the signal, the session's handler, the raw field
    // and every change handler behind it; against the same texts set into two bare text fields.
    lns::ObjectServer *server = window.lcaOS();
    const QStringList flows = {QStringLiteral("187"), QStringLiteral("188"), QStringLiteral("189")};
    const int kUpdates = std::max(2, updatesPerRound);
    auto rate = [&](auto deliver) {
        QElapsedTimer clock;
        clock.start();
        for (int update = 0; update < kUpdates; ++update)
            deliver(update);
        return kUpdates / (static_cast<double>(clock.nsecsElapsed()) / 1e9);
    };
    // The bare counterpart of each update: its text into a raw field and into the display field behind it.
    QLineEdit bareRaw[2];
    QLineEdit bareDisplay[2];
    const PairedResult updates = runPaired(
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
        });
    std::printf(
        "NV updates through OnNvUpdate into the raw fields and their display fields (window hidden), per "
        "second:\n");
    printPaired("OnNvUpdate: session handler, raw field, change handlers, display field",
                "the same texts set into a bare raw field and a bare display field", "/s", 0, updates);
    if (window.txtNvo(8)->text() != flows[(kUpdates - 2) % 3]) {
        err << "session_bench: updates did not reach the raw field\n";
        return 1;
    }
    return 0;
}

int residentMemory()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        err << "session_bench: no session bus, resident memory skipped (run under dbus-run-session)\n";
        return 0;
    }
    if (bus.interface()->isServiceRegistered(kService).value()) {
        err << "session_bench: another plug-in owns " << kService << '\n';
        return 1;
    }
    QProcess plugIn;
    plugIn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    plugIn.start(SiblingTools::path(QStringLiteral("zx01")), {QStringLiteral("-Embedding")});
    QDeadlineTimer deadline(30000);
    while (!bus.interface()->isServiceRegistered(kService).value() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    auto fail = [&](const QString &what) {
        err << "session_bench: " << what << '\n';
        plugIn.kill();
        plugIn.waitForFinished();
        return 1;
    };
    if (deadline.hasExpired())
        return fail(QStringLiteral("zx01 did not take its bus name"));
    const QDBusMessage created = bus.call(QDBusMessage::createMethodCall(
        kService, QStringLiteral("/ZX01/LNSPlugInAPI"), QStringLiteral("ZX01.LNSPlugInAPI.Factory"),
        QStringLiteral("CreateInstance")));
    if (created.type() != QDBusMessage::ReplyMessage)
        return fail(created.errorMessage());
    const QString path = created.arguments().value(0).value<QDBusObjectPath>().path();
    QDBusMessage set = QDBusMessage::createMethodCall(
        kService, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set.setArguments(
        {kService, QStringLiteral("networkName"), QVariant::fromValue(QDBusVariant(QStringLiteral("Lab2")))});
    QDBusMessage reply = bus.call(set);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return fail(reply.errorMessage());
    QDBusMessage send =
        QDBusMessage::createMethodCall(kService, path, kService, QStringLiteral("SendCommand"));
    send.setArguments({QVariant(13), QVariant::fromValue(qint16(7)), QVariant(kHood7)});
    reply = bus.call(send, QDBus::Block, 60000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return fail(reply.errorMessage());
    const long before = residentKiB(plugIn.processId());
    // A few seconds of live monitoring before the figure.
    QDeadlineTimer settle(3000);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    out << "resident memory of zx01 with Hood7 open: " << before << " KiB after SendCommand, "
        << residentKiB(plugIn.processId()) << " KiB after 3 s of monitoring\n";
    plugIn.kill();
    plugIn.waitForFinished();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 21;
    const int updates = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 30000;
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
        status = residentMemory();
    if (Session::instance().existingMainWindow())
        ShutDown::EndPlugIn();
    return status;
}
