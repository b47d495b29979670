#pragma once

#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/lns/admin/NetworkAdmin.h"
#include "tests/support/TempLnsRoot.h"

#include <memory>

class DeviceWindowState;
class NvCpTable;

// The demo site in a temporary LNS root, opened on "Lab2/Floor3/Hood7" through the object-server API,
// as the device session hands a device to the window.
class DemoDevice
{
public:
    DemoDevice();
    ~DemoDevice();

    lns::NetworkAdmin &admin() { return *m_admin; }
    lns::EmbeddedObjectServer &server() { return *m_server; }
    lns::AppDevicePtr device() const { return m_device; }
    lns::NetworkVariablesPtr nvs() const { return m_nvs; }

    // The window's session members for this device (configured online, monitoring as given).
    void handTo(DeviceWindowState &state, bool monitoringOn = false) const;
    // Reads every CP into its raw field and lastValue, as the initial read does.
    void readInitValues(NvCpTable &table) const;
    // The device's current value of the CP with this table index.
    QString cpValue(const NvCpTable &table, int index) const;

private:
    TempLnsRoot m_root;
    std::unique_ptr<lns::NetworkAdmin> m_admin;
    std::unique_ptr<lns::EmbeddedObjectServer> m_server;
    lns::NetworkPtr m_network;
    lns::SystemPtr m_system;
    lns::AppDevicePtr m_device;
    lns::NetworkVariablesPtr m_nvs;
};
