#include "FakeObjectServer.h"

namespace fake {
namespace {
LnsError notFound(const QString &what)
{
    return LnsError(4, what + QStringLiteral(" not found"));
}

class NetworkInterface : public lns::NetworkInterface
{
public:
    explicit NetworkInterface(const QString &name) : m_name(name) {}
    QString Name() const override { return m_name; }

private:
    QString m_name;
};

class NetworkInterfaces : public lns::NetworkInterfaces
{
public:
    explicit NetworkInterfaces(const QStringList &names) : m_names(names) {}
    int Count() const override { return static_cast<int>(m_names.size()); }
    lns::NetworkInterfacePtr Item(int index) const override
    {
        if (index < 1 || index > Count())
            throw notFound(QStringLiteral("network interface"));
        return std::make_shared<NetworkInterface>(m_names[index - 1]);
    }
    lns::NetworkInterfacePtr Item(const QString &name) const override
    {
        if (!m_names.contains(name))
            throw notFound(name);
        return std::make_shared<NetworkInterface>(name);
    }

private:
    QStringList m_names;
};

class Systems : public lns::Systems
{
public:
    explicit Systems(std::shared_ptr<System> system) : m_system(std::move(system)) {}
    int Count() const override { return 1; }
    lns::SystemPtr Item(int index) const override
    {
        if (index != 1)
            throw notFound(QStringLiteral("system"));
        return m_system;
    }

private:
    std::shared_ptr<System> m_system;
};

class Networks : public lns::Networks
{
public:
    explicit Networks(const QMap<QString, std::shared_ptr<Network>> &networks) : m_networks(networks) {}
    int Count() const override { return static_cast<int>(m_networks.size()); }
    lns::NetworkPtr Item(int index) const override
    {
        if (index < 1 || index > Count())
            throw notFound(QStringLiteral("network"));
        return m_networks.values().at(index - 1);
    }
    lns::NetworkPtr Item(const QString &name) const override
    {
        const auto found = m_networks.constFind(name.toLower());
        if (found == m_networks.constEnd())
            throw notFound(name);
        return *found;
    }

private:
    QMap<QString, std::shared_ptr<Network>> m_networks;
};
} // namespace

void System::Open()
{
    m_log.calls.append(QStringLiteral("system.Open"));
    m_open = true;
}

void System::Close()
{
    m_log.calls.append(QStringLiteral("system.Close"));
    if (failClose)
        throw LnsError(9, QStringLiteral("system close failed"));
    m_open = false;
}

void System::setBatchMode(bool on)
{
    m_log.calls.append(QStringLiteral("system.BatchMode=%1").arg(on));
}

void System::setIpSetting(int value)
{
    m_log.calls.append(QStringLiteral("system.IpSetting=%1").arg(value));
}

void System::setTimingSetting(int value)
{
    m_log.calls.append(QStringLiteral("system.TimingSetting=%1").arg(value));
}

void Network::Open()
{
    m_log.calls.append(QStringLiteral("network.Open"));
    if (failOpens > 0) {
        --failOpens;
        throw LnsError(7, QStringLiteral("network open failed"));
    }
    m_open = true;
}

void Network::Close()
{
    m_log.calls.append(QStringLiteral("network.Close"));
    m_open = false;
}

lns::SystemsPtr Network::Systems() const
{
    return std::make_shared<fake::Systems>(system);
}

ObjectServer::ObjectServer() = default;

ObjectServer::~ObjectServer() = default;

void ObjectServer::Open()
{
    log.calls.append(QStringLiteral("server.Open"));
    m_open = true;
}

void ObjectServer::Close()
{
    log.calls.append(QStringLiteral("server.Close"));
    if (failClose)
        throw LnsError(9, QStringLiteral("server close failed"));
    m_open = false;
}

void ObjectServer::setRemoteFlag(bool remote)
{
    log.calls.append(QStringLiteral("server.RemoteFlag=%1").arg(remote));
    m_remote = remote;
}

lns::NetworkInterfacesPtr ObjectServer::NetworkInterfaces() const
{
    return std::make_shared<fake::NetworkInterfaces>(interfaceNames);
}

void ObjectServer::setActiveNetworkInterface(const lns::NetworkInterfacePtr &networkInterface)
{
    log.calls.append(QStringLiteral("server.ActiveNetworkInterface=") +
                     (networkInterface ? networkInterface->Name() : QString()));
    m_active = networkInterface;
}

lns::NetworksPtr ObjectServer::Networks() const
{
    return std::make_shared<fake::Networks>(networks);
}

std::shared_ptr<Network> ObjectServer::addNetwork(const QString &name)
{
    auto network = std::make_shared<Network>(log, name);
    networks.insert(name.toLower(), network);
    return network;
}

} // namespace fake
