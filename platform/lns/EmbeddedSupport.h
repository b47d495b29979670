#pragma once

// Small helpers shared by the objects of the embedded object server.

#include "ServerCore.h"
#include "SqlStatement.h"
#include "platform/core/LnsError.h"

#include <QString>

namespace lns {

// datapoint_values.kind
enum ValueKind : int { NvValue = 0, CpValue = 1 };

// What the data points of one interface share: the device (0 for a template's own interface), its
// template and the program ID whose formats apply.
struct InterfaceContext
{
    ServerCorePtr core;
    qint64 systemId = 0;
    qint64 templateId = 0;
    qint64 deviceId = 0;
    QString programId;
};

// What must be open before an operation on an object: the object server, its network or its system.
// Passed, it runs the fault table of the operation as well.
struct Gate
{
    enum Level { ServerOpen, NetworkOpen, SystemOpen };

    static Gate server() { return {ServerOpen, 0}; }
    static Gate network(qint64 networkId) { return {NetworkOpen, networkId}; }
    static Gate system(qint64 systemId) { return {SystemOpen, systemId}; }
    // Objects that belong to a system or, with systemId 0, to the object server (component applications).
    static Gate systemOrServer(qint64 systemId) { return systemId ? system(systemId) : server(); }

    void enter(ServerCore &core, const char *operation) const;

    Level level = ServerOpen;
    qint64 id = 0;
};

[[noreturn]] void notFound(const QString &what);

// A value error of a data point, named after it.
QString withName(const QString &name, const LnsError &e);

// The row of one object by its id (sql selects "... WHERE id = ?"), ready to read. An object removed
// meanwhile fails with "The <what> no longer exists".
SqlStatement objectRow(ServerCore &core, const char *sql, qint64 id, const char *what);

} // namespace lns
