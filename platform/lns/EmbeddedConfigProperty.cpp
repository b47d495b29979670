#include "EmbeddedConfigProperty.h"

#include "ObjectServerErrors.h"
#include "platform/catalog/ValueCodec.h"

namespace lns {

EmbeddedConfigProperty::EmbeddedConfigProperty(InterfaceContext context, qint64 key, QString name,
                                               QString type, int size, std::shared_ptr<StoredCpValues> values)
    : m_context(std::move(context)), m_key(key), m_name(std::move(name)), m_type(std::move(type)),
      m_size(size), m_values(std::move(values))
{}

QString EmbeddedConfigProperty::Name() const
{
    m_context.core->enterSystem("ConfigProperty.Name", m_context.systemId);
    return m_name;
}

QString EmbeddedConfigProperty::Value() const
{
    ServerCore &core = *m_context.core;
    core.enterSystem("ConfigProperty.Value", m_context.systemId);
    return core.codec(m_context.programId).format(m_type, storedRaw(true));
}

QByteArray EmbeddedConfigProperty::storedRaw(bool note) const
{
    ServerCore &core = *m_context.core;
    // A read the user sees comes with the device's other values when nothing changed since they were
    // read; the read a write starts from (note false) always asks the database.
    if (note && m_values) {
        if (const StoredCpValues::Value *stored = m_values->find(core, m_key)) {
            core.noteVersion({VersionedRow::DataPoint, m_context.deviceId, CpValue, m_key},
                             stored->own ? stored->rowVersion : 0);
            return stored->raw;
        }
    }
    // The device's own value, else the template's default, in one statement that stops at the first;
    // the last column tells which one it is.
    auto statement = core.db().prepare(
        "SELECT raw, row_version, 1 FROM datapoint_values WHERE device_id = ?1 AND kind = ?2 AND key = ?3 "
        "UNION ALL SELECT default_raw, row_version, 0 FROM template_cps WHERE template_id = ?4 AND cp_key = "
        "?3 "
        "LIMIT 1");
    statement.bind(m_context.deviceId).bind(int(CpValue)).bind(m_key).bind(m_context.templateId);
    if (!statement.next())
        notFound(QStringLiteral("Configuration property '%1' no longer exists").arg(m_name));
    if (note) {
        const bool own = statement.integer(2) != 0;
        if (m_context.deviceId) // a device without its own value has none yet: version 0
            core.noteVersion({VersionedRow::DataPoint, m_context.deviceId, CpValue, m_key},
                             own ? statement.integer(1) : 0);
        else
            core.noteVersion({VersionedRow::TemplateCp, m_context.templateId, m_key}, statement.integer(1));
    }
    return statement.blob(0);
}

void EmbeddedConfigProperty::setValue(const QString &value)
{
    ServerCore &core = *m_context.core;
    core.enterSystem("ConfigProperty.setValue", m_context.systemId);
    QByteArray raw;
    try {
        raw = core.codec(m_context.programId).parse(m_type, value, m_size);
    } catch (const LnsError &e) {
        throw LnsError(e.number(), withName(m_name, e), e.source());
    }
    const auto current = [&] { return core.codec(m_context.programId).format(m_type, storedRaw(false)); };
    if (m_context.deviceId)
        writeToDevice(raw, current);
    writeDataPoint(m_context, CpValue, m_key, raw, m_name, current);
    if (m_context.deviceId)
        core.stored(m_context.deviceId);
}

void EmbeddedConfigProperty::writeToDevice(const QByteArray &raw, const std::function<QString()> &current)
{
    // A device whose link sends writes gets the value in its configuration value file, where the
    // property lies after those of smaller keys; the database keeps it once the device took it.
    ServerCore &core = *m_context.core;
    DeviceLink *link = core.link(m_context.deviceId);
    if (!link || !link->sendsWrites(m_context.deviceId))
        return;
    // A write another user's change refuses must not reach the device either.
    checkDataPointUnchanged(m_context, CpValue, m_key, m_name, current);
    int offset = 0;
    {
        // Let go of the read before the device is asked: an open read would hold the embedded file's
        // snapshot through the write, and another process's commit meanwhile would make any write of
        // ours (the channel's own bookkeeping) fail at once as "database is locked".
        auto before = core.db().prepare(
            "SELECT COALESCE(SUM(size), 0) FROM template_cps WHERE template_id = ? AND cp_key < ?");
        before.bind(m_context.templateId).bind(m_key);
        offset = before.next() ? int(before.integer(0)) : 0;
    }
    link->writeConfiguration(m_context.deviceId, offset, raw, m_name);
}

} // namespace lns
