// `lns sim`: the inputs of a simulated controller in the network database, which a running plug-in's
// object server picks up on its next tick, the values the simulation answers, and the simulated hoods
// answering as devices of their own on a LonTalk/IP channel.
#include "LnsCommands.h"

#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/admin/NetworkAdmin.h"
#include "platform/lns/lonip/LonIpServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <csignal>
#include <optional>
#include <unistd.h>

namespace {

int usage(const QString &message)
{
    QTextStream err(stderr);
    if (!message.isEmpty())
        err << "lns sim: " << message << '\n';
    err << simHelp();
    return 2;
}

std::optional<bool> parseValue(const QString &text)
{
    const QString lower = text.toLower();
    if (lower == QStringLiteral("1") || lower == QStringLiteral("on") || lower == QStringLiteral("yes") ||
        lower == QStringLiteral("true"))
        return true;
    if (lower == QStringLiteral("0") || lower == QStringLiteral("off") || lower == QStringLiteral("no") ||
        lower == QStringLiteral("false"))
        return false;
    return std::nullopt;
}

int show(lns::NetworkAdmin &admin, const QString &path)
{
    const auto device = admin.findDevice(path);
    const QStringList parts = path.split(QLatin1Char('/'));
    QTextStream out(stdout);

    const auto in = admin.inputs(device);
    out << "device " << path << " (program ID " << device.programId << ")\n";
    out << "inputs:\n";
    const auto line = [&out](const char *name, const QString &value) {
        out << "  " << QString::fromLatin1(name).leftJustified(18) << value << '\n';
    };
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    line("sash", flag(in.sash));
    line("motion", flag(in.motion));
    line("di1", flag(in.di1));
    line("di2", flag(in.di2));
    line("pressure-switch", flag(in.pressureSwitch));
    line("vmax", in.vmaxPressedAt > 0
                     ? QStringLiteral("1 (pressed %1)")
                           .arg(QDateTime::fromMSecsSinceEpoch(in.vmaxPressedAt).toString(Qt::ISODate))
                     : QStringLiteral("0"));
    line("auto-zero", flag(in.faultAutoZero));
    line("mdt", flag(in.faultMdt));
    line("velocity-sensor", flag(in.faultVelocitySensor));
    line("reference-switch", flag(in.faultReferenceSwitch));

    // The values as the object server answers them now; the simulation starts settled, so outputs
    // show the steady state of the current inputs and configuration.
    lns::EmbeddedObjectServer server(admin.lonWorksFolder());
    server.Open();
    const auto network = server.Networks()->Item(parts[0]);
    network->Open();
    const auto system = network->Systems()->Item(1);
    system->Open();
    const auto appDevice = system->Subsystems()->ItemByName(parts[1])->AppDevices()->ItemByName(parts[2]);
    out << "state " << appDevice->State() << ", "
        << (appDevice->CommissionStatus() ? "commissioned" : "not commissioned") << ", network mode "
        << system->NetworkMode() << '\n';
    const auto interface = appDevice->Interface();
    out << "values:\n";
    auto nvRows = admin.db().prepare("SELECT n.nv_index FROM template_nvs n JOIN devices d ON d.template_id "
                                     "= n.template_id WHERE d.id = ? "
                                     "ORDER BY n.nv_index");
    nvRows.bind(device.deviceId);
    const auto nvs = interface->NetworkVariables();
    // Each line as soon as it is known. A device on a channel that left one read unanswered after all
    // its retries is not asked again: every further read would only wait out its retries as well.
    out.flush();
    bool answers = true;
    while (nvRows.next()) {
        const auto nv = nvs->ItemByKey(static_cast<int>(nvRows.integer(0)));
        QString value = QStringLiteral("(not read: the device did not answer)");
        try {
            if (answers)
                value = nv->Value();
        } catch (const LnsError &e) {
            value = QStringLiteral("(error %1: %2)").arg(e.number()).arg(e.description());
            answers = !(e.number() == lns::errors::NvReadFailed &&
                        e.description().contains(QStringLiteral("does not answer")));
        }
        out << "  " << nv->Name().leftJustified(18) << value << '\n';
        out.flush();
    }
    auto cpRows = admin.db().prepare(
        "SELECT c.cp_key FROM template_cps c JOIN devices d ON d.template_id = c.template_id WHERE d.id = ? "
        "ORDER BY c.cp_key");
    cpRows.bind(device.deviceId);
    const auto cps = interface->ConfigProperties();
    while (cpRows.next()) {
        const auto cp = cps->ItemByKey(static_cast<int>(cpRows.integer(0)));
        QString value;
        try {
            value = cp->Value();
        } catch (const LnsError &e) {
            value = QStringLiteral("(error %1: %2)").arg(e.number()).arg(e.description());
        }
        out << "  " << cp->Name().leftJustified(18) << value << '\n';
    }
    server.Close();
    return 0;
}

// The write end of a pipe that SIGINT and SIGTERM write to, so the event loop ends in an orderly way.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

int serve(QStringList args)
{
    const auto take = [&args](const char *name) -> QString {
        const qsizetype at = args.indexOf(QLatin1String(name));
        if (at < 0)
            return QString();
        const QString value = args.value(at + 1);
        args.remove(at, std::min<qsizetype>(2, args.size() - at));
        return value.isEmpty() ? QStringLiteral("?") : value;
    };
    const QString loss = take("--loss");
    const QString lossIn = take("--loss-in");
    const QString lossOut = take("--loss-out");
    const QString delay = take("--delay");
    const QString seconds = take("--seconds");
    if (args.size() != 1 || args[0].startsWith(QStringLiteral("--")))
        return usage(QStringLiteral("serve needs NETWORK or NETWORK/SUBSYSTEM/DEVICE"));
    lns::LonIpServer::Options options;
    bool ok = true;
    // One figure for both directions, or each on its own.
    const auto share = [&ok](const QString &text, double &into) {
        if (text.isEmpty() || !ok)
            return;
        into = text.toDouble(&ok);
        ok = ok && into >= 0 && into <= 1;
    };
    share(loss, options.device.loss);
    share(loss, options.device.lossOut);
    share(lossIn, options.device.loss);
    share(lossOut, options.device.lossOut);
    if (!ok)
        return usage(QStringLiteral("--loss, --loss-in and --loss-out take a share from 0 to 1"));
    if (!delay.isEmpty())
        options.device.delayMs = delay.toInt(&ok);
    if (!ok || options.device.delayMs < 0)
        return usage(QStringLiteral("--delay must be a number of ms"));
    const int limit = seconds.isEmpty() ? 0 : seconds.toInt(&ok);
    if (!ok || limit < 0)
        return usage(QStringLiteral("--seconds must be a number of seconds"));

    lns::NetworkAdmin admin;
    lns::LonIpServer server(admin, options);
    server.start(args[0]);
    QTextStream out(stdout);
    out << "serving " << server.devices().size() << " device(s) of " << args[0] << " on LonTalk/IP:\n";
    for (const auto &device : server.devices()) {
        const auto &spec = device->spec();
        out << "  " << spec.name << " at " << spec.address.toString() << ':' << spec.port << " (subnet "
            << spec.subnet << " node " << spec.node << ")\n";
    }
    out.flush();

    if (::pipe(signalPipe) == 0) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
    QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    if (limit > 0)
        QTimer::singleShot(limit * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    for (const QString &line : server.report())
        out << line << '\n';
    return 0;
}

} // namespace

QString simHelp()
{
    return QStringLiteral(
        "Usage: lns sim show|set|serve NETWORK[/SUBSYSTEM/DEVICE] [ARGUMENT]...\n"
        "  The inputs of a simulated controller, kept in the network database, so that a running plug-in's\n"
        "  object server picks them up on its next tick; and the values the simulation answers.\n"
        "\n"
        "  show NETWORK/SUBSYSTEM/DEVICE\n"
        "                                print the device's inputs, its state and every value as the\n"
        "                                object server answers it now\n"
        "  set NETWORK/SUBSYSTEM/DEVICE INPUT VALUE\n"
        "                                set an input to VALUE: 1 or 0 (also on/off, yes/no, true/false)\n"
        "  serve NETWORK[/SUBSYSTEM/DEVICE] [--loss P] [--loss-in P] [--loss-out P] [--delay MS]\n"
        "        [--seconds N]\n"
        "                                the simulated hoods of a network on a LonTalk/IP channel (lns db\n"
        "                                channel) answer as devices, each at its own address on UDP port\n"
        "                                1628, until Ctrl+C or N seconds; --loss-in drops that share\n"
        "                                (0..1) of what they receive, --loss-out of their answers, --loss\n"
        "                                of both; --delay answers MS later\n"
        "\n"
        "  The inputs:\n"
        "\n"
        "  sash                          the sash is raised above the working height\n"
        "  motion                        someone is at the hood\n"
        "  di1, di2                      contacts of digital inputs configured for a mode\n"
        "  pressure-switch               the pressure reference switch\n"
        "  vmax                          1 presses the Vmax key now, 0 ends its emergency operation\n"
        "  auto-zero, mdt, velocity-sensor, reference-switch\n"
        "                                sensor faults\n");
}

int runSim(const QStringList &args)
{
    const QString command = args.value(0);
    try {
        if (command == QStringLiteral("show")) {
            if (args.size() != 2)
                return usage(QStringLiteral("show needs NETWORK/SUBSYSTEM/DEVICE"));
            lns::NetworkAdmin admin;
            return show(admin, args[1]);
        }
        if (command == QStringLiteral("set")) {
            if (args.size() != 4)
                return usage(QStringLiteral("set needs NETWORK/SUBSYSTEM/DEVICE INPUT VALUE"));
            if (!lns::NetworkAdmin::inputNames().contains(args[2].toLower()))
                return usage(QStringLiteral("unknown input '%1'").arg(args[2]));
            const auto value = parseValue(args[3]);
            if (!value)
                return usage(QStringLiteral("'%1' is not a value (1 or 0)").arg(args[3]));
            lns::NetworkAdmin admin;
            const auto device = admin.findDevice(args[1]);
            admin.setInput(device, args[2], *value);
            QTextStream(stdout) << args[1] << ": " << args[2].toLower() << ' ' << (*value ? 1 : 0) << '\n';
            return 0;
        }
        if (command == QStringLiteral("serve"))
            return serve(args.mid(1));
        if (command == QStringLiteral("help") || command == QStringLiteral("--help")) {
            QTextStream(stdout) << simHelp();
            return 0;
        }
        return usage(command.isEmpty() ? QString() : QStringLiteral("unknown command '%1'").arg(command));
    } catch (const LnsError &e) {
        QTextStream(stderr) << "lns sim: error " << e.number() << ": " << e.description() << '\n';
        return 1;
    }
}
