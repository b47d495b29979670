#include "EmbeddedSystem.h"

#include "EmbeddedComponentApps.h"
#include "EmbeddedOpenSettings.h"
#include "EmbeddedSubsystems.h"
#include "EmbeddedSupport.h"
#include "EmbeddedTemplateLibrary.h"
#include "platform/lns/database/StoredPath.h"

#include <QDir>

namespace lns {

EmbeddedSystem::EmbeddedSystem(ServerCorePtr core, qint64 id, qint64 networkId)
    : m_core(std::move(core)), m_id(id), m_networkId(networkId)
{}

void EmbeddedSystem::Open()
{
    m_core->enterNetwork("System.Open", m_networkId);
    const QString folder = row().text(3);
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    m_core->openSystems.insert(m_id);
}

void EmbeddedSystem::Close()
{
    m_core->enter("System.Close");
    m_core->openSystems.remove(m_id);
}

bool EmbeddedSystem::IsOpen() const
{
    return m_core->open && m_core->openSystems.contains(m_id);
}

QString EmbeddedSystem::Name() const
{
    m_core->enterNetwork("System.Name", m_networkId);
    return row().text(0);
}

QString EmbeddedSystem::Domain() const
{
    m_core->enterSystem("System.Domain", m_id);
    return row().text(1);
}

int EmbeddedSystem::NetworkMode() const
{
    m_core->enterSystem("System.NetworkMode", m_id);
    return static_cast<int>(row().integer(2));
}

void EmbeddedSystem::setBatchMode(bool on)
{
    m_core->enterSystem("System.setBatchMode", m_id);
    m_batchMode = on; // every change is committed at once; batch mode only groups them in LNS
}

void EmbeddedSystem::setIpSetting(int value)
{
    m_core->enterSystem("System.setIpSetting", m_id);
    m_ipSetting = value;
}

void EmbeddedSystem::setTimingSetting(int value)
{
    m_core->enterSystem("System.setTimingSetting", m_id);
    m_timingSetting = value;
}

SubsystemsPtr EmbeddedSystem::Subsystems() const
{
    m_core->enterSystem("System.Subsystems", m_id);
    return std::make_shared<EmbeddedSubsystems>(m_core, m_id);
}

OpenSettingsPtr EmbeddedSystem::OpenSettings() const
{
    m_core->enterNetwork("System.OpenSettings", m_networkId);
    return std::make_shared<EmbeddedOpenSettings>(m_core, m_id);
}

TemplateLibraryPtr EmbeddedSystem::TemplateLibrary() const
{
    m_core->enterSystem("System.TemplateLibrary", m_id);
    return std::make_shared<EmbeddedTemplateLibrary>(m_core, m_id);
}

ComponentAppsPtr EmbeddedSystem::componentApps() const
{
    m_core->enterSystem("System.componentApps", m_id);
    return std::make_shared<EmbeddedComponentApps>(m_core, ComponentOwner::System, m_id, m_id);
}

QString EmbeddedSystem::FolderPath() const
{
    m_core->enterSystem("System.FolderPath", m_id);
    return StoredPath::resolved(row().text(3));
}

SqlStatement EmbeddedSystem::row() const
{
    return objectRow(*m_core, "SELECT name, domain, network_mode, folder_path FROM systems WHERE id = ?",
                     m_id, "system");
}

} // namespace lns
