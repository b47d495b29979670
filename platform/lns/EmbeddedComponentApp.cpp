#include "EmbeddedComponentApp.h"

namespace lns {

namespace {
const char *const what = "component application";
}

EmbeddedComponentApp::EmbeddedComponentApp(ServerCorePtr core, qint64 id, qint64 systemId)
    : m_core(std::move(core)), m_id(id), m_gate(Gate::systemOrServer(systemId))
{}

QString EmbeddedComponentApp::Name() const
{
    return column("ComponentApp.Name", "SELECT name, row_version FROM component_apps WHERE id = ?").text(0);
}

QString EmbeddedComponentApp::ProgramIdentifier() const
{
    return column("ComponentApp.ProgramIdentifier",
                  "SELECT program_identifier, row_version FROM component_apps WHERE id = ?")
        .text(0);
}

int EmbeddedComponentApp::objectClassId() const
{
    return static_cast<int>(column("ComponentApp.objectClassId",
                                   "SELECT object_class_id, row_version FROM component_apps WHERE id = ?")
                                .integer(0));
}

int EmbeddedComponentApp::commandId() const
{
    return static_cast<int>(
        column("ComponentApp.commandId", "SELECT command_id, row_version FROM component_apps WHERE id = ?")
            .integer(0));
}

void EmbeddedComponentApp::setCommandId(int id)
{
    update("ComponentApp.setCommandId",
           "UPDATE component_apps SET command_id = ?1, row_version = row_version + 1 "
           "WHERE id = ?2 AND row_version = COALESCE(?3, row_version) RETURNING row_version",
           id, "SELECT command_id FROM component_apps WHERE id = ?");
}

QString EmbeddedComponentApp::Description() const
{
    return column("ComponentApp.Description",
                  "SELECT description, row_version FROM component_apps WHERE id = ?")
        .text(0);
}

void EmbeddedComponentApp::setDescription(const QString &text)
{
    update("ComponentApp.setDescription",
           "UPDATE component_apps SET description = ?1, row_version = row_version + 1 "
           "WHERE id = ?2 AND row_version = COALESCE(?3, row_version) RETURNING row_version",
           text, "SELECT description FROM component_apps WHERE id = ?");
}

bool EmbeddedComponentApp::DefaultAction() const
{
    return column("ComponentApp.DefaultAction",
                  "SELECT default_action, row_version FROM component_apps WHERE id = ?")
               .integer(0) != 0;
}

void EmbeddedComponentApp::setDefaultAction(bool on)
{
    update("ComponentApp.setDefaultAction",
           "UPDATE component_apps SET default_action = ?1, row_version = row_version + 1 "
           "WHERE id = ?2 AND row_version = COALESCE(?3, row_version) RETURNING row_version",
           on, "SELECT default_action FROM component_apps WHERE id = ?");
}

QString EmbeddedComponentApp::Version() const
{
    return column("ComponentApp.Version", "SELECT version, row_version FROM component_apps WHERE id = ?")
        .text(0);
}

void EmbeddedComponentApp::setVersion(const QString &version)
{
    update("ComponentApp.setVersion",
           "UPDATE component_apps SET version = ?1, row_version = row_version + 1 "
           "WHERE id = ?2 AND row_version = COALESCE(?3, row_version) RETURNING row_version",
           version, "SELECT version FROM component_apps WHERE id = ?");
}

QString EmbeddedComponentApp::ManufacturerId() const
{
    return column("ComponentApp.ManufacturerId",
                  "SELECT manufacturer_id, row_version FROM component_apps WHERE id = ?")
        .text(0);
}

void EmbeddedComponentApp::setManufacturerId(const QString &id)
{
    update("ComponentApp.setManufacturerId",
           "UPDATE component_apps SET manufacturer_id = ?1, row_version = row_version + 1 "
           "WHERE id = ?2 AND row_version = COALESCE(?3, row_version) RETURNING row_version",
           id, "SELECT manufacturer_id FROM component_apps WHERE id = ?");
}

SqlStatement EmbeddedComponentApp::column(const char *operation, const char *sql) const
{
    m_gate.enter(*m_core, operation);
    SqlStatement row = objectRow(*m_core, sql, m_id, what);
    m_core->noteVersion({VersionedRow::ComponentApp, m_id}, row.integer(1));
    return row;
}

template <typename T>
void EmbeddedComponentApp::update(const char *operation, const char *sql, const T &value, const char *current)
{
    m_gate.enter(*m_core, operation);
    const VersionedRow row{VersionedRow::ComponentApp, m_id};
    const std::optional<qint64> seen = m_core->seenVersion(row);
    SqlStatement statement = m_core->db().prepare(sql);
    statement.bind(value).bind(m_id);
    if (seen)
        statement.bind(*seen);
    else
        statement.bindNull();
    const std::optional<qint64> written = returnedValue(statement);
    if (!written) {
        // Gone, or changed by another user since this process read it.
        const QString now = objectRow(*m_core, current, m_id, what).text(0);
        const QString name =
            objectRow(*m_core, "SELECT name FROM component_apps WHERE id = ?", m_id, what).text(0);
        changedByAnotherUser(QStringLiteral("Component application '%1'").arg(name), now);
    }
    m_core->noteVersion(row, *written);
}

} // namespace lns
