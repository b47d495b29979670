#include "CompareCommand.h"

#include "CommandDispatch.h"
#include "DeviceSession.h"
#include "DeviceValues.h"
#include "model/PlugInSettings.h"
#include "model/SnapshotComparison.h"
#include "model/SnapshotError.h"
#include "platform/core/LnsError.h"
#include "platform/lns/EmbeddedObjectServer.h"

#include <QTextStream>

namespace {
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int failed(const QString &reason)
{
    err() << "zx01 --compare: " << reason << Qt::endl;
    return CompareCommand::Failed;
}

} // namespace

bool CompareCommand::requested(const QStringList &args)
{
    return !args.isEmpty() && args.first().compare(QLatin1String("--compare"), Qt::CaseInsensitive) == 0;
}

QString CompareCommand::usage()
{
    return QStringLiteral(
        "usage: zx01 --compare [--any-device] FILE SECTION NETWORK/SUBSYSTEM/DEVICE\n"
        "Compares a snapshot of a parameter file with the device's values now and prints both, with the\n"
        "difference, volume flows in the plug-in's flow unit. SECTION is VMAX, VMIN, REDUCED, EMERGENCY\n"
        "or parameters (also written as in the file, ---VMAX---). Exit status: 0 when nothing differs,\n"
        "1 when a configuration property or input variable differs beyond its display resolution\n"
        "(output variables are listed, never compared), 2 when the comparison cannot be made.\n"
        "A snapshot whose file names another device, or a device that is not configured online, is not\n"
        "compared (exit 2) unless --any-device is given; the output then says what speaks against it.\n");
}

int CompareCommand::run(const QStringList &arguments)
{
    QStringList args = arguments;
    const bool anyDevice = args.removeAll(QStringLiteral("--any-device")) > 0;
    if (args.size() != 3) {
        err() << usage();
        return Failed;
    }
    const QString &file = args.at(0);
    const QString section = SnapshotComparison::sectionFromArgument(args.at(1));
    if (section.isEmpty())
        return failed(QStringLiteral("\"%1\" is not a snapshot section (VMAX, VMIN, REDUCED, EMERGENCY or "
                                     "parameters)")
                          .arg(LnsError::nameInText(args.at(1))));
    const QStringList path = CommandDispatch::SplitObjectPath(args.at(2));
    if (path.size() < 3)
        return failed(QStringLiteral("\"%1\" does not name a device as NETWORK/SUBSYSTEM/DEVICE")
                          .arg(LnsError::nameInText(args.at(2))));

    Snapshot snapshot;
    try {
        snapshot = SnapshotComparison::read(file, section);
    } catch (const SnapshotError &error) {
        return failed(error.description());
    }

    QStringList now;
    ComparedDevice compared;
    compared.objectName = path.join(QLatin1Char('/'));
    lns::EmbeddedObjectServer server;
    try {
        server.Open();
        const lns::NetworkPtr network = server.Networks()->Item(path.first());
        network->Open();
        const lns::SystemPtr system = network->Systems()->Item(1);
        system->Open();
        const lns::AppDevicePtr device =
            CommandDispatch::ResolveTarget(system, path, CommandDispatch::AppDeviceClass);
        if (!device)
            throw LnsError(20005, QStringLiteral("%1: no such device").arg(LnsError::nameInText(args.at(2))));
        compared.name = device->Name();
        try {
            const int state = device->State();
            compared.state = DeviceSession::StateText(state);
            compared.configuredOnline = state == lns::StateConfiguredOnline;
        } catch (const LnsError &error) {
            // A state that cannot be read is not taken as online.
            compared.state = QStringLiteral("of unknown state (%1)").arg(error.description());
        }
        const QString against = SnapshotComparison::mismatch(snapshot, compared);
        if (!against.isEmpty() && !anyDevice) {
            server.Close();
            return failed(QStringLiteral("not compared: %1 (--any-device compares anyway)").arg(against));
        }
        now = DeviceValues::read(device);
        server.Close();
    } catch (const LnsError &error) {
        return failed(QStringLiteral("error %1: %2").arg(error.number()).arg(error.description()));
    }

    const SnapshotComparison comparison(std::move(snapshot), now, flowUnit(), compared);
    out() << comparison.text();
    out().flush();
    return comparison.differences() == 0 ? Equal : Differs;
}
