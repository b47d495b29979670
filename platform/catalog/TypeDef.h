#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One numeric field of a type's raw value: an integer of 1, 2 or 4 bytes (big-endian, as on the
// network), shown as raw × scale with a fixed number of decimals and limited to [min, max] in
// engineering units.
struct TypeField
{
    bool isSigned = false;
    int bytes = 2;
    double scale = 1.0;
    int decimals = 0;
    double min = 0.0;
    double max = 0.0;
};

// A data type as the resource files (or the built-in standard types) define it.
struct TypeDef
{
    enum class Encoding {
        Numeric, // one or more TypeField, shown joined by `separator` (a blank)
        Bits     // `items` single bits, item 1 = most significant bit of byte 0; shown "0,1,..."
    };

    QString name; // "UNVT_voltAI", "UCPTsetVmax", "SNVT_state"
    Encoding encoding = Encoding::Numeric;
    QList<TypeField> fields; // Numeric
    int items = 0;           // Bits
    QString separator = QStringLiteral(" ");
    QString defaultText;   // default value in display form
    bool readOnly = false; // written only by the device (e.g. a firmware version)
    QString description;

    int rawSize() const;
};
