#include "EmbeddedConfigProperty.h"

#include "LonIpAccess.h"
#include "ObjectServerErrors.h"
#include "SimulationEngine.h"
#include "platform/catalog/ValueCodec.h"

namespace lns {

EmbeddedConfigProperty::EmbeddedConfigProperty(InterfaceContext context, qint64 key, QString name,
                                               QString type, int size)
    : m_context(std::move(context)), m_key(key), m_name(std::move(name)), m_type(std::move(type)),
      m_size(size)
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
    // The device's own value, else the template's default, in one statement that stops at the first.
    auto statement =
        core.db().prepare("SELECT raw FROM datapoint_values WHERE device_id = ?1 AND kind = ?2 AND "
                          "key = ?3 UNION ALL SELECT default_raw FROM template_cps WHERE "
                          "template_id = ?4 AND cp_key = ?3 LIMIT 1");
    statement.bind(m_context.deviceId).bind(int(CpValue)).bind(m_key).bind(m_context.templateId);
    if (!statement.next())
        notFound(QStringLiteral("Configuration property '%1' no longer exists").arg(m_name));
    const QByteArray raw = statement.blob(0);
    return core.codec(m_context.programId).format(m_type, raw);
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
    if (m_context.deviceId) {
        writeToDevice(raw);
        core.db()
            .prepare("INSERT INTO datapoint_values(device_id, kind, key, raw) VALUES(?, ?, ?, ?) "
                     "ON CONFLICT(device_id, kind, key) DO UPDATE SET raw = excluded.raw")
            .bind(m_context.deviceId)
            .bind(int(CpValue))
            .bind(m_key)
            .bind(raw)
            .exec();
        if (core.sim)
            core.sim->invalidate(m_context.deviceId);
    } else {
        // A template's value is the default of the devices that have not written their own.
        core.db()
            .prepare("UPDATE template_cps SET default_raw = ? WHERE template_id = ? AND cp_key = ?")
            .bind(raw)
            .bind(m_context.templateId)
            .bind(m_key)
            .exec();
    }
}

void EmbeddedConfigProperty::writeToDevice(const QByteArray &raw)
{
    // An online device on a LonTalk/IP channel gets the value in its configuration value file, where
    // the property lies after those of smaller keys; the database keeps it once the device took it.
    ServerCore &core = *m_context.core;
    const auto target = core.lonip().target(m_context.deviceId);
    if (!target || !target->endpoint.online)
        return;
    auto before = core.db().prepare(
        "SELECT COALESCE(SUM(size), 0) FROM template_cps WHERE template_id = ? AND cp_key < ?");
    before.bind(m_context.templateId).bind(m_key);
    const int offset = before.next() ? int(before.integer(0)) : 0;
    if (!core.lonip().writeValueFile(*target, offset, raw))
        throw LnsError(errors::NoAcknowledgement,
                       QStringLiteral("%1: the device did not take the value").arg(m_name));
}

} // namespace lns
