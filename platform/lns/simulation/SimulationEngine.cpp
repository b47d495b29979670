/*
 * Serves the output variables of simulated devices and drives monitor updates on a timer. Each
 * device gets a DeviceSim, created on first use and reloaded from the database while it is marked
 * dirty; it holds a SimulatedController, the device's state flags, and copies of published
 * outputs. When the database shares the simulation between processes, a per-device lease picks the
 * one process that steps the model and writes changed output bytes to sim_outputs; the others read
 * those rows. tick checks the database version, groups the active monitors by device, advances
 * each device, and collects update and error events, which it emits only after all bookkeeping is
 * done.
 */
#include "SimulationEngine.h"

#include "platform/catalog/ValueCodec.h"
#include "platform/lns/EmbeddedSupport.h"
#include "platform/lns/LnsObjectServer.h"
#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/ServerCore.h"

namespace lns {

SimulationEngine::SimulationEngine(ServerCore &core, ObjectServer &server) : m_core(core), m_server(&server)
{
    // A tick every 500 ms until setInterval changes it; the timer runs only while monitorsChanged
    // sees an active monitor.
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &SimulationEngine::tick);
}

SimulationEngine::~SimulationEngine() = default;

bool SimulationEngine::isSimulated(const QString &programId)
{
    return programId.compare(simulatedProgramId(), Qt::CaseInsensitive) == 0;
}

std::optional<QByteArray> SimulationEngine::readNv(qint64 deviceId, const NvAddress &nv)
{
    // Only output variables of the simulated program are answered here; anything else gives
    // nullopt.
    if (!nv.output || !isSimulated(nv.programId))
        return std::nullopt;
    return outputRaw(deviceId, nv.index);
}

void SimulationEngine::setInterval(int ms)
{
    // Negative values are clamped to 0; a QTimer with interval 0 fires whenever the event loop is
    // idle.
    m_timer.setInterval(std::max(0, ms));
}

void SimulationEngine::invalidate(qint64 deviceId)
{
    // Only an existing entry is marked; an unknown device is loaded on its first use anyway.
    const auto it = m_devices.find(deviceId);
    if (it != m_devices.end())
        it->second.dirty = true;
}

void SimulationEngine::monitorsChanged()
{
    bool any = false;
    for (const MonitorPoint &point : std::as_const(m_core.monitors)) {
        if (point.active()) {
            any = true;
            break;
        }
    }
    if (any && m_core.open) {
        // A running timer is left alone, so repeated calls do not restart its countdown.
        if (!m_timer.isActive())
            m_timer.start();
    } else {
        // With no active monitor, or a closed core, leases are given up so another process can
        // compute the devices.
        m_timer.stop();
        releaseLeases();
    }
}

void SimulationEngine::stop()
{
    m_timer.stop();
    releaseLeases();
    m_devices.clear();
    // -1 makes the next version read a starting point rather than an external change.
    m_dataVersion = -1;
}

void SimulationEngine::releaseLeases(const QSet<qint64> &keep)
{
    for (auto &[id, sim] : m_devices) {
        // Devices in keep still have active monitors here, so this process goes on computing them.
        if (!sim.leased || keep.contains(id))
            continue;
        sim.leased = false;
        try {
            m_core.db().releaseLease(id);
        } catch (const LnsError &) {
            // Lost with the connection, if it is gone; else it ends with it.
        }
    }
}

bool SimulationEngine::monitored(qint64 deviceId) const
{
    for (const MonitorPoint &point : std::as_const(m_core.monitors)) {
        if (point.deviceId == deviceId && point.active())
            return true;
    }
    return false;
}

void SimulationEngine::externalChange()
{
    // Several notices before the queued call runs lead to a single refresh.
    if (m_refreshQueued)
        return;
    // Told from inside the database connection: the handlers run once it is done.
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, &SimulationEngine::announceRefresh, Qt::QueuedConnection);
}

void SimulationEngine::announceRefresh()
{
    m_refreshQueued = false;
    if (!m_core.open)
        return;
    try {
        const qint64 version = m_core.db().dataVersion();
        // A tick that reads the new version first has already marked the devices dirty and emitted
        // OnRefresh, so a second emit is skipped.
        if (version == m_dataVersion)
            return; // a tick found it first
        m_dataVersion = version;
    } catch (const LnsError &) {
        return;
    }
    for (auto &entry : m_devices)
        entry.second.dirty = true;
    if (m_server)
        emit m_server->OnRefresh();
}

void SimulationEngine::connectionChanged(bool connected)
{
    for (auto &entry : m_devices) {
        // The leases ended with the old connection.
        entry.second.leased = false;
        entry.second.dirty = true;
    }
    if (!connected)
        return;
    // Clearing delivered and lastRaw makes the next tick send every monitored value again,
    // formatted afresh.
    for (MonitorPoint &point : m_core.monitors) {
        point.delivered = false;
        point.lastRaw.clear();
    }
}

SimulationEngine::DeviceSim &SimulationEngine::device(qint64 deviceId)
{
    auto it = m_devices.find(deviceId);
    // The new entry is inserted first and loaded below only if it is marked dirty.
    if (it == m_devices.end())
        it = m_devices.emplace(deviceId, DeviceSim(deviceId)).first;
    DeviceSim &sim = it->second;
    if (sim.dirty)
        load(sim);
    return sim;
}

void SimulationEngine::load(DeviceSim &sim)
{
    NetworkDatabase &db = m_core.db();
    sim.dirty = false;
    auto row = db.prepare("SELECT d.program_id, d.template_id, d.state, d.commission_status, s.network_mode "
                          "FROM devices d JOIN subsystems ss ON d.subsystem_id = ss.id "
                          "JOIN systems s ON ss.system_id = s.id WHERE d.id = ?");
    row.bind(sim.id);
    // A deleted device keeps its other fields but reads as missing and offline; advance and step
    // then skip it.
    if (!row.next()) {
        sim.exists = false;
        sim.online = false;
        return;
    }
    sim.exists = true;
    sim.controller.forgetEncodedTexts(); // the formats may have changed with the configuration
    sim.programId = row.text(0);
    // A NULL template is treated as template 0.
    const qint64 templateId = row.isNull(1) ? 0 : row.integer(1);
    // Online only when the state is StateConfiguredOnline, the commission status is nonzero and
    // the system's network mode is not 1.
    sim.online = row.integer(2) == StateConfiguredOnline && row.integer(3) != 0 && row.integer(4) != 1;
    sim.simulated = isSimulated(sim.programId);
    // When some link other than this engine serves the device, tick leaves its values to that
    // channel.
    sim.onChannel = m_core.link(sim.id) != static_cast<DeviceLink *>(this);

    // The interface is read again only when the template changes, since setInterface drops all
    // encoded outputs.
    if (templateId != sim.templateId) {
        sim.templateId = templateId;
        QHash<int, SimulatedController::NvInfo> interface;
        auto nvs = db.prepare(
            "SELECT nv_index, name, type_name, size, direction FROM template_nvs WHERE template_id = ?");
        nvs.bind(templateId);
        while (nvs.next())
            interface.insert(
                static_cast<int>(nvs.integer(0)),
                {nvs.text(1), nvs.text(2), static_cast<int>(nvs.integer(3)), nvs.integer(4) != 0});
        sim.controller.setInterface(std::move(interface));
    }
    // Devices of other programs keep their interface, which currentRaw needs, but get no model
    // configuration.
    if (!sim.simulated)
        return;

    const ValueCodec &codec = m_core.codec(sim.programId);
    QHash<QString, QString> texts;
    auto cps =
        db.prepare("SELECT c.name, c.type_name, COALESCE(v.raw, c.default_raw) FROM template_cps c "
                   "LEFT JOIN datapoint_values v ON v.device_id = ? AND v.kind = 1 AND v.key = c.cp_key "
                   "WHERE c.template_id = ?");
    // A stored configuration value overrides the template default through the LEFT JOIN and
    // COALESCE.
    cps.bind(sim.id).bind(templateId);
    while (cps.next()) {
        // Without the resource files a device type is only hex bytes: the model keeps its default.
        if (!codec.knowsType(cps.text(1)))
            continue;
        try {
            texts.insert(cps.text(0), codec.format(cps.text(1), cps.blob(2)));
        } catch (const LnsError &) {
            // A value the formats cannot show leaves the model's default for it.
        }
    }
    // Must run after setInterface above: the input variables' names and types come from the
    // interface just set.
    const QHash<int, SimulatedController::NvInfo> &nvs = sim.controller.interface();
    for (auto it = nvs.cbegin(); it != nvs.cend(); ++it) {
        if (!it->output && codec.knowsType(it->type)) {
            try {
                // currentRaw reads an input from the stored values, or from the type's default
                // when none is stored.
                texts.insert(it->name, codec.format(it->type, currentRaw(sim, it.key())));
            } catch (const LnsError &) {
            }
        }
    }
    sim.controller.configure(texts);

    NetworkAdmin::Inputs inputs;
    auto in = db.prepare(
        "SELECT sash, motion, di1, di2, pressure_switch, vmax_pressed_at, fault_auto_zero, "
        "fault_mdt, fault_velocity_sensor, fault_reference_switch FROM sim_inputs WHERE device_id = ?");
    in.bind(sim.id);
    // Without a sim_inputs row, the Inputs stay as constructed.
    if (in.next()) {
        inputs.sash = in.integer(0) != 0;
        inputs.motion = in.integer(1) != 0;
        inputs.di1 = in.integer(2) != 0;
        inputs.di2 = in.integer(3) != 0;
        inputs.pressureSwitch = in.integer(4) != 0;
        inputs.vmaxPressedAt = in.integer(5);
        inputs.faultAutoZero = in.integer(6) != 0;
        inputs.faultMdt = in.integer(7) != 0;
        inputs.faultVelocitySensor = in.integer(8) != 0;
        inputs.faultReferenceSwitch = in.integer(9) != 0;
    }
    sim.controller.setInputs(inputs);
}

void SimulationEngine::step(DeviceSim &sim)
{
    if (!sim.simulated || !sim.exists)
        return;
    sim.controller.step(m_core.codec(sim.programId), m_timeScale, m_noise);
}

void SimulationEngine::advance(DeviceSim &sim)
{
    if (!sim.simulated || !sim.exists)
        return;
    NetworkDatabase &db = m_core.db();
    // Without a shared simulation, this process always computes the device itself.
    if (!db.sharesSimulation()) {
        step(sim);
        return;
    }
    const DatabaseEngine::Lease lease = db.tryLease(sim.id);
    // Silent is remembered so tick can report outputs that nobody computes.
    sim.holderSilent = lease == DatabaseEngine::Lease::Silent;
    if (lease == DatabaseEngine::Lease::Held) {
        if (!sim.leased)
            sim.published.clear(); // taken over: publish everything once
        // The own model is now the source, so rows read earlier from another holder are dropped.
        sim.shared.clear();
        sim.leased = true;
        step(sim);
        publish(sim);
    } else {
        sim.leased = false;
        if (!readPublished(sim))
            step(sim); // nothing published yet: the model's own values meanwhile
    }
}

void SimulationEngine::publish(DeviceSim &sim)
{
    const QHash<int, SimulatedController::NvInfo> &nvs = sim.controller.interface();
    for (auto it = nvs.cbegin(); it != nvs.cend(); ++it) {
        if (!it->output)
            continue;
        const std::optional<QByteArray> raw = sim.controller.output(it.key());
        if (!raw)
            continue;
        const auto last = sim.published.constFind(it.key());
        // Only bytes that differ from the last ones written are stored, so an unchanged output
        // costs no write.
        if (last != sim.published.cend() && *last == *raw)
            continue;
        m_core.db()
            .prepare("INSERT INTO sim_outputs(device_id, nv_index, raw) VALUES(?, ?, ?) "
                     "ON CONFLICT(device_id, nv_index) DO UPDATE SET raw = excluded.raw")
            .bind(sim.id)
            .bind(it.key())
            .bind(*raw)
            .exec();
        sim.published.insert(it.key(), *raw);
    }
}

bool SimulationEngine::readPublished(DeviceSim &sim)
{
    // Published is cleared so that, if this process later gains the lease, publish writes
    // everything again.
    sim.published.clear();
    sim.shared.clear();
    auto rows = m_core.db().prepare("SELECT nv_index, raw FROM sim_outputs WHERE device_id = ?");
    rows.bind(sim.id);
    while (rows.next())
        sim.shared.insert(static_cast<int>(rows.integer(0)), rows.blob(1));
    // An empty result tells advance that nothing is published yet.
    return !sim.shared.isEmpty();
}

std::optional<QByteArray> SimulationEngine::outputOf(const DeviceSim &sim, int nvIndex) const
{
    // What the lease holder published, while another process holds it; else this process's model.
    if (!sim.leased) {
        // An index the holder has not published falls through to this process's own model.
        const auto it = sim.shared.constFind(nvIndex);
        if (it != sim.shared.cend())
            return *it;
    }
    return sim.controller.output(nvIndex);
}

QByteArray SimulationEngine::currentRaw(DeviceSim &sim, int nvIndex, qint64 *version)
{
    const SimulatedController::NvInfo info = sim.controller.interface().value(nvIndex);
    // An output not yet encoded falls back to the stored value below, like an input.
    if (info.output) {
        if (auto raw = outputOf(sim, nvIndex))
            return *raw;
    }
    auto statement = m_core.db().prepare(
        "SELECT raw, row_version FROM datapoint_values WHERE device_id = ? AND kind = 0 AND key = ?");
    statement.bind(sim.id).bind(nvIndex);
    const bool found = statement.next();
    // version gets the stored row_version, or 0 when no row exists.
    if (version)
        *version = found ? statement.integer(1) : 0;
    if (found)
        return statement.blob(0);
    const QByteArray fallback = m_core.codec(sim.programId).defaultValue(info.type);
    // A default of the wrong length gives zero bytes instead: with size 2 and a 4-byte default,
    // two zero bytes are returned.
    return fallback.size() == info.size ? fallback : QByteArray(info.size, '\0');
}

std::optional<QByteArray> SimulationEngine::outputRaw(qint64 deviceId, int nvIndex)
{
    DeviceSim &sim = device(deviceId);
    if (!sim.simulated || !sim.controller.interface().value(nvIndex).output)
        return std::nullopt;
    advance(sim);
    // The lease was gained only to answer this read; releasing it lets a process that monitors the
    // device compute it.
    if (sim.leased && !monitored(deviceId)) {
        // Taken for this one answer: whoever monitors the device computes it.
        sim.leased = false;
        m_core.db().releaseLease(deviceId);
    }
    return outputOf(sim, nvIndex);
}

void SimulationEngine::tick()
{
    if (!m_core.open)
        return;
    ++m_ticks;
    // With m_refreshTicks 4, ticks 4, 8, 12 and so on resend every value and error; 0 turns this
    // off.
    const bool refresh = m_refreshTicks > 0 && m_ticks % static_cast<quint64>(m_refreshTicks) == 0;
    bool externalChange = false;
    try {
        // Another process changed the database (inputs, configuration, states): read it again.
        const qint64 version = m_core.db().dataVersion();
        if (version != m_dataVersion) {
            // The first version read after stop or start is a starting point, not an external
            // change.
            externalChange = m_dataVersion != -1;
            m_dataVersion = version;
            for (auto &entry : m_devices)
                entry.second.dirty = true;
        }
    } catch (const LnsError &) {
        // Without a version the devices cannot be known to be current, so the whole tick is
        // skipped.
        return; // try again on the next tick
    }

    struct Event
    {
        int tag;
        bool error;
        QString text;
        QString name;
        int code;
    };
    QList<Event> events;
    QHash<qint64, QList<QPair<qint64, int>>> byDevice;
    for (auto it = m_core.monitors.cbegin(); it != m_core.monitors.cend(); ++it) {
        if (it->active())
            byDevice[it->deviceId].append(it.key());
    }
    // Leases of devices without an active monitor are given up, so other processes can take them.
    releaseLeases(QSet<qint64>(byDevice.keyBegin(), byDevice.keyEnd()));
    for (auto it = byDevice.cbegin(); it != byDevice.cend(); ++it) {
        try {
            DeviceSim &sim = device(it.key());
            if (sim.onChannel)
                continue; // its values come from the device on the channel
            // Advanced before the online check, so the model's time keeps running while the device
            // is offline.
            advance(sim);
            // The system is taken from the device's first active monitor.
            if (!sim.online || !m_core.openSystems.contains(m_core.monitors.value(it->first()).systemId))
                continue;
            const ValueCodec &codec = m_core.codec(sim.programId);
            for (const auto &key : *it) {
                MonitorPoint &point = m_core.monitors[key];
                // While the user edits the variable, no update overwrites the edit; releasing the hold
                // delivers the current value again.
                if (point.editHold)
                    continue;
                const SimulatedController::NvInfo info = sim.controller.interface().value(point.nvIndex);
                QString text;
                QByteArray raw;
                try {
                    m_core.faults().check("NetworkVariable.Update");
                    // Published by a holder that has gone silent: nobody computes it now.
                    if (sim.holderSilent && info.output)
                        throw LnsError(errors::NvReadFailed,
                                       QStringLiteral("%1: not being computed: the process that computes the "
                                                      "simulated device has not been heard from")
                                           .arg(info.name));
                    if (sim.simulated && sim.controller.model().inputs().faultVelocitySensor &&
                        info.name == QLatin1String("nvoVeloc_act"))
                        throw LnsError(
                            errors::NvReadFailed,
                            QStringLiteral("%1: the velocity sensor does not answer").arg(info.name));
                    qint64 version = 0;
                    // version is filled in only from the stored row; outputs served by the model
                    // leave it 0.
                    raw = currentRaw(sim, point.nvIndex, &version);
                    // What the window shows of an input is what a write of it starts from.
                    if (!info.output)
                        m_core.noteVersion({VersionedRow::DataPoint, sim.id, NvValue, point.nvIndex},
                                           version);
                    // Unchanged bytes keep the text they were last shown as.
                    text = point.delivered && !raw.isEmpty() && raw == point.lastRaw
                               ? point.lastText
                               : codec.format(info.type, raw);
                } catch (const LnsError &e) {
                    // An error is sent only when a point starts failing, or again on a refresh
                    // tick.
                    if (!point.failing || refresh)
                        events.append({point.tag, true, QString(), point.name, e.number()});
                    point.failing = true;
                    continue;
                }
                point.failing = false;
                // A value is sent on its first delivery, on a refresh tick, or when its text
                // changed.
                if (!point.delivered || refresh || text != point.lastText) {
                    point.delivered = true;
                    point.lastText = text;
                    events.append({point.tag, false, text, point.name, 0});
                }
                // Stored on every success, even when no event is sent, so the next tick can reuse
                // the text.
                point.lastRaw = raw;
            }
        } catch (const LnsError &) {
            // The database is busy or the device went away: the next tick tries again.
        }
    }

    // Handlers may switch monitoring or close the server: emit only after the bookkeeping is done.
    QPointer<SimulationEngine> alive(this);
    if (externalChange && m_server)
        emit m_server->OnRefresh();
    for (const Event &event : std::as_const(events)) {
        // A handler may delete the engine, close the core or clear the server, so each emit checks
        // first.
        if (!alive || !m_core.open || !m_server)
            return;
        if (event.error)
            emit m_server->OnNvUpdateError(event.tag, event.code);
        else
            emit m_server->OnNvUpdate(event.tag, event.text, event.name);
    }
}

} // namespace lns
