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
    return column("ComponentApp.Name", "SELECT name FROM component_apps WHERE id = ?").text(0);
}

QString EmbeddedComponentApp::ProgramIdentifier() const
{
    return column("ComponentApp.ProgramIdentifier",
                  "SELECT program_identifier FROM component_apps WHERE id = ?")
        .text(0);
}

int EmbeddedComponentApp::objectClassId() const
{
    return static_cast<int>(
        column("ComponentApp.objectClassId", "SELECT object_class_id FROM component_apps WHERE id = ?")
            .integer(0));
}

int EmbeddedComponentApp::commandId() const
{
    return static_cast<int>(
        column("ComponentApp.commandId", "SELECT command_id FROM component_apps WHERE id = ?").integer(0));
}

void EmbeddedComponentApp::setCommandId(int id)
{
    update("ComponentApp.setCommandId", "UPDATE component_apps SET command_id = ? WHERE id = ?", id);
}

QString EmbeddedComponentApp::Description() const
{
    return column("ComponentApp.Description", "SELECT description FROM component_apps WHERE id = ?").text(0);
}

void EmbeddedComponentApp::setDescription(const QString &text)
{
    update("ComponentApp.setDescription", "UPDATE component_apps SET description = ? WHERE id = ?", text);
}

bool EmbeddedComponentApp::DefaultAction() const
{
    return column("ComponentApp.DefaultAction", "SELECT default_action FROM component_apps WHERE id = ?")
               .integer(0) != 0;
}

void EmbeddedComponentApp::setDefaultAction(bool on)
{
    update("ComponentApp.setDefaultAction", "UPDATE component_apps SET default_action = ? WHERE id = ?", on);
}

QString EmbeddedComponentApp::Version() const
{
    return column("ComponentApp.Version", "SELECT version FROM component_apps WHERE id = ?").text(0);
}

void EmbeddedComponentApp::setVersion(const QString &version)
{
    update("ComponentApp.setVersion", "UPDATE component_apps SET version = ? WHERE id = ?", version);
}

QString EmbeddedComponentApp::ManufacturerId() const
{
    return column("ComponentApp.ManufacturerId", "SELECT manufacturer_id FROM component_apps WHERE id = ?")
        .text(0);
}

void EmbeddedComponentApp::setManufacturerId(const QString &id)
{
    update("ComponentApp.setManufacturerId", "UPDATE component_apps SET manufacturer_id = ? WHERE id = ?",
           id);
}

SqlStatement EmbeddedComponentApp::column(const char *operation, const char *sql) const
{
    m_gate.enter(*m_core, operation);
    return objectRow(*m_core, sql, m_id, what);
}

template <typename T>
void EmbeddedComponentApp::update(const char *operation, const char *sql, const T &value)
{
    m_gate.enter(*m_core, operation);
    if (m_core->db().prepare(sql).bind(value).bind(m_id).exec() == 0)
        notFound(QStringLiteral("The %1 no longer exists").arg(QLatin1String(what)));
}

} // namespace lns
