#include "EmbeddedDeviceTemplates.h"

#include "EmbeddedDeviceTemplate.h"
#include "ObjectServerErrors.h"
#include "platform/lns/admin/ComponentOwner.h"
#include "platform/lns/admin/InterfaceCache.h"

namespace lns {

namespace {
const char *const missingTemplate = "Device template '%1' not found";
}

EmbeddedDeviceTemplates::EmbeddedDeviceTemplates(ServerCorePtr core, qint64 systemId)
    : RowCollection(RowSet(std::move(core), Gate::system(systemId),
                           {.collection = "DeviceTemplates", .table = "templates", .scope = "system_id = ?"},
                           {systemId})),
      m_systemId(systemId)
{}

DeviceTemplatePtr EmbeddedDeviceTemplates::Add(const QString &name, int)
{
    m_rows.enter("DeviceTemplates.Add");
    if (name.trimmed().isEmpty())
        throw LnsError(errors::InvalidName, QStringLiteral("A device template needs a name"));
    NetworkDatabase &db = m_rows.core()->db();
    NetworkDatabase::Transaction transaction(db);
    if (m_rows.lookup("1", "name").bind(name).next())
        throw LnsError(errors::DuplicateName,
                       QStringLiteral("Device template '%1' already exists").arg(LnsError::nameInText(name)));
    const qint64 id = db.prepare("INSERT INTO templates(system_id, name) VALUES(?, ?) RETURNING id")
                          .bind(m_systemId)
                          .bind(name)
                          .insert();
    transaction.commit();
    return make(id);
}

void EmbeddedDeviceTemplates::Remove(const QString &name)
{
    m_rows.enter("DeviceTemplates.Remove");
    NetworkDatabase &db = m_rows.core()->db();
    NetworkDatabase::Transaction transaction(db);
    const qint64 id = m_rows.idNamed(name, missingTemplate);
    auto used = db.prepare("SELECT COUNT(*) FROM devices WHERE template_id = ?");
    used.bind(id);
    if (used.next() && used.integer(0) > 0)
        throw LnsError(errors::ObjectInUse, QStringLiteral("Device template '%1' is used by %2 device(s)")
                                                .arg(LnsError::nameInText(name))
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
    InterfaceCache::changed(db);
    transaction.commit();
}

DeviceTemplatePtr EmbeddedDeviceTemplates::FindByProgramId(const QString &programId) const
{
    m_rows.enter("DeviceTemplates.FindByProgramId");
    // Templates without an interface yet have no program ID and are never found.
    auto statement =
        m_rows.core()->db().prepare("SELECT id FROM templates WHERE system_id = ? AND program_id = "
                                    "? COLLATE NOCASE AND program_id <> '' ORDER BY id LIMIT 1");
    statement.bind(m_systemId).bind(programId);
    if (!statement.next())
        notFound(
            QStringLiteral("No device template with program ID %1").arg(LnsError::nameInText(programId)));
    return make(statement.integer(0));
}

DeviceTemplatePtr EmbeddedDeviceTemplates::Item(const QString &name) const
{
    return named("DeviceTemplates.Item", name, missingTemplate);
}

DeviceTemplatePtr EmbeddedDeviceTemplates::make(qint64 id) const
{
    return std::make_shared<EmbeddedDeviceTemplate>(m_rows.core(), m_systemId, id);
}

} // namespace lns
