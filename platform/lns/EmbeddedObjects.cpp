#include "EmbeddedObjects.h"

#include "ObjectServerErrors.h"
#include "SimulationEngine.h"
#include "TemplateImporter.h"
#include "platform/catalog/ValueCodec.h"

#include <QDir>

namespace lns {

namespace {

enum ValueKind : int { NvValue = 0, CpValue = 1 };

[[noreturn]] void notFound(const QString &what)
{
    throw LnsError(errors::NotFound, what);
}

[[noreturn]] void outOfRange(const QString &collection, int index, int count)
{
    throw LnsError(errors::IndexOutOfRange,
                   QStringLiteral("%1: index %2 is outside 1..%3").arg(collection).arg(index).arg(count));
}

int countOf(NetworkDatabase &db, const char *sql, qint64 owner)
{
    auto statement = db.prepare(sql);
    statement.bind(owner);
    return statement.next() ? static_cast<int>(statement.integer(0)) : 0;
}

// The id of the row at a 1-based position, ordered by id; sql selects ids of one owner.
qint64 idAt(NetworkDatabase &db, const char *sql, qint64 owner, int index, const QString &collection,
            const char *countSql)
{
    if (index >= 1) {
        auto statement = db.prepare(sql);
        statement.bind(owner).bind(index - 1);
        if (statement.next())
            return statement.integer(0);
    }
    outOfRange(collection, index, countOf(db, countSql, owner));
}

// ---------------------------------------------------------------- network interfaces

class EmbeddedNetworkInterface : public NetworkInterface
{
public:
    EmbeddedNetworkInterface(ServerCorePtr core, qint64 id) : m_core(std::move(core)), m_id(id) {}
    QString Name() const override
    {
        auto statement = m_core->db().prepare("SELECT name FROM network_interfaces WHERE id = ?");
        statement.bind(m_id);
        if (!statement.next())
            notFound(QStringLiteral("The network interface no longer exists"));
        return statement.text(0);
    }
    qint64 id() const { return m_id; }

private:
    ServerCorePtr m_core;
    qint64 m_id;
};

class EmbeddedNetworkInterfaces : public NetworkInterfaces
{
public:
    explicit EmbeddedNetworkInterfaces(ServerCorePtr core) : m_core(std::move(core)) {}
    int Count() const override
    {
        m_core->enter("NetworkInterfaces.Count");
        auto statement = m_core->db().prepare("SELECT COUNT(*) FROM network_interfaces");
        return statement.next() ? static_cast<int>(statement.integer(0)) : 0;
    }
    NetworkInterfacePtr Item(int index) const override
    {
        m_core->enter("NetworkInterfaces.Item");
        auto statement =
            m_core->db().prepare("SELECT id FROM network_interfaces ORDER BY id LIMIT 1 OFFSET ?");
        statement.bind(index - 1);
        if (index < 1 || !statement.next())
            outOfRange(QStringLiteral("NetworkInterfaces"), index, Count());
        return std::make_shared<EmbeddedNetworkInterface>(m_core, statement.integer(0));
    }
    NetworkInterfacePtr Item(const QString &name) const override
    {
        m_core->enter("NetworkInterfaces.Item");
        auto statement = m_core->db().prepare("SELECT id FROM network_interfaces WHERE name = ?");
        statement.bind(name);
        if (!statement.next())
            notFound(QStringLiteral("Network interface '%1' not found").arg(name));
        return std::make_shared<EmbeddedNetworkInterface>(m_core, statement.integer(0));
    }

private:
    ServerCorePtr m_core;
};

// ---------------------------------------------------------------- component applications

class EmbeddedComponentApp : public ComponentApp
{
public:
    EmbeddedComponentApp(ServerCorePtr core, qint64 id, qint64 systemId)
        : m_core(std::move(core)), m_id(id), m_systemId(systemId)
    {}
    QString Name() const override
    {
        return textColumn("ComponentApp.Name", "SELECT name FROM component_apps WHERE id = ?");
    }
    QString ProgramIdentifier() const override
    {
        return textColumn("ComponentApp.ProgramIdentifier",
                          "SELECT program_identifier FROM component_apps WHERE id = ?");
    }
    int objectClassId() const override
    {
        return intColumn("ComponentApp.objectClassId",
                         "SELECT object_class_id FROM component_apps WHERE id = ?");
    }
    int commandId() const override
    {
        return intColumn("ComponentApp.commandId", "SELECT command_id FROM component_apps WHERE id = ?");
    }
    void setCommandId(int id) override
    {
        update("ComponentApp.setCommandId", "UPDATE component_apps SET command_id = ? WHERE id = ?", id);
    }
    QString Description() const override
    {
        return textColumn("ComponentApp.Description", "SELECT description FROM component_apps WHERE id = ?");
    }
    void setDescription(const QString &text) override
    {
        update("ComponentApp.setDescription", "UPDATE component_apps SET description = ? WHERE id = ?", text);
    }
    bool DefaultAction() const override
    {
        return intColumn("ComponentApp.DefaultAction",
                         "SELECT default_action FROM component_apps WHERE id = ?") != 0;
    }
    void setDefaultAction(bool on) override
    {
        update("ComponentApp.setDefaultAction", "UPDATE component_apps SET default_action = ? WHERE id = ?",
               on);
    }
    QString Version() const override
    {
        return textColumn("ComponentApp.Version", "SELECT version FROM component_apps WHERE id = ?");
    }
    void setVersion(const QString &version) override
    {
        update("ComponentApp.setVersion", "UPDATE component_apps SET version = ? WHERE id = ?", version);
    }
    QString ManufacturerId() const override
    {
        return textColumn("ComponentApp.ManufacturerId",
                          "SELECT manufacturer_id FROM component_apps WHERE id = ?");
    }
    void setManufacturerId(const QString &id) override
    {
        update("ComponentApp.setManufacturerId", "UPDATE component_apps SET manufacturer_id = ? WHERE id = ?",
               id);
    }

private:
    void gate(const char *operation) const
    {
        if (m_systemId)
            m_core->enterSystem(operation, m_systemId);
        else
            m_core->enter(operation);
    }
    QString textColumn(const char *operation, const char *sql) const
    {
        gate(operation);
        auto statement = m_core->db().prepare(sql);
        statement.bind(m_id);
        if (!statement.next())
            notFound(QStringLiteral("The component application no longer exists"));
        return statement.text(0);
    }
    int intColumn(const char *operation, const char *sql) const
    {
        gate(operation);
        auto statement = m_core->db().prepare(sql);
        statement.bind(m_id);
        if (!statement.next())
            notFound(QStringLiteral("The component application no longer exists"));
        return static_cast<int>(statement.integer(0));
    }
    template <typename T> void update(const char *operation, const char *sql, const T &value)
    {
        gate(operation);
        auto statement = m_core->db().prepare(sql);
        statement.bind(value).bind(m_id).exec();
        if (sqlite3_changes(m_core->db().handle()) == 0)
            notFound(QStringLiteral("The component application no longer exists"));
    }

    ServerCorePtr m_core;
    qint64 m_id;
    qint64 m_systemId;
};

class EmbeddedComponentApps : public ComponentApps
{
public:
    EmbeddedComponentApps(ServerCorePtr core, ComponentOwner owner, qint64 ownerId, qint64 systemId)
        : m_core(std::move(core)), m_owner(owner), m_ownerId(ownerId), m_systemId(systemId)
    {}
    int Count() const override
    {
        gate("ComponentApps.Count");
        return count();
    }
    ComponentAppPtr Item(int index) const override
    {
        gate("ComponentApps.Item");
        return std::make_shared<EmbeddedComponentApp>(m_core, idAtIndex(index), m_systemId);
    }
    ComponentAppPtr Item(const QString &name) const override
    {
        gate("ComponentApps.Item");
        auto statement = m_core->db().prepare("SELECT id FROM component_apps WHERE owner_kind = ? AND "
                                              "owner_id = ? AND name = ? ORDER BY id LIMIT 1");
        statement.bind(int(m_owner)).bind(m_ownerId).bind(name);
        if (!statement.next())
            notFound(QStringLiteral("Component application '%1' not found").arg(name));
        return std::make_shared<EmbeddedComponentApp>(m_core, statement.integer(0), m_systemId);
    }
    ComponentAppPtr ItemByKey(int key) const override
    {
        gate("ComponentApps.ItemByKey");
        return std::make_shared<EmbeddedComponentApp>(m_core, idAtIndex(key), m_systemId);
    }
    ComponentAppPtr Add(const QString &name, const QString &programIdentifier, int objectClassId) override
    {
        gate("ComponentApps.Add");
        if (name.trimmed().isEmpty())
            throw LnsError(errors::InvalidName, QStringLiteral("A component application needs a name"));
        NetworkDatabase &db = m_core->db();
        NetworkDatabase::Transaction transaction(db);
        auto exists =
            db.prepare("SELECT 1 FROM component_apps WHERE owner_kind = ? AND owner_id = ? AND name = ?");
        exists.bind(int(m_owner)).bind(m_ownerId).bind(name);
        if (exists.next())
            throw LnsError(errors::DuplicateName,
                           QStringLiteral("Component application '%1' already exists").arg(name));
        db.prepare(
              "INSERT INTO component_apps(owner_kind, owner_id, name, program_identifier, object_class_id) "
              "VALUES(?, ?, ?, ?, ?)")
            .bind(int(m_owner))
            .bind(m_ownerId)
            .bind(name)
            .bind(programIdentifier)
            .bind(objectClassId)
            .exec();
        const qint64 id = sqlite3_last_insert_rowid(db.handle());
        transaction.commit();
        return std::make_shared<EmbeddedComponentApp>(m_core, id, m_systemId);
    }
    void Remove(int index) override
    {
        gate("ComponentApps.Remove");
        const qint64 id = idAtIndex(index);
        m_core->db().prepare("DELETE FROM component_apps WHERE id = ?").bind(id).exec();
    }

private:
    void gate(const char *operation) const
    {
        if (m_systemId)
            m_core->enterSystem(operation, m_systemId);
        else
            m_core->enter(operation);
    }
    int count() const
    {
        auto statement =
            m_core->db().prepare("SELECT COUNT(*) FROM component_apps WHERE owner_kind = ? AND owner_id = ?");
        statement.bind(int(m_owner)).bind(m_ownerId);
        return statement.next() ? static_cast<int>(statement.integer(0)) : 0;
    }
    qint64 idAtIndex(int index) const
    {
        if (index >= 1) {
            auto statement =
                m_core->db().prepare("SELECT id FROM component_apps WHERE owner_kind = ? AND owner_id = ? "
                                     "ORDER BY id LIMIT 1 OFFSET ?");
            statement.bind(int(m_owner)).bind(m_ownerId).bind(index - 1);
            if (statement.next())
                return statement.integer(0);
        }
        outOfRange(QStringLiteral("ComponentApps"), index, count());
    }

    ServerCorePtr m_core;
    ComponentOwner m_owner;
    qint64 m_ownerId;
    qint64 m_systemId;
};

// ---------------------------------------------------------------- data points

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

QString withName(const QString &name, const LnsError &e)
{
    return QStringLiteral("%1: %2").arg(name, e.description());
}

class EmbeddedNetworkVariable : public NetworkVariable
{
public:
    struct Meta
    {
        int index = 0;
        QString name;
        QString type;
        bool output = false;
        int size = 0;
    };

    EmbeddedNetworkVariable(InterfaceContext context, Meta meta)
        : m_context(std::move(context)), m_meta(std::move(meta))
    {}
    QString Name() const override
    {
        m_context.core->enterSystem("NetworkVariable.Name", m_context.systemId);
        return m_meta.name;
    }
    QString Value() const override
    {
        m_context.core->enterSystem("NetworkVariable.Value", m_context.systemId);
        const ValueCodec &codec = m_context.core->codec(m_context.programId);
        return codec.format(m_meta.type, currentRaw(codec));
    }
    void setValue(const QString &value) override
    {
        ServerCore &core = *m_context.core;
        core.enterSystem("NetworkVariable.setValue", m_context.systemId);
        if (m_meta.output)
            throw LnsError(
                errors::ReadOnly,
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
        core.db()
            .prepare("INSERT INTO datapoint_values(device_id, kind, key, raw) VALUES(?, ?, ?, ?) "
                     "ON CONFLICT(device_id, kind, key) DO UPDATE SET raw = excluded.raw")
            .bind(m_context.deviceId)
            .bind(int(NvValue))
            .bind(m_meta.index)
            .bind(raw)
            .exec();
        if (core.sim)
            core.sim->invalidate(m_context.deviceId);
    }
    int MonitorTag() const override
    {
        m_context.core->enterSystem("NetworkVariable.MonitorTag", m_context.systemId);
        const auto it = m_context.core->monitors.constFind(key());
        return it == m_context.core->monitors.cend() ? 0 : it->tag;
    }
    void setMonitorTag(int tag) override
    {
        m_context.core->enterSystem("NetworkVariable.setMonitorTag", m_context.systemId);
        MonitorPoint &point = monitorPoint();
        point.tag = tag;
        point.delivered = false; // a new tag gets the current value on the next tick
        monitorsChanged();
    }
    void setMonitorSwitch(bool on) override
    {
        m_context.core->enterSystem("NetworkVariable.setMonitorSwitch", m_context.systemId);
        MonitorPoint &point = monitorPoint();
        if (on && !point.switchOn)
            point.delivered = false;
        point.switchOn = on;
        monitorsChanged();
    }
    void setEditHold(bool hold) override
    {
        m_context.core->enterSystem("NetworkVariable.setEditHold", m_context.systemId);
        monitorPoint().editHold = hold;
    }

private:
    QPair<qint64, int> key() const { return {m_context.deviceId, m_meta.index}; }
    MonitorPoint &monitorPoint()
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
        return point;
    }
    void monitorsChanged()
    {
        if (m_context.core->sim)
            m_context.core->sim->monitorsChanged();
    }
    QByteArray currentRaw(const ValueCodec &codec) const
    {
        ServerCore &core = *m_context.core;
        if (m_context.deviceId) {
            if (m_meta.output && core.sim && SimulationEngine::isSimulated(m_context.programId)) {
                if (auto raw = core.sim->outputRaw(m_context.deviceId, m_meta.index))
                    return *raw;
            }
            auto statement = core.db().prepare(
                "SELECT raw FROM datapoint_values WHERE device_id = ? AND kind = ? AND key = ?");
            statement.bind(m_context.deviceId).bind(int(NvValue)).bind(m_meta.index);
            if (statement.next())
                return statement.blob(0);
        }
        const QByteArray fallback = codec.defaultValue(m_meta.type);
        return fallback.size() == m_meta.size ? fallback : QByteArray(m_meta.size, '\0');
    }

    InterfaceContext m_context;
    Meta m_meta;
};

class EmbeddedNetworkVariables : public NetworkVariables
{
public:
    explicit EmbeddedNetworkVariables(InterfaceContext context) : m_context(std::move(context)) {}
    int Count() const override
    {
        m_context.core->enterSystem("NetworkVariables.Count", m_context.systemId);
        return countOf(m_context.core->db(), "SELECT COUNT(*) FROM template_nvs WHERE template_id = ?",
                       m_context.templateId);
    }
    NetworkVariablePtr ItemByName(const QString &name) const override
    {
        m_context.core->enterSystem("NetworkVariables.ItemByName", m_context.systemId);
        auto statement = m_context.core->db().prepare("SELECT nv_index, name, type_name, direction, size "
                                                      "FROM template_nvs WHERE template_id = ? AND name = ?");
        statement.bind(m_context.templateId).bind(name);
        if (!statement.next())
            notFound(QStringLiteral("Network variable '%1' not found").arg(name));
        return make(statement);
    }
    NetworkVariablePtr ItemByKey(int key) const override
    {
        m_context.core->enterSystem("NetworkVariables.ItemByKey", m_context.systemId);
        auto statement =
            m_context.core->db().prepare("SELECT nv_index, name, type_name, direction, size "
                                         "FROM template_nvs WHERE template_id = ? AND nv_index = ?");
        statement.bind(m_context.templateId).bind(key);
        if (!statement.next())
            notFound(QStringLiteral("Network variable with index %1 not found").arg(key));
        return make(statement);
    }

private:
    NetworkVariablePtr make(const SqlStatement &row) const
    {
        EmbeddedNetworkVariable::Meta meta;
        meta.index = static_cast<int>(row.integer(0));
        meta.name = row.text(1);
        meta.type = row.text(2);
        meta.output = row.integer(3) != 0;
        meta.size = static_cast<int>(row.integer(4));
        return std::make_shared<EmbeddedNetworkVariable>(m_context, meta);
    }

    InterfaceContext m_context;
};

class EmbeddedConfigProperty : public ConfigProperty
{
public:
    EmbeddedConfigProperty(InterfaceContext context, qint64 key, QString name, QString type, int size)
        : m_context(std::move(context)), m_key(key), m_name(std::move(name)), m_type(std::move(type)),
          m_size(size)
    {}
    QString Name() const override
    {
        m_context.core->enterSystem("ConfigProperty.Name", m_context.systemId);
        return m_name;
    }
    QString Value() const override
    {
        ServerCore &core = *m_context.core;
        core.enterSystem("ConfigProperty.Value", m_context.systemId);
        QByteArray raw;
        bool found = false;
        if (m_context.deviceId) {
            auto statement = core.db().prepare(
                "SELECT raw FROM datapoint_values WHERE device_id = ? AND kind = ? AND key = ?");
            statement.bind(m_context.deviceId).bind(int(CpValue)).bind(m_key);
            if (statement.next()) {
                raw = statement.blob(0);
                found = true;
            }
        }
        if (!found) {
            auto statement = core.db().prepare(
                "SELECT default_raw FROM template_cps WHERE template_id = ? AND cp_key = ?");
            statement.bind(m_context.templateId).bind(m_key);
            if (!statement.next())
                notFound(QStringLiteral("Configuration property '%1' no longer exists").arg(m_name));
            raw = statement.blob(0);
        }
        return core.codec(m_context.programId).format(m_type, raw);
    }
    void setValue(const QString &value) override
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

private:
    InterfaceContext m_context;
    qint64 m_key;
    QString m_name;
    QString m_type;
    int m_size;
};

class EmbeddedConfigProperties : public ConfigProperties
{
public:
    explicit EmbeddedConfigProperties(InterfaceContext context) : m_context(std::move(context)) {}
    int Count() const override
    {
        m_context.core->enterSystem("ConfigProperties.Count", m_context.systemId);
        return countOf(m_context.core->db(), "SELECT COUNT(*) FROM template_cps WHERE template_id = ?",
                       m_context.templateId);
    }
    ConfigPropertyPtr ItemByKey(int key) const override
    {
        m_context.core->enterSystem("ConfigProperties.ItemByKey", m_context.systemId);
        auto statement = m_context.core->db().prepare(
            "SELECT name, type_name, size FROM template_cps WHERE template_id = ? AND cp_key = ?");
        statement.bind(m_context.templateId).bind(static_cast<qint64>(static_cast<quint32>(key)));
        if (!statement.next())
            notFound(QStringLiteral("Configuration property with key 0x%1 not found")
                         .arg(static_cast<quint32>(key), 8, 16, QLatin1Char('0')));
        return std::make_shared<EmbeddedConfigProperty>(m_context, static_cast<quint32>(key),
                                                        statement.text(0), statement.text(1),
                                                        static_cast<int>(statement.integer(2)));
    }

private:
    InterfaceContext m_context;
};

// ---------------------------------------------------------------- LonMark objects

class EmbeddedLonMarkObject : public LonMarkObject
{
public:
    EmbeddedLonMarkObject(ServerCorePtr core, qint64 systemId, qint64 id)
        : m_core(std::move(core)), m_systemId(systemId), m_id(id)
    {}
    QString Name() const override { return row("LonMarkObject.Name").text(0); }
    int ProfileKey() const override { return static_cast<int>(row("LonMarkObject.ProfileKey").integer(1)); }
    int Mode() const override { return static_cast<int>(row("LonMarkObject.Mode").integer(2)); }
    void setMode(int scope) override
    {
        m_core->enterSystem("LonMarkObject.setMode", m_systemId);
        m_core->db()
            .prepare("UPDATE lonmark_objects SET mode = ? WHERE id = ?")
            .bind(scope)
            .bind(m_id)
            .exec();
    }
    ComponentAppsPtr componentApps() const override
    {
        m_core->enterSystem("LonMarkObject.componentApps", m_systemId);
        return makeComponentApps(m_core, ComponentOwner::LonMarkObject, m_id, m_systemId);
    }

private:
    struct Row
    {
        QString name;
        qint64 profileKey;
        qint64 mode;
        QString text(int) const { return name; }
        qint64 integer(int column) const { return column == 1 ? profileKey : mode; }
    };
    Row row(const char *operation) const
    {
        m_core->enterSystem(operation, m_systemId);
        auto statement =
            m_core->db().prepare("SELECT name, profile_key, mode FROM lonmark_objects WHERE id = ?");
        statement.bind(m_id);
        if (!statement.next())
            notFound(QStringLiteral("The LonMark object no longer exists"));
        return {statement.text(0), statement.integer(1), statement.integer(2)};
    }

    ServerCorePtr m_core;
    qint64 m_systemId;
    qint64 m_id;
};

class EmbeddedLonMarkObjects : public LonMarkObjects
{
public:
    explicit EmbeddedLonMarkObjects(InterfaceContext context) : m_context(std::move(context)) {}
    int Count() const override
    {
        m_context.core->enterSystem("LonMarkObjects.Count", m_context.systemId);
        return countOf(m_context.core->db(), "SELECT COUNT(*) FROM lonmark_objects WHERE template_id = ?",
                       m_context.templateId);
    }
    LonMarkObjectPtr Item(int index) const override
    {
        m_context.core->enterSystem("LonMarkObjects.Item", m_context.systemId);
        const qint64 id =
            idAt(m_context.core->db(),
                 "SELECT id FROM lonmark_objects WHERE template_id = ? ORDER BY block_index LIMIT 1 OFFSET ?",
                 m_context.templateId, index, QStringLiteral("LonMarkObjects"),
                 "SELECT COUNT(*) FROM lonmark_objects WHERE template_id = ?");
        return std::make_shared<EmbeddedLonMarkObject>(m_context.core, m_context.systemId, id);
    }
    LonMarkObjectPtr Item(const QString &name) const override
    {
        m_context.core->enterSystem("LonMarkObjects.Item", m_context.systemId);
        auto statement =
            m_context.core->db().prepare("SELECT id FROM lonmark_objects WHERE template_id = ? AND name = ?");
        statement.bind(m_context.templateId).bind(name);
        if (!statement.next())
            notFound(QStringLiteral("LonMark object '%1' not found").arg(name));
        return std::make_shared<EmbeddedLonMarkObject>(m_context.core, m_context.systemId,
                                                       statement.integer(0));
    }
    LonMarkObjectPtr ItemByKey(int key) const override
    {
        m_context.core->enterSystem("LonMarkObjects.ItemByKey", m_context.systemId);
        auto statement = m_context.core->db().prepare(
            "SELECT id FROM lonmark_objects WHERE template_id = ? AND block_index = ?");
        statement.bind(m_context.templateId).bind(key);
        if (!statement.next())
            notFound(QStringLiteral("LonMark object with key %1 not found").arg(key));
        return std::make_shared<EmbeddedLonMarkObject>(m_context.core, m_context.systemId,
                                                       statement.integer(0));
    }

private:
    InterfaceContext m_context;
};

class EmbeddedInterface : public Interface
{
public:
    explicit EmbeddedInterface(InterfaceContext context) : m_context(std::move(context)) {}
    NetworkVariablesPtr NetworkVariables() const override
    {
        m_context.core->enterSystem("Interface.NetworkVariables", m_context.systemId);
        return std::make_shared<EmbeddedNetworkVariables>(m_context);
    }
    ConfigPropertiesPtr ConfigProperties() const override
    {
        m_context.core->enterSystem("Interface.ConfigProperties", m_context.systemId);
        return std::make_shared<EmbeddedConfigProperties>(m_context);
    }
    LonMarkObjectsPtr LonMarkObjects() const override
    {
        m_context.core->enterSystem("Interface.LonMarkObjects", m_context.systemId);
        return std::make_shared<EmbeddedLonMarkObjects>(m_context);
    }

private:
    InterfaceContext m_context;
};

// ---------------------------------------------------------------- devices and templates

class EmbeddedAppDevices;
class EmbeddedDeviceTemplate;

class EmbeddedChannel : public Channel
{
public:
    explicit EmbeddedChannel(QString name) : m_name(std::move(name)) {}
    QString Name() const override { return m_name; }

private:
    QString m_name;
};

DeviceTemplatePtr makeTemplate(const ServerCorePtr &core, qint64 systemId, qint64 templateId);

class EmbeddedAppDevice : public AppDevice
{
public:
    EmbeddedAppDevice(ServerCorePtr core, qint64 systemId, qint64 id)
        : m_core(std::move(core)), m_systemId(systemId), m_id(id)
    {}
    QString Name() const override { return text("AppDevice.Name", "name"); }
    QString ProgramId() const override { return text("AppDevice.ProgramId", "program_id"); }
    QString NeuronId() const override { return text("AppDevice.NeuronId", "neuron_id"); }
    QString AppImagePath() const override { return text("AppDevice.AppImagePath", "app_image_path"); }
    QString Description() const override { return text("AppDevice.Description", "description"); }
    QString SelfDocumentation() const override
    {
        return text("AppDevice.SelfDocumentation", "self_documentation");
    }
    int SubnetId() const override { return number("AppDevice.SubnetId", "subnet_id"); }
    int NodeId() const override { return number("AppDevice.NodeId", "node_id"); }
    int State() const override { return number("AppDevice.State", "state"); }
    ChannelPtr Channel() const override
    {
        return std::make_shared<EmbeddedChannel>(text("AppDevice.Channel", "channel"));
    }
    DeviceTemplatePtr DeviceTemplate() const override
    {
        const qint64 templateId = number("AppDevice.DeviceTemplate", "template_id");
        if (!templateId)
            notFound(QStringLiteral("Device '%1' has no device template").arg(plainName()));
        return makeTemplate(m_core, m_systemId, templateId);
    }
    bool CommissionStatus() const override
    {
        return number("AppDevice.CommissionStatus", "commission_status") != 0;
    }
    int Test() override
    {
        // 0 when the device answered; 1 (no answer) otherwise.
        return number("AppDevice.Test", "test_answers") != 0 ? 0 : 1;
    }
    InterfacePtr Interface() const override
    {
        m_core->enterSystem("AppDevice.Interface", m_systemId);
        auto statement = m_core->db().prepare("SELECT template_id, program_id FROM devices WHERE id = ?");
        statement.bind(m_id);
        if (!statement.next())
            notFound(QStringLiteral("The device no longer exists"));
        InterfaceContext context{m_core, m_systemId, statement.integer(0), m_id, statement.text(1)};
        return std::make_shared<EmbeddedInterface>(context);
    }

private:
    SqlStatement row(const char *operation, const QString &column) const
    {
        m_core->enterSystem(operation, m_systemId);
        // The column name comes from this class only, never from outside.
        const QByteArray sql = QByteArrayLiteral("SELECT ") + column.toLatin1() +
                               QByteArrayLiteral(" FROM devices WHERE id = ?");
        SqlStatement statement(m_core->db().handle(), sql.constData());
        statement.bind(m_id);
        if (!statement.next())
            notFound(QStringLiteral("The device no longer exists"));
        return statement;
    }
    QString text(const char *operation, const char *column) const
    {
        return row(operation, QLatin1String(column)).text(0);
    }
    int number(const char *operation, const char *column) const
    {
        return static_cast<int>(row(operation, QLatin1String(column)).integer(0));
    }
    QString plainName() const
    {
        auto statement = m_core->db().prepare("SELECT name FROM devices WHERE id = ?");
        statement.bind(m_id);
        return statement.next() ? statement.text(0) : QString();
    }

    ServerCorePtr m_core;
    qint64 m_systemId;
    qint64 m_id;
};

class EmbeddedAppDevices : public AppDevices
{
public:
    enum class Filter { Subsystem, Template };
    EmbeddedAppDevices(ServerCorePtr core, qint64 systemId, Filter filter, qint64 ownerId)
        : m_core(std::move(core)), m_systemId(systemId), m_filter(filter), m_ownerId(ownerId)
    {}
    int Count() const override
    {
        m_core->enterSystem("AppDevices.Count", m_systemId);
        return countOf(m_core->db(),
                       m_filter == Filter::Subsystem ? "SELECT COUNT(*) FROM devices WHERE subsystem_id = ?"
                                                     : "SELECT COUNT(*) FROM devices WHERE template_id = ?",
                       m_ownerId);
    }
    AppDevicePtr Item(int index) const override
    {
        m_core->enterSystem("AppDevices.Item", m_systemId);
        const bool bySubsystem = m_filter == Filter::Subsystem;
        const qint64 id =
            idAt(m_core->db(),
                 bySubsystem ? "SELECT id FROM devices WHERE subsystem_id = ? ORDER BY id LIMIT 1 OFFSET ?"
                             : "SELECT id FROM devices WHERE template_id = ? ORDER BY id LIMIT 1 OFFSET ?",
                 m_ownerId, index, QStringLiteral("AppDevices"),
                 bySubsystem ? "SELECT COUNT(*) FROM devices WHERE subsystem_id = ?"
                             : "SELECT COUNT(*) FROM devices WHERE template_id = ?");
        return std::make_shared<EmbeddedAppDevice>(m_core, m_systemId, id);
    }
    AppDevicePtr ItemByName(const QString &name) const override
    {
        m_core->enterSystem("AppDevices.ItemByName", m_systemId);
        auto statement = m_core->db().prepare(
            m_filter == Filter::Subsystem ? "SELECT id FROM devices WHERE subsystem_id = ? AND name = ?"
                                          : "SELECT id FROM devices WHERE template_id = ? AND name = ?");
        statement.bind(m_ownerId).bind(name);
        if (!statement.next())
            notFound(QStringLiteral("Device '%1' not found").arg(name));
        return std::make_shared<EmbeddedAppDevice>(m_core, m_systemId, statement.integer(0));
    }

private:
    ServerCorePtr m_core;
    qint64 m_systemId;
    Filter m_filter;
    qint64 m_ownerId;
};

class EmbeddedDeviceTemplate : public DeviceTemplate
{
public:
    EmbeddedDeviceTemplate(ServerCorePtr core, qint64 systemId, qint64 id)
        : m_core(std::move(core)), m_systemId(systemId), m_id(id)
    {}
    QString Name() const override { return row("DeviceTemplate.Name").text(0); }
    QString ProgramId() const override { return row("DeviceTemplate.ProgramId").text(1); }
    InterfacePtr Interface() const override
    {
        const QString programId = row("DeviceTemplate.Interface").text(1);
        InterfaceContext context{m_core, m_systemId, m_id, 0, programId};
        return std::make_shared<EmbeddedInterface>(context);
    }
    ComponentAppsPtr componentApps() const override
    {
        row("DeviceTemplate.componentApps");
        return makeComponentApps(m_core, ComponentOwner::DeviceTemplate, m_id, m_systemId);
    }
    AppDevicesPtr AppDevices() const override
    {
        row("DeviceTemplate.AppDevices");
        return std::make_shared<EmbeddedAppDevices>(m_core, m_systemId, EmbeddedAppDevices::Filter::Template,
                                                    m_id);
    }
    void Import(const QString &xifPath) override
    {
        row("DeviceTemplate.Import");
        const XifDocument doc = TemplateImporter::readCompiled(xifPath);
        TemplateImporter::importInto(m_core->db(), m_id, doc, xifPath);
    }

private:
    SqlStatement row(const char *operation) const
    {
        m_core->enterSystem(operation, m_systemId);
        SqlStatement statement(m_core->db().handle(), "SELECT name, program_id FROM templates WHERE id = ?");
        statement.bind(m_id);
        if (!statement.next())
            notFound(QStringLiteral("The device template no longer exists"));
        return statement;
    }

    ServerCorePtr m_core;
    qint64 m_systemId;
    qint64 m_id;
};

DeviceTemplatePtr makeTemplate(const ServerCorePtr &core, qint64 systemId, qint64 templateId)
{
    return std::make_shared<EmbeddedDeviceTemplate>(core, systemId, templateId);
}

class EmbeddedDeviceTemplates : public DeviceTemplates
{
public:
    EmbeddedDeviceTemplates(ServerCorePtr core, qint64 systemId)
        : m_core(std::move(core)), m_systemId(systemId)
    {}
    int Count() const override
    {
        m_core->enterSystem("DeviceTemplates.Count", m_systemId);
        return countOf(m_core->db(), "SELECT COUNT(*) FROM templates WHERE system_id = ?", m_systemId);
    }
    DeviceTemplatePtr Add(const QString &name, int) override
    {
        m_core->enterSystem("DeviceTemplates.Add", m_systemId);
        if (name.trimmed().isEmpty())
            throw LnsError(errors::InvalidName, QStringLiteral("A device template needs a name"));
        NetworkDatabase &db = m_core->db();
        NetworkDatabase::Transaction transaction(db);
        auto exists = db.prepare("SELECT 1 FROM templates WHERE system_id = ? AND name = ?");
        exists.bind(m_systemId).bind(name);
        if (exists.next())
            throw LnsError(errors::DuplicateName,
                           QStringLiteral("Device template '%1' already exists").arg(name));
        db.prepare("INSERT INTO templates(system_id, name) VALUES(?, ?)").bind(m_systemId).bind(name).exec();
        const qint64 id = sqlite3_last_insert_rowid(db.handle());
        transaction.commit();
        return makeTemplate(m_core, m_systemId, id);
    }
    void Remove(const QString &name) override
    {
        m_core->enterSystem("DeviceTemplates.Remove", m_systemId);
        NetworkDatabase &db = m_core->db();
        NetworkDatabase::Transaction transaction(db);
        const qint64 id = findByName(name);
        auto used = db.prepare("SELECT COUNT(*) FROM devices WHERE template_id = ?");
        used.bind(id);
        if (used.next() && used.integer(0) > 0)
            throw LnsError(errors::ObjectInUse, QStringLiteral("Device template '%1' is used by %2 device(s)")
                                                    .arg(name)
                                                    .arg(used.integer(0)));
        db.prepare("DELETE FROM component_apps WHERE owner_kind = ? AND owner_id IN "
                   "(SELECT id FROM lonmark_objects WHERE template_id = ?)")
            .bind(int(ComponentOwner::LonMarkObject))
            .bind(id)
            .exec();
        db.prepare("DELETE FROM component_apps WHERE owner_kind = ? AND owner_id = ?")
            .bind(int(ComponentOwner::DeviceTemplate))
            .bind(id)
            .exec();
        db.prepare("DELETE FROM templates WHERE id = ?").bind(id).exec();
        transaction.commit();
    }
    DeviceTemplatePtr FindByProgramId(const QString &programId) const override
    {
        m_core->enterSystem("DeviceTemplates.FindByProgramId", m_systemId);
        auto statement = m_core->db().prepare("SELECT id FROM templates WHERE system_id = ? AND program_id = "
                                              "? COLLATE NOCASE AND program_id <> '' "
                                              "ORDER BY id LIMIT 1");
        statement.bind(m_systemId).bind(programId);
        if (!statement.next())
            notFound(QStringLiteral("No device template with program ID %1").arg(programId));
        return makeTemplate(m_core, m_systemId, statement.integer(0));
    }
    DeviceTemplatePtr Item(const QString &name) const override
    {
        m_core->enterSystem("DeviceTemplates.Item", m_systemId);
        return makeTemplate(m_core, m_systemId, findByName(name));
    }
    DeviceTemplatePtr Item(int index) const override
    {
        m_core->enterSystem("DeviceTemplates.Item", m_systemId);
        const qint64 id =
            idAt(m_core->db(), "SELECT id FROM templates WHERE system_id = ? ORDER BY id LIMIT 1 OFFSET ?",
                 m_systemId, index, QStringLiteral("DeviceTemplates"),
                 "SELECT COUNT(*) FROM templates WHERE system_id = ?");
        return makeTemplate(m_core, m_systemId, id);
    }

private:
    qint64 findByName(const QString &name) const
    {
        auto statement = m_core->db().prepare("SELECT id FROM templates WHERE system_id = ? AND name = ?");
        statement.bind(m_systemId).bind(name);
        if (!statement.next())
            notFound(QStringLiteral("Device template '%1' not found").arg(name));
        return statement.integer(0);
    }

    ServerCorePtr m_core;
    qint64 m_systemId;
};

class EmbeddedTemplateLibrary : public TemplateLibrary
{
public:
    EmbeddedTemplateLibrary(ServerCorePtr core, qint64 systemId)
        : m_core(std::move(core)), m_systemId(systemId)
    {}
    std::shared_ptr<DeviceTemplates> deviceTemplates() const override
    {
        m_core->enterSystem("TemplateLibrary.deviceTemplates", m_systemId);
        return std::make_shared<EmbeddedDeviceTemplates>(m_core, m_systemId);
    }

private:
    ServerCorePtr m_core;
    qint64 m_systemId;
};

// ---------------------------------------------------------------- subsystems, systems, networks

class EmbeddedSubsystem : public Subsystem
{
public:
    EmbeddedSubsystem(ServerCorePtr core, qint64 systemId, qint64 id)
        : m_core(std::move(core)), m_systemId(systemId), m_id(id)
    {}
    QString Name() const override
    {
        m_core->enterSystem("Subsystem.Name", m_systemId);
        auto statement = m_core->db().prepare("SELECT name FROM subsystems WHERE id = ?");
        statement.bind(m_id);
        if (!statement.next())
            notFound(QStringLiteral("The subsystem no longer exists"));
        return statement.text(0);
    }
    AppDevicesPtr AppDevices() const override
    {
        m_core->enterSystem("Subsystem.AppDevices", m_systemId);
        return std::make_shared<EmbeddedAppDevices>(m_core, m_systemId, EmbeddedAppDevices::Filter::Subsystem,
                                                    m_id);
    }

private:
    ServerCorePtr m_core;
    qint64 m_systemId;
    qint64 m_id;
};

class EmbeddedSubsystems : public Subsystems
{
public:
    EmbeddedSubsystems(ServerCorePtr core, qint64 systemId) : m_core(std::move(core)), m_systemId(systemId) {}
    int Count() const override
    {
        m_core->enterSystem("Subsystems.Count", m_systemId);
        return countOf(m_core->db(), "SELECT COUNT(*) FROM subsystems WHERE system_id = ?", m_systemId);
    }
    SubsystemPtr Item(int index) const override
    {
        m_core->enterSystem("Subsystems.Item", m_systemId);
        const qint64 id =
            idAt(m_core->db(), "SELECT id FROM subsystems WHERE system_id = ? ORDER BY id LIMIT 1 OFFSET ?",
                 m_systemId, index, QStringLiteral("Subsystems"),
                 "SELECT COUNT(*) FROM subsystems WHERE system_id = ?");
        return std::make_shared<EmbeddedSubsystem>(m_core, m_systemId, id);
    }
    SubsystemPtr ItemByName(const QString &name) const override
    {
        m_core->enterSystem("Subsystems.ItemByName", m_systemId);
        auto statement = m_core->db().prepare("SELECT id FROM subsystems WHERE system_id = ? AND name = ?");
        statement.bind(m_systemId).bind(name);
        if (!statement.next())
            notFound(QStringLiteral("Subsystem '%1' not found").arg(name));
        return std::make_shared<EmbeddedSubsystem>(m_core, m_systemId, statement.integer(0));
    }

private:
    ServerCorePtr m_core;
    qint64 m_systemId;
};

class EmbeddedOpenSettings : public OpenSettings
{
public:
    EmbeddedOpenSettings(ServerCorePtr core, qint64 systemId) : m_core(std::move(core)), m_systemId(systemId)
    {}
    NetworkInterfacePtr NetworkInterface() const override
    {
        m_core->enterNetwork("OpenSettings.NetworkInterface", networkOf());
        const qint64 id = m_core->openSettingsInterface.value(m_systemId);
        return id ? makeNetworkInterface(m_core, id) : nullptr;
    }
    void setNetworkInterface(const NetworkInterfacePtr &networkInterface) override
    {
        m_core->enterNetwork("OpenSettings.setNetworkInterface", networkOf());
        m_core->openSettingsInterface.insert(m_systemId, networkInterfaceId(networkInterface));
    }

private:
    qint64 networkOf() const
    {
        auto statement = m_core->db().prepare("SELECT network_id FROM systems WHERE id = ?");
        statement.bind(m_systemId);
        return statement.next() ? statement.integer(0) : 0;
    }

    ServerCorePtr m_core;
    qint64 m_systemId;
};

class EmbeddedSystem : public System
{
public:
    EmbeddedSystem(ServerCorePtr core, qint64 id, qint64 networkId)
        : m_core(std::move(core)), m_id(id), m_networkId(networkId)
    {}
    void Open() override
    {
        m_core->enterNetwork("System.Open", m_networkId);
        const QString folder = row().text(3);
        if (!folder.isEmpty())
            QDir().mkpath(folder);
        m_core->openSystems.insert(m_id);
    }
    void Close() override
    {
        m_core->enter("System.Close");
        m_core->openSystems.remove(m_id);
    }
    bool IsOpen() const override { return m_core->open && m_core->openSystems.contains(m_id); }
    QString Name() const override
    {
        m_core->enterNetwork("System.Name", m_networkId);
        return row().text(0);
    }
    QString Domain() const override
    {
        m_core->enterSystem("System.Domain", m_id);
        return row().text(1);
    }
    int NetworkMode() const override
    {
        m_core->enterSystem("System.NetworkMode", m_id);
        return static_cast<int>(row().integer(2));
    }
    void setBatchMode(bool on) override
    {
        m_core->enterSystem("System.setBatchMode", m_id);
        m_batchMode = on; // every change is committed at once; batch mode only groups them in LNS
    }
    void setIpSetting(int value) override
    {
        m_core->enterSystem("System.setIpSetting", m_id);
        m_ipSetting = value;
    }
    void setTimingSetting(int value) override
    {
        m_core->enterSystem("System.setTimingSetting", m_id);
        m_timingSetting = value;
    }
    SubsystemsPtr Subsystems() const override
    {
        m_core->enterSystem("System.Subsystems", m_id);
        return std::make_shared<EmbeddedSubsystems>(m_core, m_id);
    }
    OpenSettingsPtr OpenSettings() const override
    {
        m_core->enterNetwork("System.OpenSettings", m_networkId);
        return std::make_shared<EmbeddedOpenSettings>(m_core, m_id);
    }
    TemplateLibraryPtr TemplateLibrary() const override
    {
        m_core->enterSystem("System.TemplateLibrary", m_id);
        return std::make_shared<EmbeddedTemplateLibrary>(m_core, m_id);
    }
    ComponentAppsPtr componentApps() const override
    {
        m_core->enterSystem("System.componentApps", m_id);
        return makeComponentApps(m_core, ComponentOwner::System, m_id, m_id);
    }
    QString FolderPath() const override
    {
        m_core->enterSystem("System.FolderPath", m_id);
        return row().text(3);
    }

private:
    struct Row
    {
        QString name, domain, folder;
        qint64 mode;
        QString text(int column) const { return column == 0 ? name : column == 1 ? domain : folder; }
        qint64 integer(int) const { return mode; }
    };
    Row row() const
    {
        auto statement =
            m_core->db().prepare("SELECT name, domain, network_mode, folder_path FROM systems WHERE id = ?");
        statement.bind(m_id);
        if (!statement.next())
            notFound(QStringLiteral("The system no longer exists"));
        return {statement.text(0), statement.text(1), statement.text(3), statement.integer(2)};
    }

    ServerCorePtr m_core;
    qint64 m_id;
    qint64 m_networkId;
    bool m_batchMode = false;
    int m_ipSetting = 0;
    int m_timingSetting = 0;
};

class EmbeddedSystems : public Systems
{
public:
    EmbeddedSystems(ServerCorePtr core, qint64 networkId) : m_core(std::move(core)), m_networkId(networkId) {}
    int Count() const override
    {
        m_core->enterNetwork("Systems.Count", m_networkId);
        return countOf(m_core->db(), "SELECT COUNT(*) FROM systems WHERE network_id = ?", m_networkId);
    }
    SystemPtr Item(int index) const override
    {
        m_core->enterNetwork("Systems.Item", m_networkId);
        const qint64 id =
            idAt(m_core->db(), "SELECT id FROM systems WHERE network_id = ? ORDER BY id LIMIT 1 OFFSET ?",
                 m_networkId, index, QStringLiteral("Systems"),
                 "SELECT COUNT(*) FROM systems WHERE network_id = ?");
        return std::make_shared<EmbeddedSystem>(m_core, id, m_networkId);
    }

private:
    ServerCorePtr m_core;
    qint64 m_networkId;
};

class EmbeddedNetwork : public Network
{
public:
    EmbeddedNetwork(ServerCorePtr core, qint64 id) : m_core(std::move(core)), m_id(id) {}
    void Open() override
    {
        m_core->enter("Network.Open");
        Name(); // fails when the network was removed meanwhile
        m_core->openNetworks.insert(m_id);
    }
    void Close() override
    {
        m_core->enter("Network.Close");
        m_core->openNetworks.remove(m_id);
        // Closing a network closes its system.
        auto statement = m_core->db().prepare("SELECT id FROM systems WHERE network_id = ?");
        statement.bind(m_id);
        while (statement.next())
            m_core->openSystems.remove(statement.integer(0));
    }
    bool IsOpen() const override { return m_core->open && m_core->openNetworks.contains(m_id); }
    QString Name() const override
    {
        m_core->enter("Network.Name");
        auto statement = m_core->db().prepare("SELECT name FROM networks WHERE id = ?");
        statement.bind(m_id);
        if (!statement.next())
            notFound(QStringLiteral("The network no longer exists"));
        return statement.text(0);
    }
    SystemsPtr Systems() const override
    {
        m_core->enterNetwork("Network.Systems", m_id);
        return std::make_shared<EmbeddedSystems>(m_core, m_id);
    }

private:
    ServerCorePtr m_core;
    qint64 m_id;
};

class EmbeddedNetworks : public Networks
{
public:
    explicit EmbeddedNetworks(ServerCorePtr core) : m_core(std::move(core)) {}
    int Count() const override
    {
        m_core->enter("Networks.Count");
        auto statement = m_core->db().prepare("SELECT COUNT(*) FROM networks");
        return statement.next() ? static_cast<int>(statement.integer(0)) : 0;
    }
    NetworkPtr Item(int index) const override
    {
        m_core->enter("Networks.Item");
        auto statement = m_core->db().prepare("SELECT id FROM networks ORDER BY id LIMIT 1 OFFSET ?");
        statement.bind(index - 1);
        if (index < 1 || !statement.next())
            outOfRange(QStringLiteral("Networks"), index, Count());
        return std::make_shared<EmbeddedNetwork>(m_core, statement.integer(0));
    }
    NetworkPtr Item(const QString &name) const override
    {
        m_core->enter("Networks.Item");
        auto statement = m_core->db().prepare("SELECT id FROM networks WHERE name = ?");
        statement.bind(name);
        if (!statement.next())
            notFound(QStringLiteral("Network '%1' not found").arg(name));
        return std::make_shared<EmbeddedNetwork>(m_core, statement.integer(0));
    }

private:
    ServerCorePtr m_core;
};

} // namespace

NetworkInterfacesPtr makeNetworkInterfaces(const ServerCorePtr &core)
{
    return std::make_shared<EmbeddedNetworkInterfaces>(core);
}

NetworkInterfacePtr makeNetworkInterface(const ServerCorePtr &core, qint64 id)
{
    return std::make_shared<EmbeddedNetworkInterface>(core, id);
}

NetworksPtr makeNetworks(const ServerCorePtr &core)
{
    return std::make_shared<EmbeddedNetworks>(core);
}

ComponentAppsPtr makeComponentApps(const ServerCorePtr &core, ComponentOwner owner, qint64 ownerId,
                                   qint64 systemId)
{
    return std::make_shared<EmbeddedComponentApps>(core, owner, ownerId, systemId);
}

qint64 networkInterfaceId(const NetworkInterfacePtr &networkInterface)
{
    const auto *embedded = dynamic_cast<const EmbeddedNetworkInterface *>(networkInterface.get());
    return embedded ? embedded->id() : 0;
}

} // namespace lns
