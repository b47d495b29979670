#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QHash>
#include <QString>
#include <functional>

class PlugInInstanceObject;
class QDBusServiceWatcher;
class QTimer;

// The automation server on the bus: the well-known name ZX01.LNSPlugInAPI and the factory object
// /ZX01/LNSPlugInAPI (interface ZX01.LNSPlugInAPI.Factory) whose CreateInstance makes an instance at
// /ZX01/LNSPlugInAPI/<n> and whose Release(o) releases it. Instances belong to the client that created
// them: only it may release them, and they are released when its bus connection closes.
class PlugInService : public QDBusVirtualObject
{
    Q_OBJECT
public:
    static constexpr const char *ServiceName = "ZX01.LNSPlugInAPI";
    static constexpr const char *FactoryPath = "/ZX01/LNSPlugInAPI";
    static constexpr const char *FactoryInterface = "ZX01.LNSPlugInAPI.Factory";

    explicit PlugInService(const QDBusConnection &connection, QObject *parent = nullptr);
    ~PlugInService() override;

    // Registers the factory object and the service name. False (with errorText()) when either fails,
    // for example when another process owns the name.
    bool start();
    QString errorText() const { return m_error; }

    // A process started by the automation runtime ends when its bus connection is gone.
    void endWithConnection(bool on);

    // Makes this service the shutdown's withdrawal (ShutDown::setWithdrawal), or stops it being that.
    // When the plug-in is to end, the bus name is released before anything is torn down: a director's
    // call from then on starts a fresh plug-in by activation. Calls that reached the process before are
    // served; a CreateInstance among them takes the name back, and the plug-in stays.
    void withdrawBeforeEnd(bool on);
    // Releases the bus name now and calls done once the calls that arrived before have been served:
    // with true when the name is still given up, with false when a director took it back.
    void withdraw(std::function<void(bool endNow)> done);
    bool withdrawn() const { return m_withdrawn; }
    // True once the withdrawal has agreed to the end: from then on every call to the factory, even one
    // sent to the process's unique name, is answered "Plug-in is ending; try again".
    bool ending() const { return m_ending; }
    // The process's last step on the bus: releases every instance and leaves the factory answering
    // "Plug-in is ending" until the bus connection closes, so no late call meets "No such object path".
    void endOnBus();

    int instanceCount() const { return static_cast<int>(m_instances.size()); }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &path) const override;

private:
    struct Instance
    {
        PlugInInstanceObject *object = nullptr;
        QString owner; // unique bus name of the creating client
    };

    QDBusMessage createInstance(const QDBusMessage &message);
    QDBusMessage endingReply(const QDBusMessage &message) const;
    QDBusMessage release(const QDBusMessage &message);
    void releaseInstance(const QString &path);
    void ownerGone(const QString &owner);
    void checkConnection();

    QDBusConnection m_connection;
    QDBusServiceWatcher *m_owners;
    QTimer *m_connectionCheck;
    QHash<QString, Instance> m_instances;
    quint64 m_next = 1;
    QString m_error;
    bool m_withdrawn = false;   // the bus name was given up for the end of the plug-in
    bool m_withdrawing = false; // this service is the shutdown's withdrawal
    bool m_ending = false;      // the withdrawal agreed to the end; the name is not taken back
};
