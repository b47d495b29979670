#pragma once

#include <QString>

// Conversions between hexadecimal text and 32-bit numbers, as command registration uses them.
class HexConversion
{
public:
    // The number a hexadecimal text stands for. Upper and lower case are alike; a prefix ending in "H"
    // ("&H41") or "X" ("0x40") is dropped. The text must give itself back through HexText with as many
    // digits as it has: anything else ("4G", more than eight digits, a value above 0x7FFFFFFF) throws
    // LnsError 5 "Invalid procedure call or argument". The empty text is 0.
    static qint32 HexToInt(const QString &text);
    // The value in upper-case hexadecimal (negative values as their 32-bit two's complement), padded on
    // the left with "0" and cut to the rightmost `digits` characters.
    static QString HexText(qint32 value, int digits);

    // Number, description and source of the error HexToInt throws.
    static constexpr int InvalidArgument = 5;
    static QString invalidArgumentText() { return QStringLiteral("Invalid procedure call or argument"); }
    static QString errorSource() { return QStringLiteral("ZX01"); }
};
