#pragma once

#include "LonIpDevice.h"
#include "LonIpDirectory.h"
#include "platform/lns/ServerCore.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

namespace lns {

class NetworkAdmin;

// The devices behind `lns sim serve`: every simulated device of a network, or one device, answering on
// the network's LonTalk/IP channel, each at its own address. The inputs that `lns sim set` writes, and
// whether a device answers at all (`lns db device set ... test no` silences it), are read again
// whenever another process commits a change.
class LonIpServer : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        LonIpDevice::Options device;
        int pollMs = 500; // how often the database is checked for other processes' changes
    };

    LonIpServer(NetworkAdmin &admin, Options options, QObject *parent = nullptr);
    ~LonIpServer() override;

    // Serves NETWORK or NETWORK/SUBSYSTEM/DEVICE. Throws LnsError when the network is on no channel, it
    // has no simulated device, or a device's address cannot be used.
    void start(const QString &path);
    const std::vector<std::unique_ptr<LonIpDevice>> &devices() const { return m_devices; }
    // One line per device: its path, address, LonTalk address and what it received and answered.
    QStringList report() const;
    // Reads the inputs and answering of every device again (the timer does this on changes).
    void reload();

private:
    void poll();

    NetworkAdmin &m_admin;
    Options m_options;
    ServerCore m_formats; // the value formats of each program ID
    LonIpDirectory m_directory;
    std::vector<std::unique_ptr<LonIpDevice>> m_devices;
    QTimer m_timer;
    qint64 m_dataVersion = -1;
};

} // namespace lns
