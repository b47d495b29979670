#pragma once

#include "LNSPlugInAPI.h"
#include "platform/lns/LnsObjectServer.h"

#include <QStringList>

// The road of a matched command: the object path is split into its elements, the target object is
// looked up in the open system, and the main window's device session runs on it.
class CommandDispatch
{
public:
    // Object class of an application device, the only class in SupportedCommands.
    static constexpr int AppDeviceClass = 7;

    // Handles a command that SendCommand matched in SupportedCommands: keeps the object name and its
    // path elements in the session, resolves the target and dispatches it. Errors of the device session
    // reach the caller unchanged; no target raises 20005 "Object not found".
    static void Dispatch(const LNSPlugInAPI::DispatchRequest &request);

    // The elements of an object name split at "/": the path ends at the first empty element, so a
    // leading "/" gives none and "//" ends it; blanks after a "/" are dropped, blanks before it stay.
    static QStringList SplitObjectPath(const QString &objectName);
    // Element n (1-based) of the path; empty outside 1..count. With afterColon, an element holding ":"
    // followed by text (blanks trimmed) stands for that text.
    static QString PathElement(const QStringList &path, int n, bool afterColon);
    // The target in the open system: for class 7 the device named by the last element in the
    // subsystem named by the one before it. A lookup that fails, and any other class, gives no target;
    // a server, network or system that is not open throws 91 "No network is open".
    static lns::AppDevicePtr ResolveTarget(const lns::SystemPtr &system, const QStringList &path,
                                           int objectClassId);
    // Hands the target to the main window: 20005 without a target; entries of other classes do nothing.
    static void DispatchCommand(int index, const lns::AppDevicePtr &target);

    // Set by command registration to the object server's remote flag; when set, the look-up of the
    // resource files of the device's LonMark objects is skipped.
    static bool RemoteSession;
};
