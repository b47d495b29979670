/*
 * Administers the network database by name: it creates networks, subsystems, network interfaces,
 * templates and devices, lists them, changes device fields and simulated inputs, and builds a demo
 * site. Names are turned into ids by networkId, systemId and findDevice, which throw NotFound for
 * unknown names. Writes of more than one statement run inside a NetworkDatabase::Transaction, and
 * putDevice, importTemplate and createDemoSite call the ensure methods from within their own open
 * transaction. The single-statement setters run without one and raise row_version on the device
 * row.
 */
#include "NetworkAdmin.h"

#include "platform/lns/LnsObjectServer.h"

#include "ComponentOwner.h"
#include "TemplateImporter.h"
#include "platform/core/LnsPaths.h"
#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/database/StoredPath.h"
#include "platform/xif/XfbFile.h"
#include "platform/xif/XifReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <initializer_list>

namespace lns {

namespace {

// Rejects names that LnsPaths does not accept, and names with leading or trailing white space: "
// Lab2" fails because trimming changes it.
void requireSafe(const QString &kind, const QString &name)
{
    // Names become folder names and parts of "NETWORK/SUBSYSTEM/DEVICE" paths.
    if (!LnsPaths::isSafeName(name) || name.trimmed() != name)
        throw LnsError(errors::InvalidName,
                       QStringLiteral("'%1' cannot be used as a %2 name")
                           .arg(LnsPaths::printableName(LnsError::nameInText(name)), kind));
}

// Pairs an input name as typed with its sim_inputs column; inputNames() lists the first field and
// setInput() writes the second.
struct InputColumn
{
    const char *name;
    const char *column;
};

// The input names of `lns sim set` and their columns in sim_inputs (fixed here, never from outside).
const InputColumn inputColumns[] = {
    {"sash", "sash"},
    {"motion", "motion"},
    {"di1", "di1"},
    {"di2", "di2"},
    {"pressure-switch", "pressure_switch"},
    {"vmax", "vmax_pressed_at"},
    {"auto-zero", "fault_auto_zero"},
    {"mdt", "fault_mdt"},
    {"velocity-sensor", "fault_velocity_sensor"},
    {"reference-switch", "fault_reference_switch"},
};

// Every row of a query (values bound to its parameters), each read by read(row).
template <typename Row, typename Read>
QList<Row> rowsOf(const NetworkDatabase &db, const char *sql, std::initializer_list<qint64> values, Read read)
{
    auto statement = db.prepare(sql);
    // Values are bound in order to the statement's placeholders; componentApps passes the same
    // system id three times for its three placeholders.
    for (qint64 value : values)
        statement.bind(value);
    QList<Row> rows;
    while (statement.next())
        rows.append(read(statement));
    return rows;
}

// Reader for queries whose only wanted column is a text in position 0.
QString firstText(const SqlStatement &row)
{
    return row.text(0);
}

} // namespace

// m_faults takes a reference to m_db, which must already be constructed, so m_db has to be
// declared before m_faults.
NetworkAdmin::NetworkAdmin(const QString &lonWorksFolder)
    : m_lonWorksFolder(lonWorksFolder), m_db(DatabaseLocation::configured(lonWorksFolder)), m_faults(m_db)
{}

qint64 NetworkAdmin::networkId(const QString &name) const
{
    auto statement = m_db.prepare("SELECT id FROM networks WHERE name = ?");
    statement.bind(name);
    if (!statement.next())
        throw LnsError(errors::NotFound,
                       QStringLiteral("Network '%1' not found").arg(LnsError::nameInText(name)));
    return statement.integer(0);
}

// Takes the system of the network found by name; ensureNetwork creates exactly one system per
// network, so the error names the network.
qint64 NetworkAdmin::systemId(const QString &network) const
{
    auto statement =
        m_db.prepare("SELECT s.id FROM systems s JOIN networks n ON s.network_id = n.id WHERE n.name = ?");
    statement.bind(network);
    if (!statement.next())
        throw LnsError(errors::NotFound,
                       QStringLiteral("Network '%1' not found").arg(LnsError::nameInText(network)));
    return statement.integer(0);
}

// Returns the id of an existing network or creates it, its system row and its folder; either way
// the drawings folder is ensured.
qint64 NetworkAdmin::ensureNetwork(const QString &name)
{
    requireSafe(QStringLiteral("network"), name);
    const QString folder = LnsPaths::childPath(m_lonWorksFolder + QStringLiteral("/Database"), name);
    // childPath gives an empty path when the name cannot be a folder below Database, which is
    // refused like an unsafe name.
    if (folder.isEmpty())
        throw LnsError(
            errors::InvalidName,
            QStringLiteral("'%1' cannot be used as a network name").arg(LnsError::nameInText(name)));
    // commit() comes only after both folders exist, so a failing mkpath throws with the new rows
    // uncommitted.
    NetworkDatabase::Transaction transaction(m_db);
    auto existing = m_db.prepare("SELECT id FROM networks WHERE name = ?");
    existing.bind(name);
    if (existing.next()) {
        const qint64 id = existing.integer(0);
        ensureDrawingsFolder(name);
        transaction.commit();
        return id;
    }
    const qint64 id = m_db.prepare("INSERT INTO networks(name) VALUES(?) RETURNING id").bind(name).insert();
    // The domain is the network id modulo 256 as two upper-case hex digits: id 5 gives "05", id
    // 300 gives 44 and so "2C"; ids 256 apart share a domain. The folder path is stored in
    // StoredPath form and read back by folderPath().
    m_db.prepare(
            "INSERT INTO systems(network_id, name, domain, network_mode, folder_path) VALUES(?, ?, ?, 0, ?)")
        .bind(id)
        .bind(name)
        .bind(QStringLiteral("%1").arg(id % 256, 2, 16, QLatin1Char('0')).toUpper())
        .bind(StoredPath::stored(folder))
        .exec();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw LnsError(errors::DatabaseError,
                       QStringLiteral("The network folder %1 cannot be created").arg(folder));
    ensureDrawingsFolder(name);
    transaction.commit();
    return id;
}

void NetworkAdmin::ensureDrawingsFolder(const QString &network) const
{
    // Where plug-ins keep one parameter file per device; they never create it themselves.
    const QString folder = drawingsFolder(network);
    // An empty path means no drawings root is configured, so nothing is created.
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        throw LnsError(errors::DatabaseError,
                       QStringLiteral("The drawings folder %1 cannot be created").arg(folder));
}

// Returns the subsystem's id, inserting it first when the network's system has none of that name;
// an unknown network throws from systemId.
qint64 NetworkAdmin::ensureSubsystem(const QString &network, const QString &subsystem)
{
    requireSafe(QStringLiteral("subsystem"), subsystem);
    NetworkDatabase::Transaction transaction(m_db);
    const qint64 system = systemId(network);
    auto existing = m_db.prepare("SELECT id FROM subsystems WHERE system_id = ? AND name = ?");
    existing.bind(system).bind(subsystem);
    qint64 id = 0;
    if (existing.next()) {
        id = existing.integer(0);
    } else {
        id = m_db.prepare("INSERT INTO subsystems(system_id, name) VALUES(?, ?) RETURNING id")
                 .bind(system)
                 .bind(subsystem)
                 .insert();
    }
    transaction.commit();
    return id;
}

qint64 NetworkAdmin::ensureNetworkInterface(const QString &name)
{
    if (name.trimmed().isEmpty())
        throw LnsError(errors::InvalidName, QStringLiteral("A network interface needs a name"));
    NetworkDatabase::Transaction transaction(m_db);
    // An existing name skips the insert, so the following select finds the id of either the new or
    // the old row.
    m_db.prepare("INSERT INTO network_interfaces(name) VALUES(?) ON CONFLICT DO NOTHING").bind(name).exec();
    auto statement = m_db.prepare("SELECT id FROM network_interfaces WHERE name = ?");
    statement.bind(name);
    statement.next();
    const qint64 id = statement.integer(0);
    transaction.commit();
    return id;
}

qint64 NetworkAdmin::ensureTemplate(const QString &network, const QString &name)
{
    if (name.trimmed().isEmpty())
        throw LnsError(errors::InvalidName, QStringLiteral("A device template needs a name"));
    NetworkDatabase::Transaction transaction(m_db);
    const qint64 system = systemId(network);
    // As for interfaces, a template already named so in this system is kept and its id returned.
    m_db.prepare("INSERT INTO templates(system_id, name) VALUES(?, ?) ON CONFLICT DO NOTHING")
        .bind(system)
        .bind(name)
        .exec();
    auto statement = m_db.prepare("SELECT id FROM templates WHERE system_id = ? AND name = ?");
    statement.bind(system).bind(name);
    statement.next();
    const qint64 id = statement.integer(0);
    transaction.commit();
    return id;
}

NetworkAdmin::DeviceRef NetworkAdmin::putDevice(const QString &network, const QString &subsystem,
                                                const DeviceSpec &spec)
{
    requireSafe(QStringLiteral("device"), spec.name);
    // State must fit 16 bits (0 to 65535), subnet 0 to 255 and node 0 to 127; anything else is
    // refused before any write.
    if (spec.state < 0 || spec.state > 0xFFFF || spec.subnetId < 0 || spec.subnetId > 255 ||
        spec.nodeId < 0 || spec.nodeId > 127)
        throw LnsError(errors::InvalidName, QStringLiteral("Device '%1': state, subnet or node out of range")
                                                .arg(LnsError::nameInText(spec.name)));
    NetworkDatabase::Transaction transaction(m_db);
    const qint64 system = systemId(network);
    // A missing subsystem is created, so only the network must exist beforehand.
    const qint64 subsystemId = ensureSubsystem(network, subsystem);

    qint64 template_ = 0;
    // A template named in the spec must exist; without a name, one is looked up by program id
    // without case, taking the lowest id of several matches; with neither, template_ stays 0.
    if (!spec.templateName.isEmpty()) {
        auto statement = m_db.prepare("SELECT id FROM templates WHERE system_id = ? AND name = ?");
        statement.bind(system).bind(spec.templateName);
        if (!statement.next())
            throw LnsError(errors::NotFound, QStringLiteral("Device template '%1' not found")
                                                 .arg(LnsError::nameInText(spec.templateName)));
        template_ = statement.integer(0);
    } else if (!spec.programId.isEmpty()) {
        auto statement = m_db.prepare("SELECT id FROM templates WHERE system_id = ? AND program_id = ? "
                                      "COLLATE NOCASE ORDER BY id LIMIT 1");
        statement.bind(system).bind(spec.programId);
        if (statement.next())
            template_ = statement.integer(0);
    }
    QString programId = spec.programId;
    // A spec without a program id takes its template's, so a device matched by template name still
    // gets a program id.
    if (programId.isEmpty() && template_) {
        auto statement = m_db.prepare("SELECT program_id FROM templates WHERE id = ?");
        statement.bind(template_);
        if (statement.next())
            programId = statement.text(0);
    }

    // The upsert keys on subsystem and device name: an existing device has every field overwritten
    // and its row_version raised by one, so putDevice also serves to edit a device.
    auto write = m_db.prepare(
        "INSERT INTO devices(subsystem_id, name, program_id, neuron_id, app_image_path, description, "
        "self_documentation, subnet_id, node_id, state, channel, template_id, commission_status, "
        "test_answers) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(subsystem_id, name) DO UPDATE SET "
        "program_id = excluded.program_id, neuron_id = excluded.neuron_id, app_image_path = "
        "excluded.app_image_path, "
        "description = excluded.description, self_documentation = excluded.self_documentation, "
        "subnet_id = excluded.subnet_id, node_id = excluded.node_id, state = excluded.state, "
        "channel = excluded.channel, template_id = excluded.template_id, "
        "commission_status = excluded.commission_status, test_answers = excluded.test_answers, "
        "row_version = devices.row_version + 1");
    // The program id is always stored in upper case.
    write.bind(subsystemId)
        .bind(spec.name)
        .bind(programId.toUpper())
        .bind(spec.neuronId)
        .bind(StoredPath::stored(spec.appImagePath))
        .bind(spec.description)
        .bind(spec.selfDocumentation)
        .bind(spec.subnetId)
        .bind(spec.nodeId)
        .bind(spec.state)
        .bind(spec.channel);
    // A template id of 0 means none and is stored as NULL, which devices() shows as an empty
    // template name.
    if (template_)
        write.bind(template_);
    else
        write.bindNull();
    write.bind(spec.commissioned).bind(spec.testAnswers).exec();

    // On the update path the statement yields no id, so the device is looked up again by its
    // names.
    DeviceRef ref = findDevice(network, subsystem, spec.name);
    // Each device gets a sim_inputs row; an existing row keeps its values.
    m_db.prepare("INSERT INTO sim_inputs(device_id) VALUES(?) ON CONFLICT DO NOTHING")
        .bind(ref.deviceId)
        .exec();
    transaction.commit();
    return ref;
}

void NetworkAdmin::importTemplate(const QString &network, const QString &templateName, const QString &xifPath,
                                  bool convert)
{
    const QString local = LnsPaths::toLocal(xifPath);
    // With convert set, a compiled XFB is written beside the XIF only when the XIF exists and no
    // XFB is there yet; an existing XFB is never rewritten. XIF errors become ImportFailed.
    if (convert && QFileInfo(local).isFile() &&
        !QFileInfo::exists(LnsPaths::toLocal(XfbFile::pathFor(local)))) {
        try {
            XfbFile::write(XifReader::read(local), XfbFile::pathFor(local));
        } catch (const XifError &e) {
            throw LnsError(errors::ImportFailed, e.message());
        }
    }
    // The compiled form is read before the transaction, so a bad file leaves the database
    // untouched.
    const XifDocument doc = TemplateImporter::readCompiled(local);
    NetworkDatabase::Transaction transaction(m_db);
    const qint64 id = ensureTemplate(network, templateName);
    TemplateImporter::importInto(m_db, id, doc, local);
    transaction.commit();
}

void NetworkAdmin::setNetworkMode(const QString &network, int mode)
{
    NetworkDatabase::Transaction transaction(m_db);
    // systemId runs inside the bind chain, so an unknown network throws before the update executes
    // and nothing is committed.
    m_db.prepare("UPDATE systems SET network_mode = ? WHERE id = ?")
        .bind(mode)
        .bind(systemId(network))
        .exec();
    transaction.commit();
}

void NetworkAdmin::setDeviceState(const DeviceRef &device, int state)
{
    // Same state range as putDevice; an id with no row makes the update change nothing, without
    // error.
    if (state < 0 || state > 0xFFFF)
        throw LnsError(errors::InvalidName, QStringLiteral("Device state %1 is out of range").arg(state));
    m_db.prepare("UPDATE devices SET state = ?, row_version = row_version + 1 WHERE id = ?")
        .bind(state)
        .bind(device.deviceId)
        .exec();
}

void NetworkAdmin::setCommissionStatus(const DeviceRef &device, bool commissioned)
{
    m_db.prepare("UPDATE devices SET commission_status = ?, row_version = row_version + 1 WHERE id = ?")
        .bind(commissioned)
        .bind(device.deviceId)
        .exec();
}

void NetworkAdmin::setTestAnswers(const DeviceRef &device, bool answers)
{
    m_db.prepare("UPDATE devices SET test_answers = ?, row_version = row_version + 1 WHERE id = ?")
        .bind(answers)
        .bind(device.deviceId)
        .exec();
}

QStringList NetworkAdmin::networks() const
{
    // Networks are listed in creation order, by id.
    return rowsOf<QString>(m_db, "SELECT name FROM networks ORDER BY id", {}, firstText);
}

QStringList NetworkAdmin::subsystems(const QString &network) const
{
    return rowsOf<QString>(m_db, "SELECT name FROM subsystems WHERE system_id = ? ORDER BY id",
                           {systemId(network)}, firstText);
}

QStringList NetworkAdmin::networkInterfaces() const
{
    return rowsOf<QString>(m_db, "SELECT name FROM network_interfaces ORDER BY id", {}, firstText);
}

QList<NetworkAdmin::DeviceRow> NetworkAdmin::devices(const QString &network) const
{
    // The LEFT JOIN keeps devices without a template, with '' as template name; rows come by
    // subsystem id, then device id.
    return rowsOf<DeviceRow>(
        m_db,
        "SELECT ss.name, d.name, d.program_id, COALESCE(t.name, ''), d.neuron_id, d.subnet_id, d.node_id, "
        "d.state, "
        "d.commission_status, d.test_answers FROM devices d JOIN subsystems ss ON d.subsystem_id = ss.id "
        "LEFT JOIN templates t ON d.template_id = t.id WHERE ss.system_id = ? ORDER BY ss.id, d.id",
        {systemId(network)}, [](const SqlStatement &row) {
            return DeviceRow{row.text(0),
                             row.text(1),
                             row.text(2),
                             row.text(3),
                             row.text(4),
                             static_cast<int>(row.integer(5)),
                             static_cast<int>(row.integer(6)),
                             static_cast<int>(row.integer(7)),
                             row.integer(8) != 0,
                             row.integer(9) != 0};
        });
}

QList<NetworkAdmin::TemplateRow> NetworkAdmin::templates(const QString &network) const
{
    // Each template row carries three counts taken by subqueries: its NVs, its CPs and the devices
    // that use it.
    return rowsOf<TemplateRow>(
        m_db,
        "SELECT t.name, t.program_id, (SELECT COUNT(*) FROM template_nvs WHERE template_id = t.id), "
        "(SELECT COUNT(*) FROM template_cps WHERE template_id = t.id), "
        "(SELECT COUNT(*) FROM devices WHERE template_id = t.id) FROM templates t WHERE t.system_id = ? "
        "ORDER BY t.id",
        {systemId(network)}, [](const SqlStatement &row) {
            return TemplateRow{row.text(0), row.text(1), static_cast<int>(row.integer(2)),
                               static_cast<int>(row.integer(3)), static_cast<int>(row.integer(4))};
        });
}

int NetworkAdmin::networkMode(const QString &network) const
{
    auto statement = m_db.prepare("SELECT network_mode FROM systems WHERE id = ?");
    statement.bind(systemId(network));
    // systemId already throws for an unknown network; 0 is returned only when the system row is
    // not found by id.
    return statement.next() ? static_cast<int>(statement.integer(0)) : 0;
}

QString NetworkAdmin::folderPath(const QString &network) const
{
    auto statement = m_db.prepare("SELECT folder_path FROM systems WHERE id = ?");
    statement.bind(systemId(network));
    // Turns the stored form written by ensureNetwork back into a local path; empty when no row is
    // found.
    return statement.next() ? StoredPath::resolved(statement.text(0)) : QString();
}

QString NetworkAdmin::drawingsFolder(const QString &network) const
{
    const QString root = LnsPaths::drawingsFolder(m_lonWorksFolder);
    // Empty when no drawings root is configured; ensureDrawingsFolder then does nothing.
    return root.isEmpty() ? QString() : LnsPaths::childPath(root, network);
}

QList<NetworkAdmin::ComponentAppRow> NetworkAdmin::componentApps(const QString &network) const
{
    const qint64 system = systemId(network);
    // Selects component apps of every owner kind that concerns this network: kind 0 always, kind 1
    // when owned by this system, kind 2 through its template's system, and kind 3 through the
    // LonMark object's template. Column 1 is the template name for kind 2 and the object's
    // template name for kind 3.
    return rowsOf<ComponentAppRow>(
        m_db,
        "SELECT c.owner_kind, COALESCE(t.name, lt.name, ''), COALESCE(lo.name, ''), c.name, "
        "c.program_identifier, c.command_id, c.object_class_id, c.description, c.version, "
        "c.manufacturer_id, c.default_action FROM component_apps c "
        "LEFT JOIN templates t ON c.owner_kind = 2 AND t.id = c.owner_id "
        "LEFT JOIN lonmark_objects lo ON c.owner_kind = 3 AND lo.id = c.owner_id "
        "LEFT JOIN templates lt ON lo.template_id = lt.id "
        "WHERE c.owner_kind = 0 OR (c.owner_kind = 1 AND c.owner_id = ?) OR (c.owner_kind = 2 AND "
        "t.system_id = ?) OR (c.owner_kind = 3 AND lt.system_id = ?) "
        "ORDER BY c.owner_kind, c.owner_id, c.id",
        {system, system, system}, [](const SqlStatement &row) {
            ComponentAppRow app;
            // The place reads "server", "system", "template:NAME" or "object:TEMPLATE/OBJECT"; a
            // kind matching no case leaves it as the row was constructed.
            switch (static_cast<ComponentOwner>(row.integer(0))) {
            case ComponentOwner::ObjectServer:
                app.place = QStringLiteral("server");
                break;
            case ComponentOwner::System:
                app.place = QStringLiteral("system");
                break;
            case ComponentOwner::DeviceTemplate:
                app.place = QStringLiteral("template:") + row.text(1);
                break;
            case ComponentOwner::LonMarkObject:
                app.place = QStringLiteral("object:") + row.text(1) + QLatin1Char('/') + row.text(2);
                break;
            }
            app.name = row.text(3);
            app.programIdentifier = row.text(4);
            app.commandId = static_cast<int>(row.integer(5));
            app.objectClassId = static_cast<int>(row.integer(6));
            app.description = row.text(7);
            app.version = row.text(8);
            app.manufacturerId = row.text(9);
            app.defaultAction = row.integer(10) != 0;
            return app;
        });
}

NetworkAdmin::DeviceRef NetworkAdmin::findDevice(const QString &path) const
{
    // "Lab2/Floor3/Hood7" gives three parts; "Lab2/Floor3" and "Lab2//Hood7" are refused, the
    // latter because of its empty part.
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() != 3 || parts.contains(QString()))
        throw LnsError(
            errors::InvalidName,
            QStringLiteral("'%1' is not a device path of the form NETWORK/SUBSYSTEM/DEVICE").arg(path));
    return findDevice(parts[0], parts[1], parts[2]);
}

NetworkAdmin::DeviceRef NetworkAdmin::findDevice(const QString &network, const QString &subsystem,
                                                 const QString &device) const
{
    DeviceRef ref;
    // networkId runs first, so an unknown network is reported by its NotFound before the system is
    // looked up.
    ref.networkId = networkId(network);
    ref.systemId = systemId(network);
    auto sub = m_db.prepare("SELECT id FROM subsystems WHERE system_id = ? AND name = ?");
    sub.bind(ref.systemId).bind(subsystem);
    if (!sub.next())
        throw LnsError(errors::NotFound,
                       QStringLiteral("Subsystem '%1' not found in network '%2'").arg(subsystem, network));
    ref.subsystemId = sub.integer(0);
    auto dev = m_db.prepare("SELECT id, program_id FROM devices WHERE subsystem_id = ? AND name = ?");
    dev.bind(ref.subsystemId).bind(device);
    if (!dev.next())
        throw LnsError(errors::NotFound,
                       QStringLiteral("Device '%1' not found in %2/%3").arg(device, network, subsystem));
    ref.deviceId = dev.integer(0);
    ref.programId = dev.text(1);
    return ref;
}

NetworkAdmin::Inputs NetworkAdmin::inputs(const DeviceRef &device) const
{
    Inputs result;
    auto in = m_db.prepare(
        "SELECT sash, motion, di1, di2, pressure_switch, vmax_pressed_at, fault_auto_zero, "
        "fault_mdt, fault_velocity_sensor, fault_reference_switch FROM sim_inputs WHERE device_id = ?");
    in.bind(device.deviceId);
    // A device without a sim_inputs row gets the Inputs as constructed.
    if (in.next()) {
        result.sash = in.integer(0) != 0;
        result.motion = in.integer(1) != 0;
        result.di1 = in.integer(2) != 0;
        result.di2 = in.integer(3) != 0;
        result.pressureSwitch = in.integer(4) != 0;
        result.vmaxPressedAt = in.integer(5);
        result.faultAutoZero = in.integer(6) != 0;
        result.faultMdt = in.integer(7) != 0;
        result.faultVelocitySensor = in.integer(8) != 0;
        result.faultReferenceSwitch = in.integer(9) != 0;
    }
    return result;
}

QStringList NetworkAdmin::inputNames()
{
    QStringList names;
    for (const InputColumn &input : inputColumns)
        names.append(QLatin1String(input.name));
    return names;
}

void NetworkAdmin::setInput(const DeviceRef &device, const QString &input, bool on)
{
    const InputColumn *found = nullptr;
    // Matching ignores case, so "VMax" finds "vmax"; unknown names throw with the list of valid
    // ones.
    for (const InputColumn &candidate : inputColumns) {
        if (input.compare(QLatin1String(candidate.name), Qt::CaseInsensitive) == 0)
            found = &candidate;
    }
    if (!found)
        throw LnsError(errors::NotFound, QStringLiteral("Unknown input '%1' (inputs: %2)")
                                             .arg(input, inputNames().join(QStringLiteral(", "))));
    // vmax stores the time it was switched on, in milliseconds since the epoch, or 0 when off;
    // every other input stores 1 or 0.
    const qint64 value =
        qstrcmp(found->name, "vmax") == 0 ? (on ? QDateTime::currentMSecsSinceEpoch() : 0) : (on ? 1 : 0);
    NetworkDatabase::Transaction transaction(m_db);
    // Ensures the row exists so the update below has one to change.
    m_db.prepare("INSERT INTO sim_inputs(device_id) VALUES(?) ON CONFLICT DO NOTHING")
        .bind(device.deviceId)
        .exec();
    // The column name is taken from the fixed table above, never from the caller's text.
    const QByteArray sql = QByteArrayLiteral("UPDATE sim_inputs SET ") + found->column +
                           QByteArrayLiteral(" = ?, row_version = row_version + 1 WHERE device_id = ?");
    m_db.prepare(sql.constData()).bind(value).bind(device.deviceId).exec();
    transaction.commit();
}

// Reads the XIF first, so an unreadable file fails before anything is copied or written. The copy
// lands in ObjectServer/Import as Zx01.xif with its XFB beside it. Then one transaction creates
// the LON1 and Internet interfaces, networks Lab2 and Lab3, subsystem Floor3, the KELM ZX01
// template from the copy, and three hoods of that template.
void NetworkAdmin::createDemoSite(const QString &xifPath)
{
    const QString source = LnsPaths::toLocal(xifPath);
    XifDocument doc;
    try {
        doc = XifReader::read(source);
    } catch (const XifError &e) {
        throw LnsError(errors::ImportFailed, e.message());
    }
    // The demo imports its own copy, so that the XFB written beside it never lands in a source tree.
    const QString importFolder = m_lonWorksFolder + QStringLiteral("/ObjectServer/Import");
    QDir().mkpath(importFolder);
    const QString copy = importFolder + QStringLiteral("/Zx01.xif");
    // When the source already is the copy, it is neither removed nor copied onto itself.
    if (QFileInfo(copy).absoluteFilePath() != QFileInfo(source).absoluteFilePath()) {
        QFile::remove(copy);
        if (!QFile::copy(source, copy))
            throw LnsError(errors::ImportFailed,
                           QStringLiteral("%1 cannot be copied to %2").arg(source, copy));
    }
    try {
        XfbFile::write(doc, XfbFile::pathFor(copy));
    } catch (const XifError &e) {
        throw LnsError(errors::ImportFailed, e.message());
    }

    NetworkDatabase::Transaction transaction(m_db);
    ensureNetworkInterface(QStringLiteral("LON1"));
    ensureNetworkInterface(QStringLiteral("Internet"));
    ensureNetwork(QStringLiteral("Lab2"));
    ensureNetwork(QStringLiteral("Lab3"));
    ensureSubsystem(QStringLiteral("Lab2"), QStringLiteral("Floor3"));
    // convert is false because the XFB beside the copy was just written.
    importTemplate(QStringLiteral("Lab2"), QStringLiteral("KELM ZX01"), copy, false);

    struct Hood
    {
        const char *name;
        int node;
        int state;
        bool commissioned;
    };
    // Two commissioned hoods online and offline at nodes 12 and 13, and one unconfigured hood with
    // node 0.
    const Hood hoods[] = {{"Hood7", 12, StateConfiguredOnline, true},
                          {"Hood8", 13, StateConfiguredOffline, true},
                          {"Hood9", 0, StateUnconfigured, false}};
    for (const Hood &hood : hoods) {
        DeviceSpec spec;
        spec.name = QLatin1String(hood.name);
        spec.programId = doc.programId;
        spec.templateName = QStringLiteral("KELM ZX01");
        // "05A1C3" followed by the node as six decimal digits, with 99 for node 0: Hood7 gives
        // "05A1C3000012", Hood9 "05A1C3000099".
        spec.neuronId = QStringLiteral("05A1C3%1").arg(hood.node ? hood.node : 99, 6, 10, QLatin1Char('0'));
        // mid(4) takes the hood's number: "Hood8" gives "8".
        spec.description = QStringLiteral("Fume hood %1, laboratory 2, floor 3").arg(spec.name.mid(4));
        spec.appImagePath = importFolder + QStringLiteral("/Zx01.APB");
        spec.selfDocumentation = doc.deviceSelfDoc;
        // Commissioned hoods sit on subnet 1; the unconfigured one keeps subnet 0 and node 0 and
        // does not answer tests.
        spec.subnetId = hood.commissioned ? 1 : 0;
        spec.nodeId = hood.node;
        spec.state = hood.state;
        spec.commissioned = hood.commissioned;
        spec.testAnswers = hood.commissioned;
        putDevice(QStringLiteral("Lab2"), QStringLiteral("Floor3"), spec);
    }
    transaction.commit();
}

} // namespace lns
