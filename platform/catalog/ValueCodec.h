#pragma once

#include "platform/catalog/ResourceSet.h"
#include "platform/core/LnsError.h"

#include <QByteArray>
#include <QString>

// Formats raw values as text and parses text to raw values by type name. The standard types
// SNVT_state, SNVT_switch, SNVT_flow and SNVT_speed_mil are built in; device-specific types come
// from a resource set. Without one, a device-specific type is shown as hex bytes ("0A 3F") and
// parsed back from that form.
//
// Type names may carry the qualifiers used by the object server: "SNVT_flow#SI" and
// "#9000B3500A040440[3].UNVT_voltAI" both name the plain type.
//
// Errors (LnsError, source "LNS Object Server"):
//   4001 value out of range      4002 invalid value format      4003 raw value of wrong size
class ValueCodec
{
public:
    enum ErrorNumber { ValueOutOfRange = 4001, InvalidValueFormat = 4002, WrongRawSize = 4003 };

    explicit ValueCodec(const ResourceSet *deviceTypes = nullptr);

    // The type is built in or defined by the resource set.
    bool knowsType(const QString &type) const;
    // Raw size in bytes; -1 when the type is not known.
    int rawSize(const QString &type) const;
    QString format(const QString &type, const QByteArray &raw) const;
    QByteArray parse(const QString &type, const QString &text) const;
    // For unknown types the hex form must give exactly `expectedSize` bytes (when >= 0).
    QByteArray parse(const QString &type, const QString &text, int expectedSize) const;
    // The type's default raw value; zero bytes of the type's size for built-in types; empty when unknown.
    QByteArray defaultValue(const QString &type) const;
    // The definition used for a type, or nullptr.
    const TypeDef *typeDef(const QString &type) const;

    // "SNVT_flow#SI" → "SNVT_flow", "#9000B3500A040440[3].UNVT_voltAI" → "UNVT_voltAI".
    static QString plainTypeName(const QString &type);
    // Built-in standard types.
    static const TypeDef *standardType(const QString &plainName);
    // The conversions of one type definition; errors name `t.name`.
    static QString formatWith(const TypeDef &t, const QByteArray &raw);
    static QByteArray parseWith(const TypeDef &t, const QString &text);
    // Hex form of raw bytes, "0A 3F", and back.
    static QString formatHex(const QByteArray &raw);
    static QByteArray parseHex(const QString &type, const QString &text, int expectedSize);

private:
    const ResourceSet *m_deviceTypes;
};
