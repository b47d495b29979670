#pragma once

#include "LnsObjectServer.h"
#include "ServerCore.h"

namespace lns {

// The system of a network: its subsystems, template library and settings.
class EmbeddedSystem : public System
{
public:
    EmbeddedSystem(ServerCorePtr core, qint64 id, qint64 networkId);

    void Open() override;
    void Close() override;
    bool IsOpen() const override;
    QString Name() const override;
    QString Domain() const override;
    int NetworkMode() const override;
    void setBatchMode(bool on) override;
    void setIpSetting(int value) override;
    void setTimingSetting(int value) override;
    SubsystemsPtr Subsystems() const override;
    OpenSettingsPtr OpenSettings() const override;
    TemplateLibraryPtr TemplateLibrary() const override;
    ComponentAppsPtr componentApps() const override;
    QString FolderPath() const override;

private:
    // Columns: name, domain, network_mode, folder_path.
    SqlStatement row() const;

    ServerCorePtr m_core;
    qint64 m_id;
    qint64 m_networkId;
    bool m_batchMode = false;
    int m_ipSetting = 0;
    int m_timingSetting = 0;
};

} // namespace lns
