// Two directors hammering one plug-in: each keeps several SendCommand calls (and a property set now and
// then) outstanding without waiting for the replies, so calls arrive while another one runs. Figures:
// commands served per second and how every reply ended (success, busy, any other error, no reply),
// beside a baseline of one director sending the same commands one after another; whether zx01 stayed
// alive and ended by itself after both directors released their instances (no instance left behind);
// its resident memory after each phase.
// Run: dbus-run-session -- bin/overlap_bench [seconds]   (default 60 for the overlapping phase)
#include "bench/support/PairedRounds.h"
#include "bench/support/ResidentMemory.h"
#include "bench/support/SiblingTools.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

const QString kService = QStringLiteral("ZX01.LNSPlugInAPI");
const QString kInterface = QStringLiteral("ZX01.LNSPlugInAPI");
// A busy reply counts only when both the error name and this exact text match; any other wording
// lands in otherErrors.
const QString kBusy =
    QStringLiteral("KELM Zephyrax01: Plug-in is busy; try again when the current work has finished");
const QStringList kDevices = {QStringLiteral("Lab2/Floor3/Hood7"), QStringLiteral("Lab2/Floor3/Hood8")};
// With two directors, six calls are outstanding at once.
constexpr int kOutstanding = 3; // calls each director keeps in flight

// Every reply falls into exactly one of succeeded, busy, noReply or otherErrors, while sent is
// raised by the sender before each call.
struct Tally
{
    int sent = 0;
    int succeeded = 0;
    int busy = 0;
    int noReply = 0;
    QMap<QString, int> otherErrors; // "name: message" -> count

    int others() const
    {
        int count = 0;
        for (int n : otherErrors)
            count += n;
        return count;
    }
    // NoReply covers a call that timed out after 60 s, and Disconnected and ServiceUnknown cover a
    // plug-in that has gone, so a dead plug-in shows as calls without a reply rather than as other
    // errors.
    void count(const QDBusMessage &reply)
    {
        if (reply.type() == QDBusMessage::ReplyMessage)
            ++succeeded;
        else if (reply.errorName() == QLatin1String("ZX01.LNSPlugInAPI.E20007") &&
                 reply.errorMessage() == kBusy)
            ++busy;
        else if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                 reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
                 reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
            ++noReply;
        else
            ++otherErrors[reply.errorName() + QStringLiteral(": ") + reply.errorMessage()];
    }
};

// One director: its own bus connection and instance.
class Director
{
public:
    // A connection opened under its own name is separate from the default session connection, so
    // the plug-in sees two distinct clients.
    explicit Director(const QString &name)
        : m_name(name), m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name))
    {}
    ~Director() { QDBusConnection::disconnectFromBus(m_name); }

    bool create()
    {
        const QDBusMessage reply = m_bus.call(QDBusMessage::createMethodCall(
            kService, QStringLiteral("/ZX01/LNSPlugInAPI"), QStringLiteral("ZX01.LNSPlugInAPI.Factory"),
            QStringLiteral("CreateInstance")));
        // The path is taken before the reply type is checked, so after an error reply it is empty
        // and later calls go to an empty path.
        m_path = reply.arguments().value(0).value<QDBusObjectPath>().path();
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    bool release()
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, QStringLiteral("/ZX01/LNSPlugInAPI"),
                                                              QStringLiteral("ZX01.LNSPlugInAPI.Factory"),
                                                              QStringLiteral("Release"));
        message.setArguments({QVariant::fromValue(QDBusObjectPath(m_path))});
        return m_bus.call(message).type() == QDBusMessage::ReplyMessage;
    }
    QDBusMessage sendCommandMessage(const QString &object) const
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(kService, m_path, kInterface, QStringLiteral("SendCommand"));
        // The arguments are sent as int32, int16 and string, in that order.
        message.setArguments({QVariant(13), QVariant::fromValue(qint16(7)), QVariant(object)});
        return message;
    }
    QDBusMessage setMessage(const QString &property, const QVariant &value) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            kService, m_path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        // QDBusVariant makes the value go out as a D-Bus variant, which Properties.Set expects
        // after the interface and property names.
        message.setArguments({kInterface, property, QVariant::fromValue(QDBusVariant(value))});
        return message;
    }
    // Returned by reference, so each call goes out on this director's own connection.
    QDBusConnection &bus() { return m_bus; }

private:
    QString m_name;
    QDBusConnection m_bus;
    QString m_path;
};

// One director sends commands one after another for the given time.
Tally sequential(Director &director, int milliseconds, double &seconds)
{
    Tally tally;
    QElapsedTimer clock;
    clock.start();
    // The time is checked only before each call, so the last call may run past the limit; seconds
    // is therefore measured after the loop ends.
    while (clock.elapsed() < milliseconds) {
        ++tally.sent;
        // The call blocks without running the event loop. sent is raised first, so the first call
        // goes to Hood8 and the devices then alternate.
        tally.count(
            director.bus().call(director.sendCommandMessage(kDevices[tally.sent % 2]), QDBus::Block, 60000));
    }
    seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    return tally;
}

// Both directors keep kOutstanding calls in flight until the time is up; every fifth call of the
// second director is a property set (networkName to the open network), which must wait its turn too.
Tally overlapping(Director &first, Director &second, int milliseconds, double &seconds,
                  const QProcess &plugIn)
{
    Tally tally;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    int inFlight = 0;
    bool plugInDied = false;
    // The std::function captures itself by reference so a reply handler can issue the next call.
    // Each of a director's chains therefore keeps exactly one call in flight.
    std::function<void(Director &, int)> issue = [&](Director &director, int serial) {
        // Once time is up or the plug-in has stopped, no new call is issued. The loop ends only
        // when the last outstanding reply arrives, so every call sent is counted.
        if (clock.elapsed() >= milliseconds || plugIn.state() != QProcess::Running) {
            plugInDied = plugInDied || plugIn.state() != QProcess::Running;
            if (inFlight == 0)
                loop.quit();
            return;
        }
        // Serials advance by one per reply within a chain, and the chains start at 0, 1 and 2. The
        // second director's property sets therefore come at serials 4, 9, 14 and so on of each
        // chain, about every fifth call.
        const QDBusMessage message =
            (&director == &second && serial % 5 == 4)
                ? director.setMessage(QStringLiteral("networkName"), QStringLiteral("Lab2"))
                : director.sendCommandMessage(kDevices[serial % 2]);
        ++tally.sent;
        ++inFlight;
        auto *watcher = new QDBusPendingCallWatcher(director.bus().asyncCall(message, 60000));
        // The watcher is the context object, so the connection goes away with it. The director is
        // captured as a pointer so the next call stays with the same director.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [&, watcher, serial, directorPtr = &director] {
                             // The count is lowered before issue runs, so its inFlight == 0 test
                             // treats this reply as finished.
                             --inFlight;
                             tally.count(watcher->reply());
                             watcher->deleteLater();
                             issue(*directorPtr, serial + 1);
                         });
    };
    // The chains start interleaved, first then second, so both directors have calls waiting from
    // the start.
    for (int n = 0; n < kOutstanding; ++n) {
        issue(first, n);
        issue(second, n);
    }
    loop.exec();
    seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    return tally;
}

void print(const QString &what, const Tally &tally, double seconds)
{
    out << what << ": " << tally.sent << " calls in " << QString::number(seconds, 'f', 1) << " s, "
        << tally.succeeded << " succeeded (" << QString::number(tally.succeeded / seconds, 'f', 1)
        << " per second), " << tally.busy << " answered busy, " << tally.others() << " other errors, "
        << tally.noReply << " without a reply\n";
    for (auto it = tally.otherErrors.cbegin(); it != tally.otherErrors.cend(); ++it)
        out << "  " << it.value() << " x " << it.key() << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    printLoadHeader("overlap_bench");
    // A non-numeric argument converts to 0, which std::max raises to 1 second.
    const int seconds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 60;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        err << "overlap_bench: no session bus (run under dbus-run-session)\n";
        return 1;
    }
    // If another process already owned the name, the figures would measure that process rather
    // than the zx01 started here.
    if (bus.interface()->isServiceRegistered(kService).value()) {
        err << "overlap_bench: another plug-in owns " << kService << '\n';
        return 1;
    }
    QTemporaryDir root;
    SiblingTools::useSite(root.path());
    // This is set before the plug-in starts, so the child process inherits it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!SiblingTools::makeDemoSite()) {
        err << "overlap_bench: lns setup or lns db demo failed\n";
        return 1;
    }

    QProcess plugIn;
    plugIn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    plugIn.start(SiblingTools::path(QStringLiteral("zx01")), {QStringLiteral("-Embedding")});
    QDeadlineTimer started(30000);
    // Polls every 20 ms for up to 30 s until zx01 owns the service name.
    while (!bus.interface()->isServiceRegistered(kService).value() && !started.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (started.hasExpired()) {
        err << "overlap_bench: zx01 did not take its bus name\n";
        return 1;
    }

    int status = 0;
    {
        Director first(QStringLiteral("first director"));
        Director second(QStringLiteral("second director"));
        if (!first.create() || !second.create() ||
            first.bus()
                    .call(first.setMessage(QStringLiteral("networkName"), QStringLiteral("Lab2")))
                    .type() != QDBusMessage::ReplyMessage) {
            err << "overlap_bench: could not create the instances or open Lab2\n";
            plugIn.kill();
            plugIn.waitForFinished();
            return 1;
        }

        double baselineSeconds = 0;
        // The baseline runs a sixth of the overlapping time, but at least 1 s: 60 s gives 10,000
        // ms and 3 s gives 1,000 ms.
        const Tally baseline = sequential(first, std::max(1000, seconds * 1000 / 6), baselineSeconds);
        print(QStringLiteral("baseline, one director, one call at a time"), baseline, baselineSeconds);
        const long afterBaseline = residentKiB(plugIn.processId());

        double hammerSeconds = 0;
        const Tally hammer = overlapping(first, second, seconds * 1000, hammerSeconds, plugIn);
        print(QStringLiteral("two directors, %1 calls each in flight").arg(kOutstanding), hammer,
              hammerSeconds);
        const long afterHammer = residentKiB(plugIn.processId());
        out << "resident memory of zx01: " << afterBaseline << " KiB after the baseline, " << afterHammer
            << " KiB after the overlapping calls\n";

        const bool alive = plugIn.state() == QProcess::Running;
        out << "zx01 " << (alive ? "stayed alive throughout" : "DIED during the calls") << '\n';
        // Busy replies are expected under overlap and do not fail the run. A death, any other
        // error, or a missing reply does.
        if (!alive || hammer.others() > 0 || hammer.noReply > 0 || baseline.others() > 0)
            status = 1;
        // Releases are attempted only while zx01 runs, the second director's instance first.
        if (alive && (!second.release() || !first.release()))
            status = 1;
    }
    // With both instances released and the window hidden, the plug-in ends by itself.
    const bool ended = plugIn.waitForFinished(30000);
    // Only a normal exit with code 0 within the 30 s counts as ending by itself.
    const bool clean = ended && plugIn.exitStatus() == QProcess::NormalExit && plugIn.exitCode() == 0;
    out << "after both releases zx01 "
        << (clean ? "ended by itself, exit code 0: no instance was left" : "did NOT end cleanly") << '\n';
    // A plug-in still running after 30 s is killed so that it does not outlive the benchmark.
    if (!ended) {
        plugIn.kill();
        plugIn.waitForFinished();
    }
    // An unclean end returns 1 whatever the earlier status was.
    return clean ? status : 1;
}
