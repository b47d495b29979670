#include "PlugInInstanceObject.h"

#include "platform/core/LnsError.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QVariantMap>
#include <functional>

namespace {
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kUnknownProperty = QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
const QString kUnknownInterface = QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface");
const QString kFailed = QStringLiteral("org.freedesktop.DBus.Error.Failed");

struct Property
{
    const char *name;
    const char *signature; // "b", "s" or "i"
    std::function<QVariant(const LNSPlugInAPI &)> get;
    std::function<void(LNSPlugInAPI &, const QVariant &)> set;
    bool readOnly = false; // setting it always answers 20002
};

template <typename Value>
Property property(const char *name, const char *signature, Value (LNSPlugInAPI::*get)() const,
                  void (LNSPlugInAPI::*set)(Value))
{
    return {name, signature, [get](const LNSPlugInAPI &api) { return QVariant::fromValue((api.*get)()); },
            [set](LNSPlugInAPI &api, const QVariant &value) { (api.*set)(value.value<Value>()); }};
}

Property stringProperty(const char *name, QString (LNSPlugInAPI::*get)() const,
                        void (LNSPlugInAPI::*set)(const QString &), bool readOnly = false)
{
    return {name, "s", [get](const LNSPlugInAPI &api) { return QVariant((api.*get)()); },
            [set](LNSPlugInAPI &api, const QVariant &value) { (api.*set)(value.toString()); }, readOnly};
}

// The properties in the order of the automation interface.
const QList<Property> &properties()
{
    static const QList<Property> table = {
        property<bool>("Visible", "b", &LNSPlugInAPI::Visible, &LNSPlugInAPI::setVisible),
        stringProperty("networkName", &LNSPlugInAPI::networkName, &LNSPlugInAPI::setNetworkName),
        stringProperty("NetworkInterfaceName", &LNSPlugInAPI::NetworkInterfaceName,
                       &LNSPlugInAPI::setNetworkInterfaceName),
        property<bool>("Remote", "b", &LNSPlugInAPI::Remote, &LNSPlugInAPI::setRemote),
        property<qint32>("Height", "i", &LNSPlugInAPI::Height, &LNSPlugInAPI::setHeight),
        property<qint32>("Width", "i", &LNSPlugInAPI::Width, &LNSPlugInAPI::setWidth),
        property<qint32>("Left", "i", &LNSPlugInAPI::Left, &LNSPlugInAPI::setLeft),
        property<bool>("Minimized", "b", &LNSPlugInAPI::Minimized, &LNSPlugInAPI::setMinimized),
        stringProperty("ManufacturerID", &LNSPlugInAPI::ManufacturerID, &LNSPlugInAPI::setManufacturerID,
                       true),
        stringProperty("ManufacturerName", &LNSPlugInAPI::ManufacturerName,
                       &LNSPlugInAPI::setManufacturerName, true),
        stringProperty("LcaVersion", &LNSPlugInAPI::LcaVersion, &LNSPlugInAPI::setLcaVersion, true),
        stringProperty("Version", &LNSPlugInAPI::Version, &LNSPlugInAPI::setVersion, true),
        property<qint32>("Top", "i", &LNSPlugInAPI::Top, &LNSPlugInAPI::setTop),
        stringProperty("Name", &LNSPlugInAPI::Name, &LNSPlugInAPI::setName, true),
        stringProperty("DevelopmentProgramId", &LNSPlugInAPI::DevelopmentProgramId,
                       &LNSPlugInAPI::setDevelopmentProgramId),
    };
    return table;
}

const Property *findProperty(const QString &name)
{
    for (const Property &property : properties()) {
        if (name == QLatin1String(property.name))
            return &property;
    }
    return nullptr;
}

// The D-Bus signature a variant of this type travels with.
QString signatureOf(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return QStringLiteral("b");
    case QMetaType::QString:
        return QStringLiteral("s");
    case QMetaType::Int:
        return QStringLiteral("i");
    default:
        return QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType()));
    }
}

bool interfaceMatches(const QString &name)
{
    return name.isEmpty() || name == QLatin1String(PlugInInstanceObject::Interface);
}

QDBusMessage errorReply(const QDBusMessage &message, const LnsError &error)
{
    return message.createErrorReply(PlugInInstanceObject::errorName(error.number()),
                                    error.source() + QStringLiteral(": ") + error.description());
}

// The refusal of the first string argument (or string in a variant) longer than LnsError::MaxName,
// checked before any argument reaches the plug-in's code; an invalid message when there is none.
QDBusMessage tooLongNameReply(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    for (const QVariant &argument : args) {
        const QVariant value = argument.userType() == qMetaTypeId<QDBusVariant>()
                                   ? argument.value<QDBusVariant>().variant()
                                   : argument;
        if (value.userType() != QMetaType::QString)
            continue;
        const qsizetype length = value.toString().size();
        if (length > LnsError::MaxName)
            return message.createErrorReply(PlugInInstanceObject::errorName(5),
                                            QStringLiteral("ZX01: ") + LnsError::nameTooLongText(length));
    }
    return {};
}

// Runs an automation call and turns what it throws into the D-Bus answer.
QDBusMessage guarded(const QDBusMessage &message, const std::function<QDBusMessage()> &call)
{
    try {
        return call();
    } catch (const LnsError &error) {
        return errorReply(message, error);
    } catch (const std::exception &error) {
        return message.createErrorReply(kFailed, QString::fromLocal8Bit(error.what()));
    }
}
} // namespace

PlugInInstanceObject::PlugInInstanceObject(QObject *parent)
    : QDBusVirtualObject(parent), m_api(std::make_unique<LNSPlugInAPI>())
{}

PlugInInstanceObject::~PlugInInstanceObject() = default;

QString PlugInInstanceObject::errorName(int number)
{
    // Error names allow no "-": a negative number is written with "N".
    return QStringLiteral("ZX01.LNSPlugInAPI.E") +
           (number < 0 ? QStringLiteral("N") + QString::number(-static_cast<qint64>(number))
                       : QString::number(number));
}

bool PlugInInstanceObject::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString interface = message.interface();
    const QString member = message.member();
    QDBusMessage reply = tooLongNameReply(message);
    if (reply.type() != QDBusMessage::InvalidMessage) {
        // refused as it came in
    } else if (interface == kPropertiesInterface) {
        if (member == QLatin1String("Get"))
            reply = getProperty(message);
        else if (member == QLatin1String("Set"))
            reply = setProperty(message);
        else if (member == QLatin1String("GetAll"))
            reply = getAllProperties(message);
        else
            reply = message.createErrorReply(kUnknownMethod, QStringLiteral("No such method: ") +
                                                                 LnsError::nameInText(member));
    } else if (interface == kIntrospectableInterface && member == QLatin1String("Introspect")) {
        return false; // the connection builds the document from introspect()
    } else if (interfaceMatches(interface)) {
        reply = callMethod(message);
    } else {
        reply = message.createErrorReply(kUnknownInterface, QStringLiteral("No such interface: ") +
                                                                LnsError::nameInText(interface));
    }
    connection.send(reply);
    return true;
}

QDBusMessage PlugInInstanceObject::callMethod(const QDBusMessage &message)
{
    if (message.member() != QLatin1String("SendCommand"))
        return message.createErrorReply(kUnknownMethod, QStringLiteral("No such method: ") +
                                                            LnsError::nameInText(message.member()));
    if (message.signature() != QLatin1String("ins"))
        return message.createErrorReply(kInvalidArgs, QStringLiteral("SendCommand takes (i commandId, "
                                                                     "n objectClassId, s objectName)"));
    const QList<QVariant> args = message.arguments();
    const qint32 commandId = args.value(0).toInt();
    const qint16 objectClassId = args.value(1).value<qint16>();
    const QString objectName = args.value(2).toString();
    return guarded(message, [&] {
        m_api->SendCommand(commandId, objectClassId, objectName);
        return message.createReply();
    });
}

QDBusMessage PlugInInstanceObject::getProperty(const QDBusMessage &message)
{
    if (message.signature() != QLatin1String("ss"))
        return message.createErrorReply(kInvalidArgs, QStringLiteral("Get takes (s interface, s property)"));
    const QList<QVariant> args = message.arguments();
    if (!interfaceMatches(args.value(0).toString()))
        return message.createErrorReply(kUnknownInterface,
                                        QStringLiteral("No such interface: ") +
                                            LnsError::nameInText(args.value(0).toString()));
    const Property *property = findProperty(args.value(1).toString());
    if (!property)
        return message.createErrorReply(kUnknownProperty, QStringLiteral("No such property: ") +
                                                              LnsError::nameInText(args.value(1).toString()));
    return guarded(message, [&] {
        return message.createReply(QVariant::fromValue(QDBusVariant(property->get(*m_api))));
    });
}

QDBusMessage PlugInInstanceObject::setProperty(const QDBusMessage &message)
{
    if (message.signature() != QLatin1String("ssv"))
        return message.createErrorReply(kInvalidArgs,
                                        QStringLiteral("Set takes (s interface, s property, v value)"));
    const QList<QVariant> args = message.arguments();
    if (!interfaceMatches(args.value(0).toString()))
        return message.createErrorReply(kUnknownInterface,
                                        QStringLiteral("No such interface: ") +
                                            LnsError::nameInText(args.value(0).toString()));
    const Property *property = findProperty(args.value(1).toString());
    if (!property)
        return message.createErrorReply(kUnknownProperty, QStringLiteral("No such property: ") +
                                                              LnsError::nameInText(args.value(1).toString()));
    const QVariant value = args.value(2).value<QDBusVariant>().variant();
    if (signatureOf(value) != QLatin1String(property->signature))
        return message.createErrorReply(
            kInvalidArgs, QStringLiteral("Property ") + QLatin1String(property->name) +
                              QStringLiteral(" has the type ") + QLatin1String(property->signature));
    return guarded(message, [&] {
        property->set(*m_api, value);
        return message.createReply();
    });
}

QDBusMessage PlugInInstanceObject::getAllProperties(const QDBusMessage &message)
{
    if (message.signature() != QLatin1String("s"))
        return message.createErrorReply(kInvalidArgs, QStringLiteral("GetAll takes (s interface)"));
    if (!interfaceMatches(message.arguments().value(0).toString()))
        return message.createErrorReply(kUnknownInterface,
                                        QStringLiteral("No such interface: ") +
                                            LnsError::nameInText(message.arguments().value(0).toString()));
    return guarded(message, [&] {
        QVariantMap all;
        for (const Property &property : properties())
            all.insert(QLatin1String(property.name), property.get(*m_api));
        return message.createReply(QVariant::fromValue(all));
    });
}

QString PlugInInstanceObject::introspect(const QString &) const
{
    return interfaceXml();
}

QString PlugInInstanceObject::interfaceXml()
{
    QString xml = QStringLiteral("  <interface name=\"%1\">\n"
                                 "    <method name=\"SendCommand\">\n"
                                 "      <arg name=\"commandId\" type=\"i\" direction=\"in\"/>\n"
                                 "      <arg name=\"objectClassId\" type=\"n\" direction=\"in\"/>\n"
                                 "      <arg name=\"objectName\" type=\"s\" direction=\"in\"/>\n"
                                 "    </method>\n")
                      .arg(QLatin1String(Interface));
    for (const Property &property : properties())
        xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\"/>\n")
                   .arg(QLatin1String(property.name), QLatin1String(property.signature),
                        property.readOnly ? QStringLiteral("read") : QStringLiteral("readwrite"));
    xml += QStringLiteral("  </interface>\n");
    return xml;
}
