// `lns db`: networks, subsystems, devices, templates and network interfaces of the network database,
// the values of data points, the demo site, and the fault table for tests.
#include "LnsCommands.h"

#include "platform/core/LnsError.h"
#include "platform/core/ProgramFolders.h"
#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/admin/NetworkAdmin.h"
#include "platform/lns/admin/SiteTransfer.h"
#include "platform/lns/lonip/LonIpDirectory.h"

#include <QCoreApplication>
#include <QTextStream>
#include <algorithm>

namespace {

// Thrown for a malformed command line. runDb catches it, prints the message followed by the whole
// help text, and returns exit status 2. Errors from the database or object server arrive as
// LnsError instead and give status 1.
class UsageError
{
public:
    explicit UsageError(QString message) : m_message(std::move(message)) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Every command writes through this one stdout stream, created on first use. It buffers, so output
// can lag behind anything written straight to stderr until it is flushed (see infoCommand).
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Base 0 lets the text carry its own base: "12" gives 12, "0x1F" gives 31 and "010" is read as
// octal 8. Text that does not parse, such as "12a", throws a UsageError that names the argument in
// `what`.
int toInt(const QString &text, const QString &what)
{
    bool ok = false;
    const int value = text.toInt(&ok, 0);
    if (!ok)
        throw UsageError(QStringLiteral("%1 must be a number, not '%2'").arg(what, text));
    return value;
}

// Matching ignores case, so "Yes", "ON" and "1" give true and "Off" gives false. Any other word,
// "y" for example, throws rather than defaulting to either value.
bool toBool(const QString &text, const QString &what)
{
    const QString lower = text.toLower();
    if (lower == QStringLiteral("yes") || lower == QStringLiteral("1") || lower == QStringLiteral("true") ||
        lower == QStringLiteral("on"))
        return true;
    if (lower == QStringLiteral("no") || lower == QStringLiteral("0") || lower == QStringLiteral("false") ||
        lower == QStringLiteral("off"))
        return false;
    throw UsageError(QStringLiteral("%1 must be yes or no, not '%2'").arg(what, text));
}

// Checks the exact number of words left after the options were taken out. Where a verb is still in
// args, it counts as one of the words.
void expectCount(const QStringList &args, qsizetype count)
{
    if (args.size() != count)
        throw UsageError(QStringLiteral("wrong number of arguments"));
}

// Takes "--name VALUE" out of the arguments; empty when it is not there.
QString takeOption(QStringList &args, const QString &name)
{
    // Only the first occurrence is taken. A repeated "--name VALUE" stays in args, and
    // rejectOptions later reports it as an unknown option.
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return QString();
    // A name given as the last word, with no value after it, is a usage error, not an absent
    // option.
    if (at + 1 >= args.size())
        throw UsageError(QStringLiteral("%1 needs a value").arg(name));
    const QString value = args.at(at + 1);
    // Both the name and its value are removed, so the positional words that remain can be counted
    // by expectCount. An explicit empty value ('') looks the same to callers as an absent option.
    args.remove(at, 2);
    return value;
}

// Removes every copy of the flag, so giving it twice is harmless. The result is true when at least
// one copy was present.
bool takeFlag(QStringList &args, const QString &name)
{
    return args.removeAll(name) > 0;
}

// Meant to run after each known option and flag has been taken out: any word still starting with
// "--" is then unknown and stops the command.
void rejectOptions(const QStringList &args)
{
    for (const QString &arg : args) {
        if (arg.startsWith(QStringLiteral("--")))
            throw UsageError(QStringLiteral("unknown option %1").arg(arg));
    }
}

// args no longer holds the word "network"; args[0] is the verb. value(0) yields an empty verb when
// nothing follows, which falls through to the unknown-command error.
int networkCommand(lns::NetworkAdmin &admin, QStringList args)
{
    const QString verb = args.value(0);
    if (verb == QStringLiteral("list")) {
        expectCount(args, 1);
        // One tab-separated line per network: name, network mode and folder.
        for (const QString &network : admin.networks())
            out() << network << '\t' << "mode " << admin.networkMode(network) << '\t'
                  << admin.folderPath(network) << '\n';
        return 0;
    }
    if (verb == QStringLiteral("add")) {
        expectCount(args, 2);
        // After the call, the network's folder and parameter-file folder are printed as
        // NetworkAdmin reports them.
        admin.ensureNetwork(args[1]);
        out() << "network " << args[1] << " (folder " << admin.folderPath(args[1]) << ", parameter files "
              << admin.drawingsFolder(args[1]) << ")\n";
        return 0;
    }
    if (verb == QStringLiteral("mode")) {
        expectCount(args, 3);
        // MODE goes through toInt, so "0x1" is accepted too. The echo prints the text as it was
        // typed, not the parsed number.
        admin.setNetworkMode(args[1], toInt(args[2], QStringLiteral("MODE")));
        out() << "network " << args[1] << ": network mode " << args[2] << '\n';
        return 0;
    }
    throw UsageError(QStringLiteral("unknown network command '%1'").arg(verb));
}

int subsystemCommand(lns::NetworkAdmin &admin, QStringList args)
{
    const QString verb = args.value(0);
    // Takes the network name as the only argument after the verb.
    if (verb == QStringLiteral("list")) {
        expectCount(args, 2);
        for (const QString &subsystem : admin.subsystems(args[1]))
            out() << subsystem << '\n';
        return 0;
    }
    if (verb == QStringLiteral("add")) {
        expectCount(args, 3);
        admin.ensureSubsystem(args[1], args[2]);
        out() << "subsystem " << args[1] << '/' << args[2] << '\n';
        return 0;
    }
    throw UsageError(QStringLiteral("unknown subsystem command '%1'").arg(verb));
}

// Handles list, add, set and address for devices named NETWORK/SUBSYSTEM/DEVICE, all through the
// same NetworkAdmin.
int deviceCommand(lns::NetworkAdmin &admin, QStringList args)
{
    const QString verb = args.value(0);
    if (verb == QStringLiteral("list")) {
        expectCount(args, 2);
        out()
            << "subsystem\tdevice\tprogram ID\ttemplate\tneuron ID\tsubnet/node\tstate\tcommissioned\ttest\n";
        // Each row is printed in the column order of the header line above; subnet and node share
        // one column as "subnet/node".
        for (const auto &row : admin.devices(args[1])) {
            out() << row.subsystem << '\t' << row.name << '\t' << row.programId << '\t' << row.templateName
                  << '\t' << row.neuronId << '\t' << row.subnetId << '/' << row.nodeId << '\t' << row.state
                  << '\t' << (row.commissioned ? "yes" : "no") << '\t'
                  << (row.testAnswers ? "answers" : "no answer") << '\n';
        }
        return 0;
    }
    if (verb == QStringLiteral("add")) {
        // Dropping the verb leaves only options and the device path, so after the options are
        // taken the path is args[0] and exactly one word must remain.
        args.removeFirst();
        lns::NetworkAdmin::DeviceSpec spec;
        spec.programId = takeOption(args, QStringLiteral("--program-id"));
        spec.templateName = takeOption(args, QStringLiteral("--template"));
        spec.neuronId = takeOption(args, QStringLiteral("--neuron-id"));
        const QString state = takeOption(args, QStringLiteral("--state"));
        const QString subnet = takeOption(args, QStringLiteral("--subnet"));
        const QString node = takeOption(args, QStringLiteral("--node"));
        spec.commissioned = takeFlag(args, QStringLiteral("--commissioned"));
        // Devices answer tests unless --no-test is given, so testAnswers starts out true.
        spec.testAnswers = !takeFlag(args, QStringLiteral("--no-test"));
        rejectOptions(args);
        expectCount(args, 1);
        // "Lab2/Floor3/Hood7" splits into network Lab2, subsystem Floor3 and device Hood7.
        // "Lab2/Hood7" gives two parts and is refused.
        const QStringList parts = args[0].split(QLatin1Char('/'));
        if (parts.size() != 3)
            throw UsageError(QStringLiteral("'%1' is not of the form NETWORK/SUBSYSTEM/DEVICE").arg(args[0]));
        spec.name = parts[2];
        // State, subnet and node are parsed only when given. Otherwise the defaults of DeviceSpec
        // stay in place.
        if (!state.isEmpty())
            spec.state = toInt(state, QStringLiteral("--state"));
        if (!subnet.isEmpty())
            spec.subnetId = toInt(subnet, QStringLiteral("--subnet"));
        if (!node.isEmpty())
            spec.nodeId = toInt(node, QStringLiteral("--node"));
        admin.putDevice(parts[0], parts[1], spec);
        out() << "device " << args[0] << '\n';
        return 0;
    }
    if (verb == QStringLiteral("set")) {
        expectCount(args, 4);
        // The device is looked up before the property name is examined.
        const auto device = admin.findDevice(args[1]);
        const QString property = args[2];
        if (property == QStringLiteral("state"))
            admin.setDeviceState(device, toInt(args[3], QStringLiteral("state")));
        else if (property == QStringLiteral("commission"))
            admin.setCommissionStatus(device, toBool(args[3], QStringLiteral("commission")));
        else if (property == QStringLiteral("test"))
            admin.setTestAnswers(device, toBool(args[3], QStringLiteral("test")));
        else
            throw UsageError(
                QStringLiteral("unknown device property '%1' (state, commission, test)").arg(property));
        // Echoes the value as typed ("yes", "0x3"), not as it was parsed or stored.
        out() << "device " << args[1] << ": " << property << ' ' << args[3] << '\n';
        return 0;
    }
    if (verb == QStringLiteral("address")) {
        expectCount(args, 3);
        const auto device = admin.findDevice(args[1]);
        const QStringList parts = args[2].split(QLatin1Char(':'));
        if (parts.size() > 2)
            throw UsageError(QStringLiteral("'%1' is not ADDRESS[:PORT]").arg(args[2]));
        const int port = parts.size() == 2 ? toInt(parts[1], QStringLiteral("PORT")) : 1628;
        // The range is checked on the int before it is narrowed to quint16, so 70000 is refused
        // rather than wrapping.
        if (port < 1 || port > 65535)
            throw UsageError(QStringLiteral("PORT must be 1..65535"));
        // The directory works on the same database connection as NetworkAdmin.
        lns::LonIpDirectory(admin.db()).setDeviceAddress(device.deviceId, parts[0], quint16(port));
        out() << "device " << args[1] << ": "
              << (parts[0].isEmpty() ? QStringLiteral("the channel's rule")
                                     : QStringLiteral("%1:%2").arg(parts[0]).arg(port))
              << '\n';
        return 0;
    }
    throw UsageError(QStringLiteral("unknown device command '%1'").arg(verb));
}

// "channel list" returns before any option is read. Every other form is "NETWORK lonip|embedded"
// with options, which are all taken out before the mode word is checked.
int channelCommand(lns::NetworkAdmin &admin, QStringList args)
{
    lns::LonIpDirectory directory(admin.db());
    if (args.value(0) == QStringLiteral("list")) {
        expectCount(args, 1);
        out() << "network\ttool\tsubnet/node\tdevices\tbudget\ttimeout\tretries\n";
        for (const auto &channel : directory.channels())
            out() << channel.network << '\t' << channel.address << '\t' << channel.subnet << '/'
                  << channel.node << '\t' << channel.devicePrefix << ".<node>:1628\t" << channel.budget
                  << "/s\t" << channel.timeoutMs << " ms\t" << channel.retries << '\n';
        return 0;
    }
    // Starts from the Channel defaults. Only options that were given override them, and subnet is
    // never set here, so it keeps its default.
    lns::LonIpDirectory::Channel channel;
    const QString address = takeOption(args, QStringLiteral("--address"));
    const QString prefix = takeOption(args, QStringLiteral("--devices"));
    const QString node = takeOption(args, QStringLiteral("--node"));
    const QString budget = takeOption(args, QStringLiteral("--budget"));
    const QString timeout = takeOption(args, QStringLiteral("--timeout"));
    const QString retries = takeOption(args, QStringLiteral("--retries"));
    rejectOptions(args);
    expectCount(args, 2);
    // The network is resolved before the mode word is validated, so an unknown network fails
    // first.
    channel.networkId = admin.networkId(args[0]);
    if (args[1] == QStringLiteral("embedded")) {
        // Joining the option values tests whether any was given: an empty result means none.
        // Embedded mode takes no options.
        if (!(address + prefix + node + budget + timeout + retries).isEmpty())
            throw UsageError(QStringLiteral("options belong to lonip"));
        // Removing the network's channel entry is what returns it to the in-process simulation.
        directory.removeChannel(channel.networkId);
        out() << "network " << args[0] << ": the embedded simulation answers for its devices\n";
        return 0;
    }
    if (args[1] != QStringLiteral("lonip"))
        throw UsageError(QStringLiteral("'%1' is no channel (lonip or embedded)").arg(args[1]));
    if (!address.isEmpty())
        channel.address = address;
    if (!prefix.isEmpty())
        channel.devicePrefix = prefix;
    if (!node.isEmpty())
        channel.node = toInt(node, QStringLiteral("--node"));
    if (!budget.isEmpty()) {
        bool ok = false;
        // The budget is a rate in transactions per second and may be fractional, such as "2.5", so
        // it is parsed as a double and not through toInt.
        channel.budget = budget.toDouble(&ok);
        if (!ok)
            throw UsageError(QStringLiteral("--budget must be a number, not '%1'").arg(budget));
    }
    if (!timeout.isEmpty())
        channel.timeoutMs = toInt(timeout, QStringLiteral("--timeout"));
    if (!retries.isEmpty())
        channel.retries = toInt(retries, QStringLiteral("--retries"));
    // Written whole: the resulting channel holds the defaults plus the given options, and the
    // printout shows those effective values.
    directory.setChannel(channel);
    out() << "network " << args[0] << ": LonTalk/IP channel, tool " << channel.address << " (subnet "
          << channel.subnet << " node " << channel.node << "), devices at " << channel.devicePrefix
          << ".<node>:1628, " << channel.budget << " transactions/s\n";
    return 0;
}

int templateCommand(lns::NetworkAdmin &admin, QStringList args)
{
    const QString verb = args.value(0);
    if (verb == QStringLiteral("list")) {
        expectCount(args, 2);
        for (const auto &row : admin.templates(args[1])) {
            // A template without a program ID prints "-" so the column count stays the same.
            out() << row.name << '\t' << (row.programId.isEmpty() ? QStringLiteral("-") : row.programId)
                  << '\t' << row.nvCount << " NVs\t" << row.cpCount << " CPs\t" << row.deviceCount
                  << " devices\n";
        }
        return 0;
    }
    if (verb == QStringLiteral("import")) {
        // The flag is taken before the count check, so "import NETWORK NAME XIF" is four words
        // counting the verb, with or without --convert.
        const bool convert = takeFlag(args, QStringLiteral("--convert"));
        rejectOptions(args);
        expectCount(args, 4);
        admin.importTemplate(args[1], args[2], args[3], convert);
        out() << "template " << args[2] << " of network " << args[1] << " imported from " << args[3] << '\n';
        return 0;
    }
    throw UsageError(QStringLiteral("unknown template command '%1'").arg(verb));
}

int appCommand(lns::NetworkAdmin &admin, QStringList args)
{
    const QString verb = args.value(0);
    if (verb == QStringLiteral("list")) {
        expectCount(args, 2);
        out() << "place\tname\tprogram identifier\tcommand\tobject class\tdescription\tversion\t"
                 "manufacturer ID\tdefault action\n";
        // Prints one line per component application the network's directors see, in the header's
        // column order.
        for (const auto &app : admin.componentApps(args[1])) {
            out() << app.place << '\t' << app.name << '\t' << app.programIdentifier << '\t' << app.commandId
                  << '\t' << app.objectClassId << '\t' << app.description << '\t' << app.version << '\t'
                  << app.manufacturerId << '\t' << (app.defaultAction ? "yes" : "no") << '\n';
        }
        return 0;
    }
    throw UsageError(QStringLiteral("unknown app command '%1'").arg(verb));
}

int interfaceCommand(lns::NetworkAdmin &admin, QStringList args)
{
    const QString verb = args.value(0);
    if (verb == QStringLiteral("list")) {
        expectCount(args, 1);
        // Network interfaces belong to the database as a whole, so list takes no network argument.
        for (const QString &name : admin.networkInterfaces())
            out() << name << '\n';
        return 0;
    }
    if (verb == QStringLiteral("add")) {
        expectCount(args, 2);
        admin.ensureNetworkInterface(args[1]);
        out() << "network interface " << args[1] << '\n';
        return 0;
    }
    throw UsageError(QStringLiteral("unknown interface command '%1'").arg(verb));
}

// A data point of a device through the object server, as a plug-in reaches it: a network variable by
// name, else a configuration property by name.
class DataPoint
{
public:
    // The device row is looked up in the database first. The path is then split and walked through
    // the object server: network, then Systems()->Item(1), subsystem, device and its interface.
    // Each object is opened before its collections are read. The device's template is queried for
    // a configuration property of that name; only when none exists is the name taken as a network
    // variable.
    DataPoint(lns::NetworkAdmin &admin, const QString &path, const QString &name)
        : m_server(admin.lonWorksFolder())
    {
        const auto device = admin.findDevice(path);
        const QStringList parts = path.split(QLatin1Char('/'));
        m_server.Open();
        const auto network = m_server.Networks()->Item(parts[0]);
        network->Open();
        const auto system = network->Systems()->Item(1);
        system->Open();
        const auto interface =
            system->Subsystems()->ItemByName(parts[1])->AppDevices()->ItemByName(parts[2])->Interface();
        // The join maps the device to its template's configuration properties. The stored cp_key
        // is what ConfigProperties()->ItemByKey expects.
        auto key = admin.db().prepare("SELECT c.cp_key FROM template_cps c JOIN devices d "
                                      "ON d.template_id = c.template_id WHERE d.id = ? AND c.name = ?");
        key.bind(device.deviceId).bind(name);
        // A configuration property wins over a network variable of the same name.
        if (key.next())
            m_cp = interface->ConfigProperties()->ItemByKey(static_cast<int>(key.integer(0)));
        else
            m_nv = interface->NetworkVariables()->ItemByName(name);
    }

    // Exactly one of m_cp and m_nv is set by the constructor, and the accessors pick whichever it
    // is.
    QString value() const { return m_cp ? m_cp->Value() : m_nv->Value(); }
    // Writes the value; true when the device holds it although its acknowledgement was lost (it was
    // read back).
    bool setValue(const QString &text)
    {
        // The lost-acknowledgement counter is compared across the write. For example, 4 before and
        // 5 after returns true. Any other loss on the same server during the write would also
        // count.
        const quint64 lostBefore = m_server.channelStatistics().lostAcknowledgements;
        if (m_cp)
            m_cp->setValue(text);
        else
            m_nv->setValue(text);
        return m_server.channelStatistics().lostAcknowledgements != lostBefore;
    }
    QString name() const { return m_cp ? m_cp->Name() : m_nv->Name(); }

private:
    // Declared before the point pointers, so the server is built first and destroyed after them.
    // The pointers come from this server's session.
    lns::EmbeddedObjectServer m_server;
    lns::ConfigPropertyPtr m_cp;
    lns::NetworkVariablePtr m_nv;
};

// The error with every long name from the command line cut as the plug-in's errors cut it: the object
// server repeats a device path, its parts or a point name whole, however long.
LnsError withNamesCut(const LnsError &error, QStringList names)
{
    // Longest first: a path holds its parts.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QString text = error.description();
    for (const QString &name : std::as_const(names)) {
        // Only names longer than MaxNameInText are replaced; shorter ones already appear whole in
        // the plug-in's errors.
        if (name.size() > LnsError::MaxNameInText)
            text.replace(name, LnsError::nameInText(name));
    }
    // Error number and source are kept unchanged; only the description is rewritten.
    return LnsError(error.number(), text, error.source());
}

// Declared ahead so valueCommand can wrap it.
int dataPointCommand(lns::NetworkAdmin &admin, QStringList args);

// Only LnsError is rewritten. UsageError passes through untouched to runDb.
int valueCommand(lns::NetworkAdmin &admin, const QStringList &args)
{
    try {
        return dataPointCommand(admin, args);
    } catch (const LnsError &error) {
        // The names are args[1] and args[2], the path and the point, plus the path's parts. For
        // "get Lab2/Floor3/Hood7 Temp" that gives the path, Temp, Lab2, Floor3 and Hood7. With
        // only a verb, mid returns nothing and the error is rethrown with its description
        // unchanged.
        QStringList names = args.mid(1, 2);
        if (!names.isEmpty())
            names += names.first().split(QLatin1Char('/'));
        throw withNamesCut(error, names);
    }
}

int dataPointCommand(lns::NetworkAdmin &admin, QStringList args)
{
    const QString verb = args.value(0);
    if (verb == QStringLiteral("get")) {
        expectCount(args, 3);
        out() << DataPoint(admin, args[1], args[2]).value() << '\n';
        return 0;
    }
    if (verb == QStringLiteral("set")) {
        // The position is read before takeOption removes the option. "set PATH POINT TEXT --expect
        // X" has --expect at 4 and is accepted; "set PATH POINT --expect X TEXT" has it at 3 and
        // is refused.
        const qsizetype expectAt = args.indexOf(QStringLiteral("--expect"));
        const bool expecting = expectAt >= 0;
        const QString expected = takeOption(args, QStringLiteral("--expect"));
        if (expecting && expectAt < 4)
            throw UsageError(QStringLiteral("--expect comes after the value"));
        expectCount(args, 4);
        DataPoint point(admin, args[1], args[2]);
        if (expecting) {
            // Read now, the write goes through only while nobody changes it in between.
            const QString current = point.value();
            // Both sides are trimmed, so surrounding blanks in the formatted value or in the
            // --expect text do not count as a change.
            if (current.trimmed() != expected.trimmed())
                throw LnsError(lns::errors::ChangedByAnotherUser,
                               QStringLiteral("%1: another user changed the value; it is now %2")
                                   .arg(point.name(), current));
        }
        // Written only after the optional --expect check passed, so a mismatch leaves the point
        // untouched.
        const bool acknowledgementLost = point.setValue(args[3]);
        // An input on a channel is read from the device, which may not answer now: the write stands.
        QString shown = args[3];
        try {
            shown = point.value();
        } catch (const LnsError &) {
        }
        // Prints the value read back from the point. When that read fails, the text as given is
        // printed instead.
        out() << args[1] << ' ' << point.name() << ": " << shown
              << (acknowledgementLost ? " (applied; the acknowledgement was lost)" : "") << '\n';
        return 0;
    }
    throw UsageError(QStringLiteral("unknown value command '%1'").arg(verb));
}

// Runs before runDb creates a NetworkAdmin, so the configured setting can be shown even when
// opening the database would fail.
int infoCommand(const QStringList &args)
{
    expectCount(args, 0);
    const QString server = lns::DatabaseLocation::serverSetting();
    // A setting written by hand may name a password, which is never shown.
    const QString shown =
        server.isEmpty() || lns::DatabaseLocation::rejectionOf(server).isEmpty()
            ? server
            : QStringLiteral("(a connection string that cannot be used or names a password; not "
                             "shown)");
    out() << "setting: " << lns::DatabaseLocation::settingName() << ' '
          << (server.isEmpty() ? QStringLiteral("not set (the embedded file)") : QStringLiteral("= ") + shown)
          << '\n';
    // Flushed so the setting line is already written when the NetworkAdmin constructor below opens
    // the database and may throw.
    out().flush();
    // A local NetworkAdmin, since "info" is dispatched before runDb makes its own.
    lns::NetworkAdmin admin;
    // Reports which database was opened and its "schema_version" counter.
    out() << "network database: " << admin.db().description() << '\n'
          << "schema version: " << admin.db().counter("schema_version") << '\n';
    return 0;
}

void printCounts(const lns::SiteTransfer::Counts &counts)
{
    out() << "  " << counts.networks << " networks, " << counts.devices << " devices, " << counts.templates
          << " templates, " << counts.values << " stored values, " << counts.componentApps
          << " component applications\n";
}

int exportCommand(lns::NetworkAdmin &admin, QStringList args)
{
    // Refuses any "--" word, so the file name cannot look like an option.
    rejectOptions(args);
    expectCount(args, 1);
    const lns::SiteTransfer::Counts counts = lns::SiteTransfer::exportToFile(admin.db(), args[0]);
    out() << "site of " << admin.db().description() << " exported to " << args[0] << '\n';
    printCounts(counts);
    return 0;
}

int importCommand(lns::NetworkAdmin &admin, QStringList args)
{
    const bool replace = takeFlag(args, QStringLiteral("--replace"));
    rejectOptions(args);
    expectCount(args, 1);
    lns::SiteTransfer::Counts counts;
    try {
        // A non-empty target database comes back as DuplicateName unless --replace was given.
        counts = lns::SiteTransfer::importFromFile(admin.db(), args[0], replace);
    } catch (const LnsError &error) {
        // Only DuplicateName gets the --replace hint appended; any other error is rethrown as it
        // was.
        if (error.number() != lns::errors::DuplicateName)
            throw;
        throw LnsError(
            error.number(),
            error.description() +
                QStringLiteral(". lns db import FILE --replace replaces that site with the file's"),
            error.source());
    }
    out() << "site of " << args[0] << " imported into " << admin.db().description() << '\n';
    printCounts(counts);
    return 0;
}

int faultCommand(lns::NetworkAdmin &admin, QStringList args)
{
    // "clear" with no operation passes an empty string to clear() and reports that all faults were
    // cleared. "clear OP" clears just that operation. More words are refused.
    if (args.value(0) == QStringLiteral("clear")) {
        if (args.size() > 2)
            throw UsageError(QStringLiteral("wrong number of arguments"));
        admin.faults().clear(args.value(1));
        out() << (args.size() == 2 ? QStringLiteral("fault of %1 cleared").arg(args[1])
                                   : QStringLiteral("all faults cleared"))
              << '\n';
        return 0;
    }
    if (args.value(0) == QStringLiteral("list")) {
        expectCount(args, 1);
        for (const auto &fault : admin.faults().faults()) {
            out() << fault.operation << '\t' << fault.number << '\t' << fault.description << '\t'
                  << (fault.remaining < 0 ? QStringLiteral("always")
                                          : QStringLiteral("%1 more").arg(fault.remaining))
                  << '\n';
        }
        return 0;
    }
    // Any first word other than "clear" or "list" is taken as an operation to arm, in the form
    // OPERATION NUMBER DESCRIPTION. An operation literally named "clear" or "list" therefore
    // cannot be armed.
    const QString times = takeOption(args, QStringLiteral("--times"));
    rejectOptions(args);
    expectCount(args, 3);
    // Without --times the count is -1, meaning until cleared. "--times 3" gives 3. Both 0 and
    // values below -1 are refused, while an explicit "--times -1" passes the check.
    const int count = times.isEmpty() ? -1 : toInt(times, QStringLiteral("--times"));
    if (count == 0 || count < -1)
        throw UsageError(QStringLiteral("--times must be at least 1"));
    admin.faults().arm(args[0], toInt(args[1], QStringLiteral("NUMBER")), args[2], count);
    out() << "fault armed: " << args[0] << " fails with " << args[1] << " \"" << args[2] << "\" "
          << (count < 0 ? QStringLiteral("until cleared") : QStringLiteral("%1 time(s)").arg(count)) << '\n';
    return 0;
}

} // namespace

// The same text is printed for "help" on stdout, for no command on stderr, and after each usage
// error.
QString dbHelp()
{
    return QStringLiteral(
        "Usage: lns db COMMAND [ARGUMENT]...\n"
        "  The network database of the LonWorks folder: networks with their system, subsystems, devices,\n"
        "  device templates, the component applications directors see and the network interfaces; the\n"
        "  demo site; failures made on purpose for tests. A device is named NETWORK/SUBSYSTEM/DEVICE.\n"
        "\n"
        "  info                          which network database this machine uses: the embedded file or\n"
        "                                the site server (set by lns setup --server)\n"
        "  demo [--xif FILE]             create the demo site: network Lab2 with subsystem Floor3 and\n"
        "                                devices Hood7 (commissioned, online), Hood8 (offline), Hood9 (not\n"
        "                                commissioned), template \"KELM ZX01\" from Zx01.xif (by default\n"
        "                                the program's own copy), network Lab3, network interfaces LON1 and\n"
        "                                Internet\n"
        "  network list                  print each network's name, network mode and folder\n"
        "  network add NAME              add a network with its system, its folder and its parameter file\n"
        "                                folder\n"
        "  network mode NAME MODE        set the network mode of the network's system (1 = off-net)\n"
        "  subsystem list NETWORK        print the network's subsystems\n"
        "  subsystem add NETWORK NAME    add a subsystem\n"
        "  device list NETWORK           print the network's devices with program ID, template, neuron ID,\n"
        "                                subnet/node, state and commission status\n"
        "  device add NETWORK/SUBSYSTEM/DEVICE [OPTION]...\n"
        "                                add a device; options: --program-id ID, --template NAME,\n"
        "                                --state N, --subnet N, --node N, --neuron-id HEX, --commissioned,\n"
        "                                --no-test (the device does not answer tests)\n"
        "  device set NETWORK/SUBSYSTEM/DEVICE state N | commission yes|no | test yes|no\n"
        "                                change what the plug-in finds on its next session\n"
        "  device address NETWORK/SUBSYSTEM/DEVICE ADDRESS[:PORT]\n"
        "                                the device's own address on the network's LonTalk/IP channel\n"
        "                                ('' for DEVICES.<node>)\n"
        "  channel NETWORK lonip [OPTION]...\n"
        "                                put the network on a LonTalk/IP channel; options: --address A\n"
        "                                (the tool's address, 127.0.0.1), --node N (the tool's node on\n"
        "                                subnet 1, 126), --devices PREFIX (devices at PREFIX.<node>,\n"
        "                                127.0.0), --budget N (transactions per second, 30), --timeout MS\n"
        "                                (per attempt, 400), --retries N (3); devices answer on UDP 1628\n"
        "  channel NETWORK embedded      back to the in-process simulation\n"
        "  channel list                  print each network's channel\n"
        "  template list NETWORK         print the network's device templates\n"
        "  template import NETWORK NAME XIF [--convert]\n"
        "                                import a device template from an interface file; --convert\n"
        "                                writes a missing XFB first\n"
        "  app list NETWORK              print the component applications the network's directors see:\n"
        "                                place (server, system, template:T, object:T/O), name, program\n"
        "                                identifier, command, object class, description, version,\n"
        "                                manufacturer ID, default action\n"
        "  value get NETWORK/SUBSYSTEM/DEVICE POINT\n"
        "                                print a data point's value (a network variable or configuration\n"
        "                                property name) as the object server formats it\n"
        "  value set NETWORK/SUBSYSTEM/DEVICE POINT TEXT [--expect TEXT]\n"
        "                                write it; with --expect only while it still is that value (as\n"
        "                                value get prints it), else error 4260 and exit 1\n"
        "  interface list                print the network interfaces\n"
        "  interface add NAME            add a network interface\n"
        "  export FILE                   write the whole site (networks, devices, templates, stored values,\n"
        "                                component applications, LonTalk/IP channels) to a site file\n"
        "  import FILE [--replace]       put a site file's site into this machine's network database, in\n"
        "                                one transaction (lns setup --server first to fill a site server);\n"
        "                                a database that holds a network already is refused unless\n"
        "                                --replace is given, which replaces its site with the file's\n"
        "  fault OPERATION NUMBER DESCRIPTION [--times N]\n"
        "                                make an operation (\"System.Open\") fail with that error, N times\n"
        "                                or until cleared\n"
        "  fault clear [OPERATION]       clear the failure of one operation, or all\n"
        "  fault list                    print the armed failures\n");
}

// Exit statuses: 0 for success or "help", 2 for no command or a usage error, 1 for an LnsError.
// Each subcommand gets the words after the command word.
int runDb(const QStringList &arguments)
{
    QStringList args = arguments;
    // takeFirst on an empty list is avoided; an empty command prints help to stderr and returns 2.
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    try {
        if (command.isEmpty() || command == QStringLiteral("help") || command == QStringLiteral("--help")) {
            QTextStream(command.isEmpty() ? stderr : stdout) << dbHelp();
            return command.isEmpty() ? 2 : 0;
        }
        if (command == QStringLiteral("info"))
            return infoCommand(args);
        // One NetworkAdmin serves every command below; "info" and "help" return before it is
        // created.
        lns::NetworkAdmin admin;
        if (command == QStringLiteral("demo")) {
            QString xif = takeOption(args, QStringLiteral("--xif"));
            rejectOptions(args);
            expectCount(args, 0);
            // The program's own copy; when there is none, the read names where an installation keeps it.
            if (xif.isEmpty())
                xif = ProgramFolders::findFile(QStringLiteral("Zx01.xif"));
            if (xif.isEmpty())
                xif = ProgramFolders::dataFolder(QCoreApplication::applicationDirPath()) +
                      QStringLiteral("/Zx01.xif");
            admin.createDemoSite(xif);
            // A server database is identified by its description and an embedded one by its file
            // path.
            out() << "demo site ready in "
                  << (admin.db().isServer() ? admin.db().description() : admin.db().file()) << '\n';
            for (const QString &network : admin.networks())
                out() << "  network " << network << " (" << admin.devices(network).size() << " devices, "
                      << admin.templates(network).size() << " templates)\n";
            return 0;
        }
        if (command == QStringLiteral("network"))
            return networkCommand(admin, args);
        if (command == QStringLiteral("subsystem"))
            return subsystemCommand(admin, args);
        if (command == QStringLiteral("device"))
            return deviceCommand(admin, args);
        if (command == QStringLiteral("template"))
            return templateCommand(admin, args);
        if (command == QStringLiteral("channel"))
            return channelCommand(admin, args);
        if (command == QStringLiteral("app"))
            return appCommand(admin, args);
        if (command == QStringLiteral("interface"))
            return interfaceCommand(admin, args);
        if (command == QStringLiteral("fault"))
            return faultCommand(admin, args);
        if (command == QStringLiteral("value"))
            return valueCommand(admin, args);
        if (command == QStringLiteral("export"))
            return exportCommand(admin, args);
        if (command == QStringLiteral("import"))
            return importCommand(admin, args);
        // An unknown command is a usage error, so it exits 2 and prints the help text.
        throw UsageError(QStringLiteral("unknown command '%1'").arg(command));
    } catch (const UsageError &e) {
        QTextStream(stderr) << "lns db: " << e.message() << "\n" << dbHelp();
        return 2;
    } catch (const LnsError &e) {
        QTextStream(stderr) << "lns db: error " << e.number() << ": " << e.description() << '\n';
        return 1;
    }
}
