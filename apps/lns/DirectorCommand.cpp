/*
 * Acts as a network management tool toward an LNS plug-in over the D-Bus session bus, driven by
 * command-line options. runDirector parses and checks the options, then resolves the bus name,
 * either from the registry entry of a named plug-in or from --bus-name. It can start the plug-in's
 * executable itself and wait for it to claim the name. PlugInClient then creates an instance
 * through the factory object and keeps its object path. The required order of calls on it is: set
 * the properties, send one command, optionally make the window visible and poll until it closes,
 * then release the instance. The help text is generated from the same DirectorOptions the parser
 * uses.
 */
#include "LnsCommands.h"

#include "platform/core/LnsPaths.h"
#include "platform/registry/RegistryStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <optional>

// `lns director`: drives a plug-in as a network management tool does. It finds the plug-in's bus
// name, creates an instance, sets NetworkInterfaceName, Remote and networkName, sends one command,
// optionally shows the window and waits until it is closed, and releases the instance.
// Exit codes: 0 done, 1 the plug-in answered an error or could not be reached, 2 usage.

namespace {

constexpr int Done = 0;
constexpr int Failed = 1;
constexpr int Usage = 2;

// The factory object creates and releases instances; each instance implements kInterface, whose
// properties are read and written through the standard Properties interface.
const QString kFactoryPath = QStringLiteral("/ZX01/LNSPlugInAPI");
const QString kFactoryInterface = QStringLiteral("ZX01.LNSPlugInAPI.Factory");
const QString kInterface = QStringLiteral("ZX01.LNSPlugInAPI");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// Registry prefix for plug-ins: the --plugin name is appended, and the string stored there is the
// plug-in's bus name.
const QString kPlugInsKey = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\");
// The start timeout bounds startPlugIn; kPollMs is the interval between Visible checks in
// waitWhileVisible.
constexpr int kStartMs = 20000;
constexpr int kPollMs = 500;
// Commands may ask the user and work on the device for a long time.
constexpr int kLongCallMs = 24 * 3600 * 1000;

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// A well-known bus name: elements of letters, digits, "_" and "-", separated by ".", at least two.
bool isBusName(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+$"));
    // Bus names are limited to 255 characters. "ZX01.LNSPlugInAPI" passes. "ZX01" fails because it
    // has only one element, and "1a.b" fails because an element starts with a digit.
    return name.size() <= 255 && pattern.match(name).hasMatch();
}

// Prints a failed call: automation errors as "error <number> (<source>): <description>".
void report(const QDBusMessage &reply)
{
    // An error name ending in ".E42" gives number 42, and one ending in ".EN42" gives -42. The
    // message is split at its first ": ", so "Plugin: failed" gives source "Plugin" and
    // description "failed". Without ": " the source is empty.
    static const QRegularExpression automation(QStringLiteral("\\.E(N?)(\\d+)$"));
    const QRegularExpressionMatch match = automation.match(reply.errorName());
    if (match.hasMatch()) {
        const QString number =
            (match.captured(1).isEmpty() ? QString() : QStringLiteral("-")) + match.captured(2);
        const QString message = reply.errorMessage();
        const qsizetype colon = message.indexOf(QStringLiteral(": "));
        const QString source = colon < 0 ? QString() : message.left(colon);
        const QString description = colon < 0 ? message : message.mid(colon + 2);
        err() << "error " << number << " (" << source << "): " << description << Qt::endl;
    } else {
        err() << "lns director: " << reply.errorName() << ": " << reply.errorMessage() << Qt::endl;
    }
}

// Holds the connection, the service name and, once create() succeeds, the instance's object path.
// set and sendCommand address that path, so they are valid only between create() and release().
class PlugInClient
{
public:
    PlugInClient(const QDBusConnection &bus, const QString &service) : m_bus(bus), m_service(service) {}

    QDBusMessage call(const QString &path, const QString &interface, const QString &member,
                      const QVariantList &args, int timeout = -1)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(m_service, path, interface, member);
        message.setArguments(args);
        // A blocking call. A timeout of -1 uses the connection's default D-Bus timeout.
        return m_bus.call(message, QDBus::Block, timeout);
    }

    QDBusMessage set(const QString &name, const QVariant &value, int timeout = -1)
    {
        // The value is wrapped in QDBusVariant, so it travels as the variant that Properties.Set
        // takes.
        return call(m_instance, kProperties, QStringLiteral("Set"),
                    {kInterface, name, QVariant::fromValue(QDBusVariant(value))}, timeout);
    }

    QDBusMessage sendCommand(qint32 commandId, qint16 objectClassId, const QString &objectName, int timeout)
    {
        // Arguments go out as 32-bit command ID, 16-bit object class and object path string, in
        // that order.
        return call(m_instance, kInterface, QStringLiteral("SendCommand"),
                    {QVariant(commandId), QVariant::fromValue(objectClassId), QVariant(objectName)}, timeout);
    }

    bool create()
    {
        const QDBusMessage reply =
            call(kFactoryPath, kFactoryInterface, QStringLiteral("CreateInstance"), {});
        if (reply.type() != QDBusMessage::ReplyMessage) {
            report(reply);
            return false;
        }
        // The instance path is the object path returned as the first reply argument.
        m_instance = reply.arguments().value(0).value<QDBusObjectPath>().path();
        return true;
    }

    void release()
    {
        // Does nothing when create() never succeeded or the plug-in has already left the bus.
        if (m_instance.isEmpty())
            return;
        // The reply is not examined; the instance path is cleared either way.
        call(kFactoryPath, kFactoryInterface, QStringLiteral("Release"),
             {QVariant::fromValue(QDBusObjectPath(m_instance))});
        m_instance.clear();
    }

    // Polls Visible until the window is hidden or the plug-in has left the bus.
    void waitWhileVisible()
    {
        QEventLoop loop;
        QDBusServiceWatcher watcher(m_service, m_bus, QDBusServiceWatcher::WatchForUnregistration);
        QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, &QEventLoop::quit);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            QDBusMessage message =
                QDBusMessage::createMethodCall(m_service, m_instance, kProperties, QStringLiteral("Get"));
            message.setArguments({kInterface, QStringLiteral("Visible")});
            // No activation here: a plug-in that ended must not be started again by the poll.
            message.setAutoStartService(false);
            const QDBusMessage reply = m_bus.call(message);
            if (reply.type() != QDBusMessage::ReplyMessage ||
                !reply.arguments().value(0).value<QDBusVariant>().variant().toBool())
                loop.quit();
        });
        poll.start(kPollMs);
        // Checked before entering the loop. A plug-in already gone would never emit
        // serviceUnregistered, and the loop would then rely on polls alone.
        if (m_bus.interface()->isServiceRegistered(m_service).value())
            loop.exec();
        // Clearing the path makes the following release() a no-op.
        if (!m_bus.interface()->isServiceRegistered(m_service).value())
            m_instance.clear(); // it ended; nothing left to release
    }

private:
    QDBusConnection m_bus;
    QString m_service;
    QString m_instance;
};

// Starts the plug-in's executable for the automation runtime and waits until it owns its name.
bool startPlugIn(const QDBusConnection &bus, const QString &program, const QString &service)
{
    // The watcher is in place before the process starts, so a registration that happens right away
    // is not missed.
    QDBusServiceWatcher watcher(service, bus, QDBusServiceWatcher::WatchForRegistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
    if (!QProcess::startDetached(program, {QStringLiteral("-Embedding")})) {
        err() << "lns director: cannot start " << program << Qt::endl;
        return false;
    }
    // The timer wakes the loop at the deadline, and the while condition re-checks registration.
    // The loop thus ends either once the name is owned or once kStartMs has passed.
    QTimer::singleShot(kStartMs, &loop, &QEventLoop::quit);
    const QDeadlineTimer deadline(kStartMs);
    while (!bus.interface()->isServiceRegistered(service).value() && !deadline.hasExpired())
        loop.exec();
    if (!bus.interface()->isServiceRegistered(service).value()) {
        err() << "lns director: " << program << " did not take the bus name " << service << Qt::endl;
        return false;
    }
    return true;
}

// The director's options; its help is made from them, so the two cannot part.
struct DirectorOptions
{
    // Each option's description serves both the parser and directorHelp.
    QCommandLineOption plugin{
        QStringLiteral("plugin"),
        QStringLiteral("the plug-in registered under this name below SOFTWARE\\LonWorks\\LCA\\Plug-Ins; its "
                       "record names its bus name"),
        QStringLiteral("NAME")};
    QCommandLineOption busName{QStringLiteral("bus-name"),
                               QStringLiteral("the plug-in's bus name, when --plugin is not given (default "
                                              "ZX01.LNSPlugInAPI)"),
                               QStringLiteral("NAME"), QStringLiteral("ZX01.LNSPlugInAPI")};
    QCommandLineOption start{
        QStringLiteral("start"),
        QStringLiteral("the executable to start with -Embedding when nothing serves the bus name yet (a "
                       "registered plug-in is started by the bus)"),
        QStringLiteral("PATH")};
    QCommandLineOption networkInterface{QStringLiteral("interface"),
                                        QStringLiteral("the network interface name"), QStringLiteral("NI")};
    QCommandLineOption remote{QStringLiteral("remote"), QStringLiteral("open the network remotely")};
    QCommandLineOption network{QStringLiteral("network"), QStringLiteral("the network name (required)"),
                               QStringLiteral("NET")};
    QCommandLineOption command{
        QStringLiteral("command"),
        QStringLiteral("the command id (required): 13 opens the device window, 50 registers the plug-in's "
                       "commands in the network, 51 removes them"),
        QStringLiteral("ID")};
    QCommandLineOption objectClass{QStringLiteral("class"),
                                   QStringLiteral("the object class id, 7 for a device (not needed for 50 "
                                                  "and 51)"),
                                   QStringLiteral("ID")};
    QCommandLineOption object{
        QStringLiteral("object"),
        QStringLiteral("the object path, e.g. Lab2/Floor3/Hood7 (not needed for 50 and 51)"),
        QStringLiteral("PATH")};
    QCommandLineOption show{QStringLiteral("show"), QStringLiteral("make the plug-in's window visible")};
    QCommandLineOption wait{QStringLiteral("wait"), QStringLiteral("wait until the window is closed")};

    // The order here is the order of the entries in the help text.
    QList<QCommandLineOption> all() const
    {
        return {plugin, busName, start, networkInterface, remote, network, command, objectClass,
                object, show,    wait};
    }
};

// One entry of a help text: the tag at two blanks, its description from column 32 wrapped before column
// 100; the description starts on the next line when the tag leaves no two blanks before it.
QString helpEntry(const QString &tag, const QString &description)
{
    constexpr int column = 32;
    constexpr int width = 100;
    QStringList lines{QString()};
    for (const QString &word : description.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A word opens a new line only when the current line is non-empty, so one overlong word
        // still sits alone on its line.
        if (!lines.last().isEmpty() && column + lines.last().size() + 1 + word.size() > width)
            lines.append(QString());
        lines.last() += (lines.last().isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    const QString indent(column, QLatin1Char(' '));
    const QString head = QStringLiteral("  ") + tag;
    return (head.size() + 2 > column ? head + QLatin1Char('\n') + indent : head.leftJustified(column)) +
           lines.join(QLatin1Char('\n') + indent) + QLatin1Char('\n');
}

// Returns Usage so callers can write "return usage(...)".
int usage(const QString &problem)
{
    err() << "lns director: " << problem << Qt::endl << directorHelp();
    return Usage;
}

} // namespace

QString directorHelp()
{
    QString text = QStringLiteral(
        "Usage: lns director --network NET --command ID [--class ID --object PATH] [OPTION]...\n"
        "  Drives a plug-in as a network management tool does: finds its bus name, creates an automation\n"
        "  instance on the session bus, sets NetworkInterfaceName, Remote and networkName, sends one\n"
        "  command, makes the window visible when asked, and releases the instance. An automation error\n"
        "  is printed as \"error NUMBER (SOURCE): DESCRIPTION\" with exit status 1.\n"
        "\n");
    // A fresh DirectorOptions gives the same names, value names and descriptions the parser uses.
    for (const QCommandLineOption &option : DirectorOptions().all()) {
        const QString tag =
            QStringLiteral("--") + option.names().first() +
            (option.valueName().isEmpty() ? QString() : QLatin1Char(' ') + option.valueName());
        text += helpEntry(tag, option.description());
    }
    return text;
}

int runDirector(const QStringList &args)
{
    QCommandLineParser parser;
    const DirectorOptions options;
    parser.addOptions(options.all());
    // QCommandLineParser treats the first element as the program name, so one is prepended to the
    // user's arguments.
    if (!parser.parse(QStringList{QStringLiteral("lns director")} + args))
        return usage(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument ") + parser.positionalArguments().first());
    for (const QCommandLineOption &required : {options.network, options.command}) {
        if (!parser.isSet(required))
            return usage(QStringLiteral("--") + required.names().first() + QStringLiteral(" is required"));
    }
    bool commandOk = false;
    bool classOk = false;
    const qint32 commandId = parser.value(options.command).toInt(&commandOk);
    if (!commandOk)
        return usage(QStringLiteral("--command takes a whole number"));
    // The registration commands (50 register, 51 deregister) concern the network, not an object.
    const bool networkCommand = commandId == 50 || commandId == 51;
    for (const QCommandLineOption &required : {options.objectClass, options.object}) {
        if (!networkCommand && !parser.isSet(required))
            return usage(QStringLiteral("--") + required.names().first() + QStringLiteral(" is required"));
    }
    // With --class absent, classId is 0 and classOk is forced true. A given value must parse and
    // fit in 16 bits, for example 7 for a device, because it is narrowed to qint16 when the
    // command is sent.
    const int classId =
        parser.isSet(options.objectClass) ? parser.value(options.objectClass).toInt(&classOk) : 0;
    classOk = classOk || !parser.isSet(options.objectClass);
    if (!classOk || classId < -32768 || classId > 32767)
        return usage(QStringLiteral("--class takes a whole number from -32768 to 32767"));

    QString service = parser.value(options.busName);
    // A --plugin name overrides --bus-name. The bus name comes from the local-machine registry
    // value under that plug-in's key.
    if (parser.isSet(options.plugin)) {
        const QString name = parser.value(options.plugin);
        const QString registered =
            RegistryStore(LnsPaths::registryFile())
                .stringValue(RegistryStore::LocalMachine, kPlugInsKey + name, QString());
        if (registered.isEmpty()) {
            err() << "lns director: no plug-in is registered as \"" << name << "\"" << Qt::endl;
            return Failed;
        }
        service = registered;
    }
    if (!isBusName(service)) {
        err() << "lns director: \"" << service << "\" is not a bus name" << Qt::endl;
        return Failed;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        err() << "lns director: no session bus: " << bus.lastError().message() << Qt::endl;
        return Failed;
    }
    // The executable is started only when nothing owns the name yet. Otherwise create() may start
    // a registered plug-in through D-Bus activation.
    if (parser.isSet(options.start) && !bus.interface()->isServiceRegistered(service).value()) {
        const QString program = QFileInfo(parser.value(options.start)).absoluteFilePath();
        if (!startPlugIn(bus, program, service))
            return Failed;
    }

    // Creating the instance starts the plug-in through D-Bus activation when it is not running.
    PlugInClient session(bus, service);
    if (!session.create())
        return Failed;
    // Reports a failed reply through report() and returns false; anything but a method reply
    // counts as failure.
    const auto succeeded = [](const QDBusMessage &reply) {
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        report(reply);
        return false;
    };
    // The && chain stops at the first failure. Properties are set in the order
    // NetworkInterfaceName, Remote, networkName, then the command is sent. Setting networkName and
    // sending the command get the long timeout, and Visible is set only with --show.
    const bool ok =
        succeeded(
            session.set(QStringLiteral("NetworkInterfaceName"), parser.value(options.networkInterface))) &&
        succeeded(session.set(QStringLiteral("Remote"), parser.isSet(options.remote))) &&
        succeeded(session.set(QStringLiteral("networkName"), parser.value(options.network), kLongCallMs)) &&
        succeeded(session.sendCommand(commandId, static_cast<qint16>(classId), parser.value(options.object),
                                      kLongCallMs)) &&
        (!parser.isSet(options.show) || succeeded(session.set(QStringLiteral("Visible"), true)));
    // Waiting happens only when every step succeeded and --wait was given.
    if (ok && parser.isSet(options.wait))
        session.waitWhileVisible();
    // Runs whenever create() succeeded, even if a later step failed, so the instance is released
    // in both cases.
    session.release();
    return ok ? Done : Failed;
}
