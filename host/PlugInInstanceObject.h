#pragma once

#include "LNSPlugInAPI.h"

#include <QDBusVirtualObject>
#include <memory>

class QDBusMessage;
class QVariant;

// One automation instance on the bus: interface ZX01.LNSPlugInAPI with the method SendCommand and
// every property of LNSPlugInAPI through org.freedesktop.DBus.Properties. Automation errors answer
// as D-Bus errors "ZX01.LNSPlugInAPI.E<number>" with the message "<source>: <description>".
// Creating the object creates the instance (Initialize); destroying it releases it (Terminate).
class PlugInInstanceObject : public QDBusVirtualObject
{
    Q_OBJECT
public:
    static constexpr const char *Interface = "ZX01.LNSPlugInAPI";

    explicit PlugInInstanceObject(QObject *parent = nullptr);
    ~PlugInInstanceObject() override;

    LNSPlugInAPI &api() { return *m_api; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &path) const override;

    // The automation interface as introspection XML (one <interface> element).
    static QString interfaceXml();
    // The error name of an automation error number.
    static QString errorName(int number);

private:
    QDBusMessage callMethod(const QDBusMessage &message);
    QDBusMessage getProperty(const QDBusMessage &message);
    QDBusMessage setProperty(const QDBusMessage &message);
    QDBusMessage getAllProperties(const QDBusMessage &message);

    std::unique_ptr<LNSPlugInAPI> m_api;
};
