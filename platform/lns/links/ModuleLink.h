#pragma once

#include "platform/lns/DeviceLink.h"
#include "platform/lns/LnsObjectServer.h"
#include "platform/lns/database/SharedCounter.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <memory>

namespace lns {

class ServerCore;

// A link whose code lives in a module loaded the first time it is needed: until the network database
// holds anything the link serves (a query tells), nothing is loaded, so its libraries (the network
// stack of a LonTalk/IP channel) are never mapped by a process that works on the embedded simulation.
// Once loaded, every call goes to the link the module made.
class ModuleLink : public DeviceLink
{
public:
    // needed: a query whose one row says whether the database holds anything for this link; asked again
    // only when another connection committed. Whether one did is asked of the database at most once per
    // event-loop turn while the shared channels counter (SharedCounter::Channels) stays where it was:
    // every write asks which link reaches its device, and most writes come in runs within one turn.
    ModuleLink(ServerCore &core, ObjectServer &server, QString moduleFile, QByteArray needed);
    ~ModuleLink() override;

    bool reaches(qint64 deviceId) override;
    bool sendsWrites(qint64 deviceId) override;
    std::optional<QByteArray> readNv(qint64 deviceId, const NvAddress &nv) override;
    void writeNv(qint64 deviceId, const NvAddress &nv, const QByteArray &raw) override;
    void writeConfiguration(qint64 deviceId, int offset, const QByteArray &raw, const QString &name) override;
    std::optional<bool> test(qint64 deviceId) override;
    void stored(qint64 deviceId) override;
    void monitorsChanged() override;
    void stop() override;
    void externalChange() override;
    void connectionChanged(bool connected) override;
    void setInterval(int ms) override;
    void setRefreshTicks(int ticks) override;
    LinkStatistics statistics() const override;
    int valuePeriodMs(qint64 deviceId) const override { return m_link ? m_link->valuePeriodMs(deviceId) : 0; }

    bool loaded() const { return m_link != nullptr; }
    const QString &moduleFile() const { return m_moduleFile; }

private:
    // The module's link, loaded when the database holds anything for it; null while nothing does.
    DeviceLink *active();
    // Whether what the needed query answered still holds without asking the database again: asked in
    // this event-loop turn and no channel changed since, as far as the shared counter tells.
    bool neededStillKnown() const;
    void neededAsked();
    DeviceLink &loaded(const char *operation);

    ServerCore &m_core;
    QPointer<ObjectServer> m_server; // the link outlives it when objects of the server are still held
    QString m_moduleFile;
    QByteArray m_needed;
    qint64 m_neededVersion = -1;
    bool m_isNeeded = false;
    std::unique_ptr<SharedCounter> m_channels; // made with the first ask (the database opens on first use)
    quint64 m_channelsSeen = SharedCounter::Unknown;
    // Set when the data version was asked, cleared by the next event-loop turn.
    std::shared_ptr<bool> m_askedThisTurn = std::make_shared<bool>(false);
    int m_interval = -1;
    int m_refreshTicks = -1;
    std::unique_ptr<DeviceLink> m_link;
};

} // namespace lns
