#pragma once

#include "platform/lns/LnsObjectServer.h"

#include <QMap>
#include <QStringList>

// An object server for tests of the session code: networks with one system each, network interfaces,
// the flags, and a log of the calls that matter. Failures are switched on per operation.
namespace fake {

struct Log
{
    QStringList calls;
    int count(const QString &call) const { return static_cast<int>(calls.count(call)); }
};

class System : public lns::System
{
public:
    System(Log &log, const QString &network) : m_log(log), m_network(network) {}
    void Open() override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    QString Name() const override { return m_network; }
    QString Domain() const override { return QString(); }
    int NetworkMode() const override { return 0; }
    void setBatchMode(bool on) override;
    void setIpSetting(int value) override;
    void setTimingSetting(int value) override;
    lns::SubsystemsPtr Subsystems() const override { return nullptr; }
    lns::OpenSettingsPtr OpenSettings() const override { return nullptr; }
    lns::TemplateLibraryPtr TemplateLibrary() const override { return nullptr; }
    lns::ComponentAppsPtr componentApps() const override { return nullptr; }
    QString FolderPath() const override { return QString(); }

    bool failClose = false;

private:
    Log &m_log;
    QString m_network;
    bool m_open = false;
};

class Network : public lns::Network
{
public:
    Network(Log &log, const QString &name)
        : m_log(log), m_name(name), system(std::make_shared<System>(log, name))
    {}
    void Open() override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    QString Name() const override { return m_name; }
    lns::SystemsPtr Systems() const override;

    int failOpens = 0; // the next n opens fail

private:
    Log &m_log;
    QString m_name;
    bool m_open = false;

public:
    std::shared_ptr<System> system;
};

class ObjectServer : public lns::ObjectServer
{
    Q_OBJECT
public:
    ObjectServer();
    ~ObjectServer() override;

    bool IsOpen() const override { return m_open; }
    void Open() override;
    void Close() override;
    bool PreOpenFlag() const override { return m_preOpen; }
    void setPreOpenFlag(bool flag) override { m_preOpen = flag; }
    bool RemoteFlag() const override { return m_remote; }
    void setRemoteFlag(bool remote) override;
    int AccessFlags() const override { return m_accessFlags; }
    void setAccessFlags(int flags) override { m_accessFlags = flags; }
    lns::NetworkInterfacesPtr NetworkInterfaces() const override;
    lns::NetworkInterfacePtr ActiveNetworkInterface() const override { return m_active; }
    void setActiveNetworkInterface(const lns::NetworkInterfacePtr &networkInterface) override;
    lns::NetworksPtr Networks() const override;
    lns::ComponentAppsPtr componentApps() const override { return nullptr; }

    // Networks are found without regard to case and report their own spelling.
    std::shared_ptr<Network> addNetwork(const QString &name);

    Log log;
    QMap<QString, std::shared_ptr<Network>> networks; // by lower-case name
    QStringList interfaceNames{QStringLiteral("LON1"), QStringLiteral("Internet")};
    bool failClose = false;

private:
    bool m_open = false;
    bool m_preOpen = true;
    bool m_remote = false;
    int m_accessFlags = 0;
    lns::NetworkInterfacePtr m_active;
};

} // namespace fake
