/*
 * Puts off loading a link's module until a database query says the link has something to serve,
 * then forwards each call to the link the module made. active() is the gate: it reuses the last
 * answer while neededStillKnown() holds, re-runs the query only when the data version or the
 * shared channels counter moved, and on a yes loads the module and replays paces set earlier.
 * Before loading, reaches() and sendsWrites() answer false, operations throw through loaded(), and
 * notifications are dropped.
 */
#include "ModuleLink.h"

#include "platform/core/ProgramFolders.h"
#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/ServerCore.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

namespace lns {

namespace {

// Loaded once and never unloaded: links made by the module live until their server's state ends.
DeviceLinkCreateFunction createFunction(const QString &fileName)
{
    // Function-local static keyed by file name, so every ModuleLink in the process naming the same
    // module reuses the resolved function instead of resolving it again.
    static QHash<QString, DeviceLinkCreateFunction> loaded;
    if (const auto it = loaded.constFind(fileName); it != loaded.cend())
        return *it;
    QString reason;
    const QList<QFunctionPointer> symbols =
        ProgramFolders::resolveInModule(fileName, {DeviceLinkCreateSymbol}, &reason);
    // An empty list means resolution failed; reason then carries the loader's explanation into the
    // thrown message.
    if (symbols.isEmpty())
        throw LnsError(errors::ChannelFailed,
                       QStringLiteral("The module %1 cannot be loaded (%2)").arg(fileName, reason));
    const auto create = reinterpret_cast<DeviceLinkCreateFunction>(symbols.first());
    loaded.insert(fileName, create);
    return create;
}

} // namespace

ModuleLink::ModuleLink(ServerCore &core, ObjectServer &server, QString moduleFile, QByteArray needed)
    : m_core(core), m_server(&server), m_moduleFile(std::move(moduleFile)), m_needed(std::move(needed))
{}

ModuleLink::~ModuleLink() = default;

DeviceLink *ModuleLink::active()
{
    // Once made, the link stays, even if a later query would say nothing is needed.
    if (m_link)
        return m_link.get();
    if (!neededStillKnown()) {
        NetworkDatabase &db = m_core.db();
        if (!m_channels)
            m_channels = std::make_unique<SharedCounter>(db.file(), SharedCounter::Channels);
        const quint64 channels = m_channels->value();
        const qint64 version = db.dataVersion();
        // Example: version 7 and a channel count of 3 seen before, both unchanged: the query is
        // skipped and m_isNeeded keeps its answer; a new version or count re-runs it.
        if (version != m_neededVersion || channels != m_channelsSeen) {
            auto row = db.prepare(m_needed.constData());
            m_isNeeded = row.next() && row.integer(0) != 0;
            m_neededVersion = version;
        }
        m_channelsSeen = channels;
        neededAsked();
    }
    if (!m_isNeeded)
        return nullptr;
    // The QPointer becomes null once the ObjectServer is deleted, so a link is never made for a
    // server that is gone.
    if (!m_server)
        throw LnsError(errors::ObjectServerNotOpen, QStringLiteral("The object server is gone"));
    m_link.reset(createFunction(m_moduleFile)(m_core, *m_server));
    // Paces set before loading (negative means never set) are applied to the new link.
    if (m_interval >= 0)
        m_link->setInterval(m_interval);
    if (m_refreshTicks >= 0)
        m_link->setRefreshTicks(m_refreshTicks);
    return m_link.get();
}

bool ModuleLink::neededStillKnown() const
{
    // Without a shared counter (a site server, or a file whose counter cannot be mapped) a change of
    // another connection would go unseen: then every call asks.
    return *m_askedThisTurn && m_channels && m_channels->isShared() && m_channels->value() == m_channelsSeen;
}

void ModuleLink::neededAsked()
{
    QCoreApplication *application = QCoreApplication::instance();
    // Only the main thread's event loop can clear the flag, so other threads, or a process without
    // an application, never set it and always ask. The queued lambda holds its own copy of the
    // shared flag, so it can still run after this ModuleLink is gone.
    if (*m_askedThisTurn || !application || QThread::currentThread() != application->thread())
        return;
    *m_askedThisTurn = true;
    // Any other connection's change is seen by the next turn at the latest (a nested loop, such as a
    // wait for a device, is a turn too).
    QMetaObject::invokeMethod(
        application, [asked = m_askedThisTurn] { *asked = false; }, Qt::QueuedConnection);
}

// Operations need the link: when nothing is needed they throw ChannelFailed naming the module and
// the operation.
DeviceLink &ModuleLink::loaded(const char *operation)
{
    if (DeviceLink *link = active())
        return *link;
    throw LnsError(
        errors::ChannelFailed,
        QStringLiteral("No device is reached through %1 (%2)").arg(m_moduleFile, QLatin1String(operation)));
}

bool ModuleLink::reaches(qint64 deviceId)
{
    DeviceLink *link = active();
    return link && link->reaches(deviceId);
}

bool ModuleLink::sendsWrites(qint64 deviceId)
{
    DeviceLink *link = active();
    return link && link->sendsWrites(deviceId);
}

std::optional<QByteArray> ModuleLink::readNv(qint64 deviceId, const NvAddress &nv)
{
    return loaded("readNv").readNv(deviceId, nv);
}

void ModuleLink::writeNv(qint64 deviceId, const NvAddress &nv, const QByteArray &raw)
{
    loaded("writeNv").writeNv(deviceId, nv, raw);
}

void ModuleLink::writeConfiguration(qint64 deviceId, int offset, const QByteArray &raw, const QString &name)
{
    loaded("writeConfiguration").writeConfiguration(deviceId, offset, raw, name);
}

std::optional<bool> ModuleLink::test(qint64 deviceId)
{
    return loaded("test").test(deviceId);
}

// Notifications reach only a link already made; none of them trigger loading.
void ModuleLink::stored(qint64 deviceId)
{
    if (m_link)
        m_link->stored(deviceId);
}

void ModuleLink::monitorsChanged()
{
    // Loaded only when something is monitored on a database that holds anything for the link.
    if (!m_link) {
        // Example: monitors exist but none is active, or the core is not open: returns without
        // running the query or loading the module.
        bool any = false;
        for (const MonitorPoint &point : std::as_const(m_core.monitors))
            any = any || point.active();
        if (!any || !m_core.open)
            return;
    }
    if (DeviceLink *link = active())
        link->monitorsChanged();
}

void ModuleLink::stop()
{
    if (m_link)
        m_link->stop();
}

void ModuleLink::externalChange()
{
    if (m_link)
        m_link->externalChange();
}

void ModuleLink::connectionChanged(bool connected)
{
    if (m_link)
        m_link->connectionChanged(connected);
}

// Remembered so that a link loaded later starts with this pace.
void ModuleLink::setInterval(int ms)
{
    m_interval = ms;
    if (m_link)
        m_link->setInterval(ms);
}

void ModuleLink::setRefreshTicks(int ticks)
{
    m_refreshTicks = ticks;
    if (m_link)
        m_link->setRefreshTicks(ticks);
}

LinkStatistics ModuleLink::statistics() const
{
    return m_link ? m_link->statistics() : LinkStatistics();
}

} // namespace lns
