#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A session bus of a test's own (dbus-daemon) whose services folder is $XDG_DATA_HOME/dbus-1/services of
// the given environment: it starts what a registration wrote there, as a user's session bus does, with
// that environment. It ends with the object.
class PrivateBus
{
public:
    // The daemon's socket goes into folder.
    PrivateBus(const QString &folder, const QProcessEnvironment &environment);
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // The bus address for DBUS_SESSION_BUS_ADDRESS; empty when the bus did not start (errorText says why).
    QString address() const { return m_address; }
    QString errorText() const { return m_error; }

private:
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};
