/*
 * Starts a sibling program as a server on the session bus and calls its methods there; BareProgram
 * starts a program and times how long it takes to print a given line. start launches the program
 * and waits up to 30 s for the bus name to be registered. create calls the factory and moves
 * m_path to the object it returns, so set and sendCommand, both going through call, address that
 * object. stop kills the process and waits until the name is released, so that a later start does
 * not see the old owner.
 */
#include "PlugInProcess.h"

#include "SiblingTools.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <ctime>

namespace {
// Bounds both the wait for the bus name and the wait for a program's line.
constexpr int kDeadlineMs = 30000;

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool nameOwned()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(PlugInProcess::service()).value();
}
} // namespace

const QString &PlugInProcess::service()
{
    static const QString name = QStringLiteral("ZX01.LNSPlugInAPI");
    return name;
}

PlugInProcess::PlugInProcess()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

PlugInProcess::~PlugInProcess()
{
    stop();
}

// The watcher and loop are connected before the process starts, so the registration signal cannot
// be missed. The name is checked again before exec in case it was registered already. The timer
// ends the wait after 30 s, and then false is returned.
bool PlugInProcess::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusServiceWatcher watcher(service(), bus, QDBusServiceWatcher::WatchForRegistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
    QTimer::singleShot(kDeadlineMs, &loop, &QEventLoop::quit);
    m_startNs = monotonicNs();
    m_process.start(SiblingTools::path(QStringLiteral("zx01")), {QStringLiteral("-Embedding")});
    if (!nameOwned())
        loop.exec();
    if (!nameOwned()) {
        m_error = QStringLiteral("zx01 did not take its bus name");
        return false;
    }
    return true;
}

double PlugInProcess::elapsedMs() const
{
    return double(monotonicNs() - m_startNs) / 1e6;
}

// Blocks up to 60 s and returns the reply as it is; the error message of a failed reply is kept in
// m_error.
QDBusMessage PlugInProcess::call(const QString &interface, const QString &member, const QVariantList &args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service(), m_path, interface, member);
    message.setArguments(args);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 60000);
    if (!ok(reply))
        m_error = reply.errorMessage();
    return reply;
}

// m_path is set to the factory path first, because call sends to m_path; if the call fails, m_path
// stays there.
bool PlugInProcess::create()
{
    m_path = QStringLiteral("/ZX01/LNSPlugInAPI");
    const QDBusMessage created =
        call(QStringLiteral("ZX01.LNSPlugInAPI.Factory"), QStringLiteral("CreateInstance"), {});
    if (!ok(created))
        return false;
    m_path = created.arguments().value(0).value<QDBusObjectPath>().path();
    return true;
}

// The value is wrapped in QDBusVariant, so it is sent as a variant, as Properties.Set takes it.
QDBusMessage PlugInProcess::set(const QString &property, const QVariant &value)
{
    return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                {service(), property, QVariant::fromValue(QDBusVariant(value))});
}

// objectClass is wrapped with fromValue so it stays a 16-bit integer on the bus.
QDBusMessage PlugInProcess::sendCommand(qint32 command, qint16 objectClass, const QString &objectName)
{
    return call(service(), QStringLiteral("SendCommand"),
                {QVariant(command), QVariant::fromValue(objectClass), QVariant(objectName)});
}

// Events are processed in 10 ms slices so the bus can report the name's release, for up to 30 s.
void PlugInProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
    // The next start must not find the name still owned.
    QDeadlineTimer deadline(kDeadlineMs);
    while (nameOwned() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

BareProgram::BareProgram(const QString &name) : m_program(SiblingTools::path(name))
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

BareProgram::~BareProgram()
{
    stop();
}

// Returns the ms from start until the line, with its newline, appears in standard output. Output
// is polled in 100 ms waits. nullopt when the program ends or 30 s pass first.
std::optional<double> BareProgram::startUntil(const QStringList &args, const QByteArray &line)
{
    const qint64 start = monotonicNs();
    m_process.start(m_program, args);
    QByteArray printed;
    QDeadlineTimer deadline(kDeadlineMs);
    while (!printed.contains(line + '\n') && !deadline.hasExpired() &&
           m_process.state() != QProcess::NotRunning) {
        if (m_process.waitForReadyRead(100))
            printed += m_process.readAllStandardOutput();
    }
    if (!printed.contains(line + '\n'))
        return std::nullopt;
    return double(monotonicNs() - start) / 1e6;
}

// Closing standard input gives the program end of input; if it has not exited within 10 s it is
// killed.
void BareProgram::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}
