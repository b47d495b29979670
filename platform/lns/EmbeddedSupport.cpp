#include "EmbeddedSupport.h"

#include "ObjectServerErrors.h"

namespace lns {

void Gate::enter(ServerCore &core, const char *operation) const
{
    switch (level) {
    case ServerOpen:
        core.enter(operation);
        break;
    case NetworkOpen:
        core.enterNetwork(operation, id);
        break;
    case SystemOpen:
        core.enterSystem(operation, id);
        break;
    }
}

void notFound(const QString &what)
{
    throw LnsError(errors::NotFound, what);
}

QString withName(const QString &name, const LnsError &e)
{
    return QStringLiteral("%1: %2").arg(name, e.description());
}

void changedByAnotherUser(const QString &name, const QString &current)
{
    throw LnsError(errors::ChangedByAnotherUser,
                   QStringLiteral("%1: another user changed the value; it is now %2").arg(name, current));
}

std::optional<qint64> returnedValue(SqlStatement &statement)
{
    if (!statement.next())
        return std::nullopt;
    const qint64 value = statement.integer(0);
    statement.exec();
    return value;
}

void checkDataPointUnchanged(const InterfaceContext &context, ValueKind kind, qint64 key, const QString &name,
                             const std::function<QString()> &current)
{
    ServerCore &core = *context.core;
    const std::optional<qint64> seen =
        core.seenVersion(VersionedRow{VersionedRow::DataPoint, context.deviceId, kind, key});
    if (!seen)
        return;
    auto stored = core.db().prepare(
        "SELECT row_version FROM datapoint_values WHERE device_id = ? AND kind = ? AND key = ?");
    stored.bind(context.deviceId).bind(int(kind)).bind(key);
    // No row of its own yet: version 0, the template's default.
    const qint64 now = stored.next() ? stored.integer(0) : 0;
    stored.exec();
    if (now != *seen)
        changedByAnotherUser(name, current());
}

void writeDataPoint(const InterfaceContext &context, ValueKind kind, qint64 key, const QByteArray &raw,
                    const QString &name, const std::function<QString()> &current)
{
    ServerCore &core = *context.core;
    NetworkDatabase &db = core.db();
    const VersionedRow row = context.deviceId
                                 ? VersionedRow{VersionedRow::DataPoint, context.deviceId, kind, key}
                                 : VersionedRow{VersionedRow::TemplateCp, context.templateId, key};
    const std::optional<qint64> seen = core.seenVersion(row);
    std::optional<qint64> written;
    if (!context.deviceId) {
        // A template's value is the default of the devices that have not written their own.
        SqlStatement update =
            db.prepare("UPDATE template_cps SET default_raw = ?1, row_version = row_version + 1 "
                       "WHERE template_id = ?2 AND cp_key = ?3 AND row_version = COALESCE(?4, row_version) "
                       "RETURNING row_version");
        update.bind(raw).bind(context.templateId).bind(key);
        if (seen)
            update.bind(*seen);
        else
            update.bindNull();
        written = returnedValue(update);
        if (!written && !seen)
            return; // the property went with its template: nothing to write, as before
    } else if (!seen) {
        // Never read here: the write goes through whatever is stored.
        written = returnedValue(
            db.prepare("INSERT INTO datapoint_values(device_id, kind, key, raw) VALUES(?, ?, ?, ?) "
                       "ON CONFLICT(device_id, kind, key) DO UPDATE SET raw = excluded.raw, "
                       "row_version = datapoint_values.row_version + 1 RETURNING row_version")
                .bind(context.deviceId)
                .bind(int(kind))
                .bind(key)
                .bind(raw));
    } else if (*seen == 0) {
        // Read as the template's default: only while the device still has no value of its own.
        written = returnedValue(
            db.prepare("INSERT INTO datapoint_values(device_id, kind, key, raw) VALUES(?, ?, ?, ?) "
                       "ON CONFLICT(device_id, kind, key) DO NOTHING RETURNING row_version")
                .bind(context.deviceId)
                .bind(int(kind))
                .bind(key)
                .bind(raw));
    } else {
        // The common case, a value read and written again: the new version is known, and a statement
        // without RETURNING spares the embedded file a result table per write.
        const qint64 changed =
            db.prepare("UPDATE datapoint_values SET raw = ?, row_version = row_version + 1 "
                       "WHERE device_id = ? AND kind = ? AND key = ? AND row_version = ?")
                .bind(raw)
                .bind(context.deviceId)
                .bind(int(kind))
                .bind(key)
                .bind(*seen)
                .exec();
        if (changed == 1)
            written = *seen + 1;
    }
    if (!written && context.deviceId) {
        // The stored value is already the one being written (typically this writer's own change,
        // whose answer was lost, written again): taking it as written loses nobody's change.
        SqlStatement stored = db.prepare(
            "SELECT raw, row_version FROM datapoint_values WHERE device_id = ? AND kind = ? AND key = ?");
        stored.bind(context.deviceId).bind(int(kind)).bind(key);
        if (stored.next() && stored.blob(0) == raw)
            written = stored.integer(1);
    }
    if (!written)
        changedByAnotherUser(name, current());
    core.noteVersion(row, *written);
}

SqlStatement objectRow(ServerCore &core, const char *sql, qint64 id, const char *what)
{
    SqlStatement statement = core.db().prepare(sql);
    statement.bind(id);
    if (!statement.next())
        notFound(QStringLiteral("The %1 no longer exists").arg(QLatin1String(what)));
    return statement;
}

} // namespace lns
