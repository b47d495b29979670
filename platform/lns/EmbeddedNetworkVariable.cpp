#include "EmbeddedNetworkVariable.h"

#include "ObjectServerErrors.h"
#include "platform/catalog/ValueCodec.h"

namespace lns {

EmbeddedNetworkVariable::EmbeddedNetworkVariable(InterfaceContext context, Meta meta)
    : m_context(std::move(context)), m_meta(std::move(meta))
{}

QString EmbeddedNetworkVariable::Name() const
{
    m_context.core->enterSystem("NetworkVariable.Name", m_context.systemId);
    return m_meta.name;
}

QString EmbeddedNetworkVariable::Value() const
{
    ServerCore &core = *m_context.core;
    core.enterSystem("NetworkVariable.Value", m_context.systemId);
    if (m_context.deviceId) {
        // The device's own value, where its link has one. Events may run meanwhile, so the formats are
        // looked up only afterwards (a nested open starts them afresh).
        if (DeviceLink *link = core.link(m_context.deviceId)) {
            // An input read from the device is a read all the same: a write after it is refused when
            // another user's write came in between. Noted before asking, so a write that lands during
            // the wait refuses ours rather than being overwritten.
            if (!m_meta.output)
                noteStoredVersion();
            if (const std::optional<QByteArray> raw = link->readNv(m_context.deviceId, address()))
                return core.codec(m_context.programId).format(m_meta.type, *raw);
        }
    }
    const ValueCodec &codec = core.codec(m_context.programId);
    return codec.format(m_meta.type, currentRaw(codec, true));
}

void EmbeddedNetworkVariable::setValue(const QString &value)
{
    ServerCore &core = *m_context.core;
    core.enterSystem("NetworkVariable.setValue", m_context.systemId);
    if (m_meta.output)
        throw LnsError(errors::ReadOnly,
                       QStringLiteral("%1: an output network variable cannot be written").arg(m_meta.name));
    if (!m_context.deviceId)
        throw LnsError(
            errors::ReadOnly,
            QStringLiteral("%1: a template's network variable has no value to write").arg(m_meta.name));
    QByteArray raw;
    try {
        raw = core.codec(m_context.programId).parse(m_meta.type, value, m_meta.size);
    } catch (const LnsError &e) {
        throw LnsError(e.number(), withName(m_meta.name, e), e.source());
    }
    const ValueCodec &codec = core.codec(m_context.programId);
    const auto current = [&] { return codec.format(m_meta.type, currentRaw(codec, false)); };
    // A device whose link sends writes gets the value first, as an acknowledged update; the database
    // keeps it only once the device took it. A write another user's change refuses never reaches it.
    if (DeviceLink *link = core.link(m_context.deviceId); link && link->sendsWrites(m_context.deviceId)) {
        checkDataPointUnchanged(m_context, NvValue, m_meta.index, m_meta.name, current);
        link->writeNv(m_context.deviceId, address(), raw);
    }
    writeDataPoint(m_context, NvValue, m_meta.index, raw, m_meta.name, current);
    core.stored(m_context.deviceId);
}

int EmbeddedNetworkVariable::MonitorTag() const
{
    m_context.core->enterSystem("NetworkVariable.MonitorTag", m_context.systemId);
    const auto it = m_context.core->monitors.constFind(key());
    return it == m_context.core->monitors.cend() ? 0 : it->tag;
}

void EmbeddedNetworkVariable::setMonitorTag(int tag)
{
    m_context.core->enterSystem("NetworkVariable.setMonitorTag", m_context.systemId);
    MonitorPoint &point = monitorPoint();
    point.tag = tag;
    point.delivered = false; // a new tag gets the current value on the next tick
    monitorsChanged();
}

void EmbeddedNetworkVariable::setMonitorSwitch(bool on)
{
    m_context.core->enterSystem("NetworkVariable.setMonitorSwitch", m_context.systemId);
    MonitorPoint &point = monitorPoint();
    if (on && !point.switchOn)
        point.delivered = false;
    point.switchOn = on;
    monitorsChanged();
}

void EmbeddedNetworkVariable::setEditHold(bool hold)
{
    m_context.core->enterSystem("NetworkVariable.setEditHold", m_context.systemId);
    MonitorPoint &point = monitorPoint();
    // A released hold hands the device's current value back at the next tick, changed or not.
    if (point.editHold && !hold)
        point.delivered = false;
    point.editHold = hold;
}

MonitorPoint &EmbeddedNetworkVariable::monitorPoint()
{
    if (!m_context.deviceId)
        throw LnsError(
            errors::ReadOnly,
            QStringLiteral("%1: a template's network variable cannot be monitored").arg(m_meta.name));
    MonitorPoint &point = m_context.core->monitors[key()];
    point.deviceId = m_context.deviceId;
    point.systemId = m_context.systemId;
    point.nvIndex = m_meta.index;
    point.name = m_meta.name;
    point.type = m_meta.type;
    point.size = m_meta.size;
    point.output = m_meta.output;
    point.programId = m_context.programId;
    return point;
}

void EmbeddedNetworkVariable::monitorsChanged()
{
    m_context.core->monitorsChanged();
}

NvAddress EmbeddedNetworkVariable::address() const
{
    return {m_meta.index, m_meta.name, m_meta.size, m_meta.output, m_context.programId};
}

void EmbeddedNetworkVariable::noteStoredVersion() const
{
    ServerCore &core = *m_context.core;
    auto statement = core.db().prepare(
        "SELECT row_version FROM datapoint_values WHERE device_id = ? AND kind = ? AND key = ?");
    statement.bind(m_context.deviceId).bind(int(NvValue)).bind(m_meta.index);
    const qint64 version = statement.next() ? statement.integer(0) : 0; // no row of its own: version 0
    statement.exec();
    core.noteVersion({VersionedRow::DataPoint, m_context.deviceId, NvValue, m_meta.index}, version);
}

QByteArray EmbeddedNetworkVariable::currentRaw(const ValueCodec &codec, bool note) const
{
    ServerCore &core = *m_context.core;
    if (m_context.deviceId) {
        auto statement = core.db().prepare(
            "SELECT raw, row_version FROM datapoint_values WHERE device_id = ? AND kind = ? AND key = ?");
        statement.bind(m_context.deviceId).bind(int(NvValue)).bind(m_meta.index);
        const bool found = statement.next();
        if (note) // without a row of its own the variable has version 0
            core.noteVersion({VersionedRow::DataPoint, m_context.deviceId, NvValue, m_meta.index},
                             found ? statement.integer(1) : 0);
        if (found)
            return statement.blob(0);
    }
    const QByteArray fallback = codec.defaultValue(m_meta.type);
    return fallback.size() == m_meta.size ? fallback : QByteArray(m_meta.size, '\0');
}

} // namespace lns
