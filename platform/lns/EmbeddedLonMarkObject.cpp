#include "EmbeddedLonMarkObject.h"

#include "EmbeddedComponentApps.h"
#include "EmbeddedSupport.h"

namespace lns {

EmbeddedLonMarkObject::EmbeddedLonMarkObject(ServerCorePtr core, qint64 systemId, qint64 id)
    : m_core(std::move(core)), m_systemId(systemId), m_id(id)
{}

QString EmbeddedLonMarkObject::Name() const
{
    return row("LonMarkObject.Name").text(0);
}

int EmbeddedLonMarkObject::ProfileKey() const
{
    return static_cast<int>(row("LonMarkObject.ProfileKey").integer(1));
}

int EmbeddedLonMarkObject::Mode() const
{
    return static_cast<int>(row("LonMarkObject.Mode").integer(2));
}

void EmbeddedLonMarkObject::setMode(int scope)
{
    m_core->enterSystem("LonMarkObject.setMode", m_systemId);
    // Every device session sets the same mode again: a read costs far less than a write transaction.
    if (objectRow(*m_core, "SELECT name, profile_key, mode FROM lonmark_objects WHERE id = ?", m_id,
                  "LonMark object")
            .integer(2) == scope)
        return;
    m_core->db()
        .prepare("UPDATE lonmark_objects SET mode = ?, row_version = row_version + 1 WHERE id = ?")
        .bind(scope)
        .bind(m_id)
        .exec();
}

ComponentAppsPtr EmbeddedLonMarkObject::componentApps() const
{
    m_core->enterSystem("LonMarkObject.componentApps", m_systemId);
    return std::make_shared<EmbeddedComponentApps>(m_core, ComponentOwner::LonMarkObject, m_id, m_systemId);
}

SqlStatement EmbeddedLonMarkObject::row(const char *operation) const
{
    m_core->enterSystem(operation, m_systemId);
    return objectRow(*m_core, "SELECT name, profile_key, mode FROM lonmark_objects WHERE id = ?", m_id,
                     "LonMark object");
}

} // namespace lns
