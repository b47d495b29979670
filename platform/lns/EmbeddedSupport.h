#pragma once

// Small helpers shared by the objects of the embedded object server.

#include "ServerCore.h"
#include "platform/core/LnsError.h"
#include "platform/lns/database/SqlStatement.h"

#include <QString>
#include <functional>
#include <optional>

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

// A write refused because another user changed the value since this process read it (name: what was
// written, current: the value it has now).
[[noreturn]] void changedByAnotherUser(const QString &name, const QString &current);

// The first column of a statement's only row ("... RETURNING row_version"), run to its end; none when
// it gave no row.
std::optional<qint64> returnedValue(SqlStatement &statement);

// Writes the raw value of a data point: a device's own value (context.deviceId) or a template's
// configuration property default. When this process has read the value before, the write goes through
// only if nobody changed it since; otherwise it fails with ChangedByAnotherUser, showing the stored
// value as current() formats it. Every write raises the row's version.
// Throws ChangedByAnotherUser when the device's value of the point is no longer the one this process
// read, before a write that reaches a device first (a refused write must not change the device).
void checkDataPointUnchanged(const InterfaceContext &context, ValueKind kind, qint64 key, const QString &name,
                             const std::function<QString()> &current);
void writeDataPoint(const InterfaceContext &context, ValueKind kind, qint64 key, const QByteArray &raw,
                    const QString &name, const std::function<QString()> &current);

} // namespace lns
