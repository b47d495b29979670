#include "CommandDispatch.h"

#include "DeviceSession.h"
#include "Framework.h"
#include "Session.h"
#include "SplitAt.h"
#include "platform/core/LnsError.h"
#include "platform/lns/ObjectServerErrors.h"

bool CommandDispatch::RemoteSession = false;

namespace {
// The answer of a command that needs the open network when there is none; command 50 gives the same.
LnsError noOpenNetwork()
{
    return LnsError(91, QStringLiteral("No network is open; set networkName first"), LNSPlugInAPI::Source());
}
} // namespace

void CommandDispatch::Dispatch(const LNSPlugInAPI::DispatchRequest &request)
{
    Session &session = Session::instance();
    session.CurrentObjectName = request.objectName;
    session.ObjectPath = SplitObjectPath(request.objectName);
    // Without an open network there is nothing to look an object up in: the director is told that, not
    // that the object is missing.
    if (!session.NetworkOpen || !session.TheSystem)
        throw noOpenNetwork();
    const lns::AppDevicePtr target =
        ResolveTarget(session.TheSystem, session.ObjectPath, request.objectClassId);
    // An error of the session is the director's answer as it stands: number, source and description.
    DispatchCommand(request.tableIndex, target);
}

QStringList CommandDispatch::SplitObjectPath(const QString &objectName)
{
    QStringList elements;
    SplitResult split{QString(), objectName};
    for (;;) {
        split = SplitAt(split.rest, QStringLiteral("/"));
        if (split.head.isEmpty())
            break;
        elements.append(split.head);
    }
    return elements;
}

QString CommandDispatch::PathElement(const QStringList &path, int n, bool afterColon)
{
    if (n < 1 || n > path.size())
        return QString();
    const QString &element = path.at(n - 1);
    if (afterColon) {
        const SplitResult split = SplitAt(element, QStringLiteral(":"));
        if (element.contains(QLatin1Char(':')) && !split.rest.isEmpty())
            return split.rest;
    }
    return element;
}

lns::AppDevicePtr CommandDispatch::ResolveTarget(const lns::SystemPtr &system, const QStringList &path,
                                                 int objectClassId)
{
    if (objectClassId != AppDeviceClass || !system)
        return nullptr;
    try {
        const int count = static_cast<int>(path.size());
        const lns::SubsystemPtr subsystem =
            system->Subsystems()->ItemByName(PathElement(path, count - 1, true));
        return subsystem->AppDevices()->ItemByName(PathElement(path, count, true));
    } catch (const LnsError &error) {
        // A closed server, network or system is no missing object.
        if (error.number() == lns::errors::ObjectServerNotOpen ||
            error.number() == lns::errors::NetworkNotOpen || error.number() == lns::errors::SystemNotOpen)
            throw noOpenNetwork();
        return nullptr;
    } catch (const std::exception &) {
        // Whatever else fails here means the object is not there.
        return nullptr;
    }
}

void CommandDispatch::DispatchCommand(int index, const lns::AppDevicePtr &target)
{
    if (!target)
        throw LnsError(20005, QStringLiteral("Object not found"), LNSPlugInAPI::Source());
    const QList<SupportedCommand> &table = Framework::SupportedCommands();
    if (index < 0 || index >= table.size() || table.at(index).objectClassId != AppDeviceClass)
        return;
    DeviceSession::of(*Session::instance().MainWindow()).ProcessDeviceCommand(target, table.at(index));
}
