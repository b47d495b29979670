#pragma once

// The plug-in's view of the LNS object server: the objects and operations it uses, and the three
// events. Every operation may throw LnsError (number, description, source); callers decide how to
// handle it. Objects are shared handles: dropping the last handle releases the object.
// Collections are 1-based where they are indexed, like the LNS collections they stand for.

#include "platform/core/LnsError.h"

#include <QObject>
#include <QString>
#include <memory>

namespace lns {

class NetworkVariable;
class ConfigProperty;
class LonMarkObject;
class ComponentApp;
class ComponentApps;
class Interface;
class DeviceTemplate;
class DeviceTemplates;
class AppDevice;
class Subsystem;
class System;
class Network;
class NetworkInterface;

using NetworkVariablePtr = std::shared_ptr<NetworkVariable>;
using ConfigPropertyPtr = std::shared_ptr<ConfigProperty>;
using LonMarkObjectPtr = std::shared_ptr<LonMarkObject>;
using ComponentAppPtr = std::shared_ptr<ComponentApp>;
using ComponentAppsPtr = std::shared_ptr<ComponentApps>;
using InterfacePtr = std::shared_ptr<Interface>;
using DeviceTemplatePtr = std::shared_ptr<DeviceTemplate>;
using DeviceTemplatesPtr = std::shared_ptr<DeviceTemplates>;
using AppDevicePtr = std::shared_ptr<AppDevice>;
using SubsystemPtr = std::shared_ptr<Subsystem>;
using SystemPtr = std::shared_ptr<System>;
using NetworkPtr = std::shared_ptr<Network>;
using NetworkInterfacePtr = std::shared_ptr<NetworkInterface>;

// Access flag bits of the object server.
enum AccessFlag : int { AccessInternet = 0x10, AccessOtherRemote = 0x20 };

// Device states as LNS reports them (State of an application device).
enum DeviceState : int {
    StateUnconfigured = 2,
    StateApplicationless = 3,
    StateConfiguredOnline = 4,
    StateConfiguredOffline = 6,
    StateSoftOffline = 12,
    StateConfiguredBypass = 140
};

class NetworkVariable
{
public:
    virtual ~NetworkVariable() = default;
    virtual QString Name() const = 0;
    virtual QString Value() const = 0; // formatted by the variable's type
    virtual void
    setValue(const QString &value) = 0; // parsed and range-checked; rejected writes change nothing
    virtual int MonitorTag() const = 0; // 0 = not monitored
    virtual void setMonitorTag(int tag) = 0;
    virtual void setMonitorSwitch(bool on) = 0;
    virtual void setEditHold(bool hold) = 0;
};

class ConfigProperty
{
public:
    virtual ~ConfigProperty() = default;
    virtual QString Name() const = 0;
    virtual QString Value() const = 0;
    virtual void setValue(const QString &value) = 0;
};

class NetworkVariables
{
public:
    virtual ~NetworkVariables() = default;
    virtual int Count() const = 0;
    virtual NetworkVariablePtr ItemByName(const QString &name) const = 0;
    virtual NetworkVariablePtr ItemByKey(int key) const = 0; // the device's network variable index
};
using NetworkVariablesPtr = std::shared_ptr<NetworkVariables>;

class ConfigProperties
{
public:
    virtual ~ConfigProperties() = default;
    virtual int Count() const = 0;
    virtual ConfigPropertyPtr ItemByKey(int key) const = 0; // 0x10000000 + position
};
using ConfigPropertiesPtr = std::shared_ptr<ConfigProperties>;

class ComponentApp
{
public:
    virtual ~ComponentApp() = default;
    virtual QString Name() const = 0;
    virtual QString ProgramIdentifier() const = 0;
    virtual int objectClassId() const = 0;
    virtual int commandId() const = 0;
    virtual void setCommandId(int id) = 0;
    virtual QString Description() const = 0;
    virtual void setDescription(const QString &text) = 0;
    virtual bool DefaultAction() const = 0;
    virtual void setDefaultAction(bool on) = 0;
    virtual QString Version() const = 0;
    virtual void setVersion(const QString &version) = 0;
    virtual QString ManufacturerId() const = 0;
    virtual void setManufacturerId(const QString &id) = 0;
};

class ComponentApps
{
public:
    virtual ~ComponentApps() = default;
    virtual int Count() const = 0;
    virtual ComponentAppPtr Item(int index) const = 0;           // 1..Count
    virtual ComponentAppPtr Item(const QString &name) const = 0; // fails when absent
    virtual ComponentAppPtr ItemByKey(int key) const = 0;        // the key is the 1-based index
    virtual ComponentAppPtr Add(const QString &name, const QString &programIdentifier, int objectClassId) = 0;
    virtual void Remove(int index) = 0;
};

class LonMarkObject
{
public:
    virtual ~LonMarkObject() = default;
    virtual QString Name() const = 0;
    virtual int ProfileKey() const = 0;
    virtual int Mode() const = 0;
    virtual void setMode(int scope) = 0;
    virtual ComponentAppsPtr componentApps() const = 0;
};

class LonMarkObjects
{
public:
    virtual ~LonMarkObjects() = default;
    virtual int Count() const = 0;
    virtual LonMarkObjectPtr Item(int index) const = 0;           // 1..Count
    virtual LonMarkObjectPtr Item(const QString &name) const = 0; // fails when absent
    virtual LonMarkObjectPtr ItemByKey(int key) const = 0;        // the functional block index of the XIF
};
using LonMarkObjectsPtr = std::shared_ptr<LonMarkObjects>;

class Interface
{
public:
    virtual ~Interface() = default;
    virtual NetworkVariablesPtr NetworkVariables() const = 0;
    virtual ConfigPropertiesPtr ConfigProperties() const = 0;
    virtual LonMarkObjectsPtr LonMarkObjects() const = 0;
};

class AppDevices
{
public:
    virtual ~AppDevices() = default;
    virtual int Count() const = 0;
    virtual AppDevicePtr Item(int index) const = 0;
    virtual AppDevicePtr ItemByName(const QString &name) const = 0; // fails when absent
};
using AppDevicesPtr = std::shared_ptr<AppDevices>;

class DeviceTemplate
{
public:
    virtual ~DeviceTemplate() = default;
    virtual QString Name() const = 0;
    virtual QString ProgramId() const = 0;
    virtual InterfacePtr Interface() const = 0;
    virtual ComponentAppsPtr componentApps() const = 0;
    virtual AppDevicesPtr AppDevices() const = 0;
    // Builds the template's interface from a XIF; its compiled form (XFB) must lie beside it.
    virtual void Import(const QString &xifPath) = 0;
};

class DeviceTemplates
{
public:
    virtual ~DeviceTemplates() = default;
    virtual int Count() const = 0;
    virtual DeviceTemplatePtr Add(const QString &name, int flags) = 0;
    virtual void Remove(const QString &name) = 0;
    virtual DeviceTemplatePtr FindByProgramId(const QString &programId) const = 0; // fails when absent
    virtual DeviceTemplatePtr Item(const QString &name) const = 0;                 // fails when absent
    virtual DeviceTemplatePtr Item(int index) const = 0;
};

class Channel
{
public:
    virtual ~Channel() = default;
    virtual QString Name() const = 0; // the default value
};
using ChannelPtr = std::shared_ptr<Channel>;

class AppDevice
{
public:
    virtual ~AppDevice() = default;
    virtual QString Name() const = 0;
    virtual QString ProgramId() const = 0;
    virtual QString NeuronId() const = 0;
    virtual QString AppImagePath() const = 0;
    virtual QString Description() const = 0;
    virtual QString SelfDocumentation() const = 0;
    virtual int SubnetId() const = 0;
    virtual int NodeId() const = 0;
    virtual int State() const = 0;
    virtual ChannelPtr Channel() const = 0;
    virtual DeviceTemplatePtr DeviceTemplate() const = 0;
    virtual bool CommissionStatus() const = 0;
    virtual int Test() = 0; // 0 when the device answered
    virtual InterfacePtr Interface() const = 0;
};

class Subsystem
{
public:
    virtual ~Subsystem() = default;
    virtual QString Name() const = 0;
    virtual AppDevicesPtr AppDevices() const = 0;
};

class Subsystems
{
public:
    virtual ~Subsystems() = default;
    virtual int Count() const = 0;
    virtual SubsystemPtr Item(int index) const = 0;
    virtual SubsystemPtr ItemByName(const QString &name) const = 0; // fails when absent
};
using SubsystemsPtr = std::shared_ptr<Subsystems>;

class NetworkInterface
{
public:
    virtual ~NetworkInterface() = default;
    virtual QString Name() const = 0;
};

class NetworkInterfaces
{
public:
    virtual ~NetworkInterfaces() = default;
    virtual int Count() const = 0;
    virtual NetworkInterfacePtr Item(int index) const = 0;
    virtual NetworkInterfacePtr Item(const QString &name) const = 0; // fails when absent
};
using NetworkInterfacesPtr = std::shared_ptr<NetworkInterfaces>;

class OpenSettings
{
public:
    virtual ~OpenSettings() = default;
    virtual NetworkInterfacePtr NetworkInterface() const = 0; // null: engineered mode
    virtual void setNetworkInterface(const NetworkInterfacePtr &networkInterface) = 0;
};
using OpenSettingsPtr = std::shared_ptr<OpenSettings>;

class TemplateLibrary
{
public:
    virtual ~TemplateLibrary() = default;
    virtual std::shared_ptr<DeviceTemplates> deviceTemplates() const = 0;
};
using TemplateLibraryPtr = std::shared_ptr<TemplateLibrary>;

class System
{
public:
    virtual ~System() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual QString Name() const = 0;
    virtual QString Domain() const = 0;
    virtual int NetworkMode() const = 0; // 1 = off-net
    virtual void setBatchMode(bool on) = 0;
    virtual void setIpSetting(int value) = 0;
    virtual void setTimingSetting(int value) = 0;
    virtual SubsystemsPtr Subsystems() const = 0;
    virtual OpenSettingsPtr OpenSettings() const = 0;
    virtual TemplateLibraryPtr TemplateLibrary() const = 0;
    virtual ComponentAppsPtr componentApps() const = 0;
    virtual QString FolderPath() const = 0;
};

class Systems
{
public:
    virtual ~Systems() = default;
    virtual int Count() const = 0;
    virtual SystemPtr Item(int index) const = 0;
};
using SystemsPtr = std::shared_ptr<Systems>;

class Network
{
public:
    virtual ~Network() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual QString Name() const = 0;
    virtual SystemsPtr Systems() const = 0;
};

class Networks
{
public:
    virtual ~Networks() = default;
    virtual int Count() const = 0;
    virtual NetworkPtr Item(int index) const = 0;           // 1..Count
    virtual NetworkPtr Item(const QString &name) const = 0; // fails when absent
};
using NetworksPtr = std::shared_ptr<Networks>;

// The object server itself. Its events arrive on the thread that created it (the user-interface thread).
class ObjectServer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ObjectServer() override = default;

    virtual bool IsOpen() const = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool PreOpenFlag() const = 0;
    virtual void setPreOpenFlag(bool flag) = 0;
    virtual bool RemoteFlag() const = 0;
    virtual void setRemoteFlag(bool remote) = 0;
    virtual int AccessFlags() const = 0;
    virtual void setAccessFlags(int flags) = 0;
    virtual NetworkInterfacesPtr NetworkInterfaces() const = 0;
    virtual NetworkInterfacePtr ActiveNetworkInterface() const = 0; // null when none was made active
    virtual void setActiveNetworkInterface(const NetworkInterfacePtr &networkInterface) = 0;
    virtual NetworksPtr Networks() const = 0;
    virtual ComponentAppsPtr componentApps() const = 0;

signals:
    void OnRefresh();
    void OnNvUpdate(int tag, const QString &value, const QString &objectName);
    void OnNvUpdateError(int tag, int code);
};

} // namespace lns
