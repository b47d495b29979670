#include "DemoDevice.h"

#include "model/NvCpTable.h"
#include "platform/catalog/ResourceInstaller.h"
#include "platform/core/LnsPaths.h"
#include "window/DeviceWindowState.h"

#include <QDir>
#include <QLineEdit>

DemoDevice::DemoDevice()
{
    const QString lonWorks = LnsPaths::defaultLonWorksFolder();
    QDir().mkpath(lonWorks);
    installResourceFiles(lonWorks);
    m_admin = std::make_unique<lns::NetworkAdmin>(lonWorks);
    m_admin->createDemoSite(TempLnsRoot::sourceDir() + QStringLiteral("/resources/Zx01.xif"));

    m_server = std::make_unique<lns::EmbeddedObjectServer>(lonWorks);
    m_server->Open();
    m_network = m_server->Networks()->Item(QStringLiteral("Lab2"));
    m_network->Open();
    m_system = m_network->Systems()->Item(1);
    m_system->Open();
    m_device = m_system->Subsystems()
                   ->ItemByName(QStringLiteral("Floor3"))
                   ->AppDevices()
                   ->ItemByName(QStringLiteral("Hood7"));
    m_nvs = m_device->Interface()->NetworkVariables();
}

DemoDevice::~DemoDevice()
{
    m_nvs.reset();
    m_device.reset();
    if (m_system)
        m_system->Close();
    m_system.reset();
    if (m_network)
        m_network->Close();
    m_network.reset();
    if (m_server)
        m_server->Close();
}

void DemoDevice::handTo(DeviceWindowState &state, bool monitoringOn) const
{
    state.TheDevice = m_device;
    state.DeviceNvs = m_nvs;
    state.ConfiguredOnline = m_device->State() == lns::StateConfiguredOnline;
    state.MonitoringOn = monitoringOn;
}

void DemoDevice::readInitValues(NvCpTable &table) const
{
    const lns::ConfigPropertiesPtr properties = m_device->Interface()->ConfigProperties();
    for (NvCpRecord &record : table) {
        if (record.kind != NvCpKind::Cp || !record.rawField)
            continue;
        record.rawField->setText(properties->ItemByKey(record.lnsKey)->Value());
        record.lastValue = record.rawField->text();
    }
}

QString DemoDevice::cpValue(const NvCpTable &table, int index) const
{
    return m_device->Interface()->ConfigProperties()->ItemByKey(table[index].lnsKey)->Value();
}
