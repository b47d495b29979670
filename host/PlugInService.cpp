#include "PlugInService.h"

#include "PlugInInstanceObject.h"
#include "ShutDown.h"
#include "platform/core/LnsError.h"
#include "platform/ui/ExclusiveWork.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QTimer>

namespace {
const QString kIntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");
constexpr int kConnectionCheckMs = 1000;
} // namespace

PlugInService::PlugInService(const QDBusConnection &connection, QObject *parent)
    : QDBusVirtualObject(parent), m_connection(connection), m_owners(new QDBusServiceWatcher(this)),
      m_connectionCheck(new QTimer(this))
{
    m_owners->setConnection(m_connection);
    m_owners->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_owners, &QDBusServiceWatcher::serviceUnregistered, this, &PlugInService::ownerGone);
    m_connectionCheck->setInterval(kConnectionCheckMs);
    connect(m_connectionCheck, &QTimer::timeout, this, &PlugInService::checkConnection);
}

PlugInService::~PlugInService()
{
    if (m_withdrawing)
        ShutDown::setWithdrawal({});
    m_connection.unregisterObject(QLatin1String(FactoryPath));
    for (auto it = m_instances.constBegin(); it != m_instances.constEnd(); ++it) {
        m_connection.unregisterObject(it.key());
        delete it->object;
    }
}

bool PlugInService::start()
{
    if (!m_connection.isConnected()) {
        m_error = QStringLiteral("not connected to the session bus: ") + m_connection.lastError().message();
        return false;
    }
    if (!m_connection.registerVirtualObject(QLatin1String(FactoryPath), this)) {
        m_error = QStringLiteral("cannot register the object ") + QLatin1String(FactoryPath);
        return false;
    }
    if (!m_connection.registerService(QLatin1String(ServiceName))) {
        m_error = QStringLiteral("cannot own the bus name ") + QLatin1String(ServiceName) +
                  QStringLiteral(": ") + m_connection.lastError().message();
        m_connection.unregisterObject(QLatin1String(FactoryPath));
        return false;
    }
    return true;
}

void PlugInService::endWithConnection(bool on)
{
    if (on)
        m_connectionCheck->start();
    else
        m_connectionCheck->stop();
}

void PlugInService::withdrawBeforeEnd(bool on)
{
    m_withdrawing = on;
    if (on)
        ShutDown::setWithdrawal([this](std::function<void(bool)> done) { withdraw(std::move(done)); });
    else
        ShutDown::setWithdrawal({});
}

void PlugInService::withdraw(std::function<void(bool endNow)> done)
{
    // The name goes first, while every object still answers: from now on the bus starts a fresh plug-in
    // for a director instead of handing it objects that are being torn down.
    if (!m_withdrawn) {
        m_withdrawn = true;
        m_connection.unregisterService(QLatin1String(ServiceName));
    }
    // The bus delivered every call sent before the release ahead of its answer, so they wait in the event
    // queue ahead of this: they are served first, and a CreateInstance among them keeps the plug-in.
    QTimer::singleShot(0, this, [this, done = std::move(done)] {
        m_ending = m_withdrawn;
        done(m_withdrawn);
    });
}

bool PlugInService::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    if (message.interface() == kIntrospectableInterface)
        return false; // the connection builds the document from introspect()
    QDBusMessage reply;
    if (m_ending)
        reply = endingReply(message);
    else if (!message.interface().isEmpty() && message.interface() != QLatin1String(FactoryInterface))
        reply = message.createErrorReply(QDBusError::UnknownInterface,
                                         QStringLiteral("No such interface: ") +
                                             LnsError::nameInText(message.interface()));
    else if (message.member() == QLatin1String("CreateInstance"))
        reply = createInstance(message);
    else if (message.member() == QLatin1String("Release"))
        reply = release(message);
    else
        reply =
            message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method: ") +
                                                                    LnsError::nameInText(message.member()));
    if (reply.type() != QDBusMessage::InvalidMessage)
        connection.send(reply);
    return true;
}

QDBusMessage PlugInService::createInstance(const QDBusMessage &message)
{
    if (!message.signature().isEmpty())
        return message.createErrorReply(QDBusError::InvalidArgs,
                                        QStringLiteral("CreateInstance takes no arguments"));
    if (m_withdrawn) {
        // A director that reached the plug-in as it was about to end: it stays for the director if it can
        // have its name back; otherwise another plug-in has it, and the director is to try again there.
        if (!m_connection.registerService(QLatin1String(ServiceName)))
            return endingReply(message);
        m_withdrawn = false;
    }
    const QString path = QLatin1String(FactoryPath) + QLatin1Char('/') + QString::number(m_next++);
    PlugInInstanceObject *object = nullptr;
    try {
        object = new PlugInInstanceObject(this);
    } catch (const LnsError &error) {
        return message.createErrorReply(PlugInInstanceObject::errorName(error.number()),
                                        error.source() + QStringLiteral(": ") + error.description());
    }
    if (!m_connection.registerVirtualObject(path, object)) {
        delete object;
        return message.createErrorReply(QDBusError::Failed, QStringLiteral("cannot register ") + path);
    }
    m_instances.insert(path, Instance{object, message.service()});
    if (!message.service().isEmpty())
        m_owners->addWatchedService(message.service());
    return message.createReply(QVariant::fromValue(QDBusObjectPath(path)));
}

QDBusMessage PlugInService::endingReply(const QDBusMessage &message) const
{
    return message.createErrorReply(PlugInInstanceObject::errorName(LNSPlugInAPI::BusyError),
                                    LNSPlugInAPI::Source() +
                                        QStringLiteral(": Plug-in is ending; try again"));
}

void PlugInService::endOnBus()
{
    m_ending = true;
    m_connectionCheck->stop();
    for (auto it = m_instances.constBegin(); it != m_instances.constEnd(); ++it) {
        m_connection.unregisterObject(it.key());
        delete it->object;
    }
    m_instances.clear();
}

QDBusMessage PlugInService::release(const QDBusMessage &message)
{
    if (message.signature() != QLatin1String("o"))
        return message.createErrorReply(QDBusError::InvalidArgs,
                                        QStringLiteral("Release takes (o instance)"));
    const QString path = message.arguments().value(0).value<QDBusObjectPath>().path();
    const auto found = m_instances.constFind(path);
    if (found == m_instances.constEnd())
        return message.createErrorReply(QDBusError::UnknownObject,
                                        QStringLiteral("No such instance: ") + LnsError::nameInText(path));
    // An instance is its creator's; another client may not take it away.
    if (found->owner != message.service())
        return message.createErrorReply(QDBusError::AccessDenied,
                                        QStringLiteral("The instance belongs to another client: ") +
                                            LnsError::nameInText(path));
    // Answered first: the release may end the process.
    m_connection.send(message.createReply());
    releaseInstance(path);
    return {};
}

void PlugInService::releaseInstance(const QString &path)
{
    const Instance instance = m_instances.take(path);
    if (!instance.object)
        return;
    m_connection.unregisterObject(path);
    bool ownerHasMore = false;
    for (const Instance &other : std::as_const(m_instances))
        ownerHasMore = ownerHasMore || other.owner == instance.owner;
    if (!ownerHasMore)
        m_owners->removeWatchedService(instance.owner);
    // Destroyed once running work has ended and the current call is done: a call of this instance
    // may be running further up the stack while its progress window lets events run.
    ExclusiveWork::whenIdle([object = QPointer<PlugInInstanceObject>(instance.object)] {
        if (object)
            object->deleteLater();
    });
}

void PlugInService::ownerGone(const QString &owner)
{
    QStringList paths;
    for (auto it = m_instances.constBegin(); it != m_instances.constEnd(); ++it) {
        if (it->owner == owner)
            paths.append(it.key());
    }
    for (const QString &path : std::as_const(paths))
        releaseInstance(path);
}

void PlugInService::checkConnection()
{
    if (!m_connection.isConnected()) {
        m_connectionCheck->stop();
        ShutDown::EndPlugIn();
    }
}

QString PlugInService::introspect(const QString &) const
{
    return QStringLiteral("  <interface name=\"%1\">\n"
                          "    <method name=\"CreateInstance\">\n"
                          "      <arg name=\"instance\" type=\"o\" direction=\"out\"/>\n"
                          "    </method>\n"
                          "    <method name=\"Release\">\n"
                          "      <arg name=\"instance\" type=\"o\" direction=\"in\"/>\n"
                          "    </method>\n"
                          "  </interface>\n")
        .arg(QLatin1String(FactoryInterface));
}
