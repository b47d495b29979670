// Figures of the device session on the demo site:
//  - time from SendCommand(13) until all 37 CP raw fields are filled and monitoring is on
//    (median of N in-process sessions on the embedded object server);
//  - network-variable updates per second through OnNvUpdate into the raw fields (and the window's
//    change handlers behind them);
//  - resident memory of zx01 -Embedding with Hood7 open through D-Bus (needs a session bus).
// Run: dbus-run-session -- bin/session_bench [sessions]
#include "bench/support/ResidentMemory.h"

#include "host/DeviceSession.h"
#include "host/LNSPlugInAPI.h"
#include "host/ResourceFiles.h"
#include "host/Session.h"
#include "host/ShutDown.h"
#include "platform/lns/EmbeddedObjectServer.h"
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
#include <algorithm>
#include <vector>

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

const QString kService = QStringLiteral("ZX01.LNSPlugInAPI");
const QString kHood7 = QStringLiteral("Lab2/Floor3/Hood7");

QString binDir()
{
    return QCoreApplication::applicationDirPath();
}

bool runLns(const QStringList &args)
{
    QProcess lns;
    lns.start(binDir() + QStringLiteral("/lns"), args);
    lns.waitForFinished(60000);
    return lns.exitStatus() == QProcess::NormalExit && lns.exitCode() == 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

int inProcess(int sessions)
{
    ScriptedPrompts prompts;
    PromptService::install(&prompts);
    ShutDown::setProcessEnd([] {});
    LNSPlugInAPI api;
    api.setNetworkName(QStringLiteral("Lab2"));
    fMain &window = *Session::instance().existingMainWindow();

    std::vector<double> times;
    for (int run = 0; run < sessions; ++run) {
        // SendCommand is synchronous: when it returns, the fields are read and monitoring is switched.
        // The fields keep their texts between runs (clearing them would feed the window's change
        // handlers empty values); readiness is checked against the placeholders "<name>:".
        window.MonitoringOn = false;
        QElapsedTimer clock;
        clock.start();
        api.SendCommand(13, 7, kHood7);
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!sessionReady(window) || !prompts.requests().isEmpty()) {
            err << "session_bench: the session did not fill the fields or asked a question\n";
            for (const PromptRequest &request : prompts.requests())
                err << "  asked: " << request.title << ": " << request.text << '\n';
            err << "  monitoring " << window.MonitoringOn << ", txtCp(0) \"" << window.txtCp(0)->text()
                << "\"\n";
            return 1;
        }
        times.push_back(ms);
    }
    out << "SendCommand(13) until 37 CP fields filled and monitoring on: median "
        << QString::number(median(times), 'f', 1) << " ms, min "
        << QString::number(*std::min_element(times.begin(), times.end()), 'f', 1) << " ms, max "
        << QString::number(*std::max_element(times.begin(), times.end()), 'f', 1) << " ms (" << sessions
        << " sessions)\n";

    // Updates as the object server delivers them: the signal, the session's handler, the raw field
    // and every change handler behind it.
    lns::ObjectServer *server = window.lcaOS();
    const QStringList flows = {QStringLiteral("187"), QStringLiteral("188"), QStringLiteral("189")};
    constexpr int kUpdates = 100000;
    QElapsedTimer clock;
    clock.start();
    for (int update = 0; update < kUpdates; ++update) {
        const int tag = 12 + update % 2; // nvoV_act and nvoV_set
        emit server->OnNvUpdate(tag, flows[update % 3], QString());
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    out << "NV updates through OnNvUpdate into the raw fields: "
        << QString::number(kUpdates / seconds, 'f', 0) << " per second\n";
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
    plugIn.start(binDir() + QStringLiteral("/zx01"), {QStringLiteral("-Embedding")});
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
    const int sessions = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50;
    QTemporaryDir root;
    qputenv("LNS_ROOT", QFile::encodeName(root.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + QStringLiteral("/data")));
    if (!runLns({QStringLiteral("setup")}) || !runLns({QStringLiteral("db"), QStringLiteral("demo")})) {
        err << "session_bench: lns setup or lns db demo failed\n";
        return 1;
    }
    int status = inProcess(sessions);
    if (status == 0)
        status = residentMemory();
    if (Session::instance().existingMainWindow())
        ShutDown::EndPlugIn();
    return status;
}
