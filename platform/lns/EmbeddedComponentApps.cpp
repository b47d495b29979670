#include "EmbeddedComponentApps.h"

#include "EmbeddedComponentApp.h"
#include "ObjectServerErrors.h"

namespace lns {

EmbeddedComponentApps::EmbeddedComponentApps(ServerCorePtr core, ComponentOwner owner, qint64 ownerId,
                                             qint64 systemId)
    : RowCollection(RowSet(std::move(core), Gate::systemOrServer(systemId),
                           {.collection = "ComponentApps",
                            .table = "component_apps",
                            .scope = "owner_kind = ? AND owner_id = ?"},
                           {int(owner), ownerId})),
      m_owner(owner), m_ownerId(ownerId), m_systemId(systemId)
{}

ComponentAppPtr EmbeddedComponentApps::Item(const QString &name) const
{
    return named("ComponentApps.Item", name, "Component application '%1' not found");
}

ComponentAppPtr EmbeddedComponentApps::ItemByKey(int key) const
{
    // The key is the 1-based position.
    m_rows.enter("ComponentApps.ItemByKey");
    return make(m_rows.idAt(key));
}

ComponentAppPtr EmbeddedComponentApps::Add(const QString &name, const QString &programIdentifier,
                                           int objectClassId)
{
    m_rows.enter("ComponentApps.Add");
    if (name.trimmed().isEmpty())
        throw LnsError(errors::InvalidName, QStringLiteral("A component application needs a name"));
    NetworkDatabase &db = m_rows.core()->db();
    NetworkDatabase::Transaction transaction(db);
    if (m_rows.lookup("1", "name").bind(name).next())
        throw LnsError(
            errors::DuplicateName,
            QStringLiteral("Component application '%1' already exists").arg(LnsError::nameInText(name)));
    const qint64 id =
        db.prepare(
              "INSERT INTO component_apps(owner_kind, owner_id, name, program_identifier, object_class_id) "
              "VALUES(?, ?, ?, ?, ?) RETURNING id")
            .bind(int(m_owner))
            .bind(m_ownerId)
            .bind(name)
            .bind(programIdentifier)
            .bind(objectClassId)
            .insert();
    transaction.commit();
    // A row made here is one this process has seen, at its first version; an earlier row with the same
    // id (the embedded file reuses the ids of removed rows) must not make its writes look stale.
    m_rows.core()->noteVersion({VersionedRow::ComponentApp, id}, 1);
    return make(id);
}

void EmbeddedComponentApps::Remove(int index)
{
    m_rows.enter("ComponentApps.Remove");
    const qint64 id = m_rows.idAt(index);
    m_rows.core()->db().prepare("DELETE FROM component_apps WHERE id = ?").bind(id).exec();
}

ComponentAppPtr EmbeddedComponentApps::make(qint64 id) const
{
    return std::make_shared<EmbeddedComponentApp>(m_rows.core(), id, m_systemId);
}

} // namespace lns
