#include "ValueCodec.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>

namespace {

TypeField field(bool isSigned, int bytes, double scale, int decimals, double min, double max)
{
    TypeField f;
    f.isSigned = isSigned;
    f.bytes = bytes;
    f.scale = scale;
    f.decimals = decimals;
    f.min = min;
    f.max = max;
    return f;
}

QHash<QString, TypeDef> makeStandardTypes()
{
    QHash<QString, TypeDef> types;
    TypeDef state;
    state.name = QStringLiteral("SNVT_state");
    state.encoding = TypeDef::Encoding::Bits;
    state.items = 16;
    state.defaultText = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    types.insert(state.name, state);

    TypeDef sw;
    sw.name = QStringLiteral("SNVT_switch");
    sw.fields = {field(false, 1, 0.5, 1, 0.0, 100.0), field(true, 1, 1.0, 0, -1.0, 1.0)};
    sw.defaultText = QStringLiteral("0.0 0");
    types.insert(sw.name, sw);

    TypeDef flow;
    flow.name = QStringLiteral("SNVT_flow");
    flow.fields = {field(false, 2, 1.0, 0, 0.0, 65534.0)};
    flow.defaultText = QStringLiteral("0");
    types.insert(flow.name, flow);

    TypeDef speed;
    speed.name = QStringLiteral("SNVT_speed_mil");
    speed.fields = {field(false, 2, 0.001, 3, 0.0, 65.535)};
    speed.defaultText = QStringLiteral("0.000");
    types.insert(speed.name, speed);
    return types;
}

[[noreturn]] void invalid(const QString &type, const QString &text, const QString &reason)
{
    throw LnsError(ValueCodec::InvalidValueFormat,
                   QStringLiteral("Value \"%1\" of %2 is not valid: %3").arg(text, type, reason));
}

QString rangeText(const TypeField &f)
{
    return QStringLiteral("%1 to %2")
        .arg(QString::number(f.min, 'f', f.decimals), QString::number(f.max, 'f', f.decimals));
}

// The scale as a whole number over a power of ten (0.01 = 1 / 10^2, 0.5 = 5 / 10^1); false when it
// has more than six decimals or is out of the range the exact rounding below handles.
bool decimalScale(double scale, qint64 &whole, int &decimals)
{
    double power = 1.0;
    for (decimals = 0; decimals <= 6; ++decimals, power *= 10.0) {
        const double scaled = scale * power;
        if (scaled < 1.0 || scaled > 1e12)
            continue;
        whole = std::llround(scaled);
        if (std::fabs(scaled - double(whole)) <= 1e-9 * scaled)
            return true;
    }
    return false;
}

// The number text in units of the field's scale, rounded to the nearest unit with ties away from
// zero. The tie is judged on the decimal text itself: in binary floating point "0.145" V is a little
// less than 14.5 units of 0.01 V and would round down. `text` matches [-+]?[0-9]+(\.[0-9]+)? and its
// value was checked to be well inside the 64-bit range.
qint64 roundedUnits(const QString &text, double scale)
{
    qint64 scaleWhole = 0;
    int scaleDecimals = 0;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? text : text.left(point);
    const qsizetype digitsBefore =
        integerPart.size() -
        (integerPart.startsWith(QLatin1Char('-')) || integerPart.startsWith(QLatin1Char('+')) ? 1 : 0);
    if (!decimalScale(scale, scaleWhole, scaleDecimals) || digitsBefore > 19)
        return std::llround(text.toDouble() / scale);

    // value = digits / 10^fraction; units = value / (scaleWhole / 10^scaleDecimals). Decimals beyond
    // the ninth are dropped: a tie of a scale with at most six decimals has at most seven, so dropping
    // later digits never moves a value across a tie.
    const bool negative = text.startsWith(QLatin1Char('-'));
    __int128 digits = 0;
    int fraction = 0;
    bool afterPoint = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c.isDigit()) {
            if (afterPoint && fraction == 9)
                break;
            digits = digits * 10 + (c.unicode() - '0');
            fraction += afterPoint ? 1 : 0;
        }
    }
    __int128 numerator = digits;
    for (int i = 0; i < scaleDecimals; ++i)
        numerator *= 10;
    __int128 denominator = scaleWhole;
    for (int i = 0; i < fraction; ++i)
        denominator *= 10;
    __int128 units = numerator / denominator;
    if (2 * (numerator % denominator) >= denominator)
        ++units;
    return qint64(negative ? -units : units);
}

} // namespace

ValueCodec::ValueCodec(const ResourceSet *deviceTypes) : m_deviceTypes(deviceTypes) {}

QString ValueCodec::plainTypeName(const QString &type)
{
    QString name = type.trimmed();
    if (name.startsWith(QLatin1Char('#'))) {
        // "#<program ID>[<scope>].<type>"
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        name = dot < 0 ? QString() : name.mid(dot + 1);
    }
    const qsizetype hash = name.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        name.truncate(hash);
    return name;
}

const TypeDef *ValueCodec::standardType(const QString &plainName)
{
    static const QHash<QString, TypeDef> types = makeStandardTypes();
    const auto it = types.constFind(plainName);
    return it == types.constEnd() ? nullptr : &it.value();
}

const TypeDef *ValueCodec::typeDef(const QString &type) const
{
    const QString name = plainTypeName(type);
    if (const TypeDef *t = standardType(name))
        return t;
    return m_deviceTypes ? m_deviceTypes->type(name) : nullptr;
}

bool ValueCodec::knowsType(const QString &type) const
{
    return typeDef(type) != nullptr;
}

int ValueCodec::rawSize(const QString &type) const
{
    const TypeDef *t = typeDef(type);
    return t ? t->rawSize() : -1;
}

QString ValueCodec::format(const QString &type, const QByteArray &raw) const
{
    const TypeDef *t = typeDef(type);
    return t ? formatWith(*t, raw) : formatHex(raw);
}

QByteArray ValueCodec::parse(const QString &type, const QString &text) const
{
    return parse(type, text, -1);
}

QByteArray ValueCodec::parse(const QString &type, const QString &text, int expectedSize) const
{
    const TypeDef *t = typeDef(type);
    return t ? parseWith(*t, text) : parseHex(plainTypeName(type), text, expectedSize);
}

QByteArray ValueCodec::defaultValue(const QString &type) const
{
    const TypeDef *t = typeDef(type);
    return t ? parseWith(*t, t->defaultText) : QByteArray();
}

QString ValueCodec::formatWith(const TypeDef &t, const QByteArray &raw)
{
    if (raw.size() != t.rawSize())
        throw LnsError(WrongRawSize, QStringLiteral("Raw value of %1 has %2 bytes, %3 expected")
                                         .arg(t.name)
                                         .arg(raw.size())
                                         .arg(t.rawSize()));
    QStringList parts;
    if (t.encoding == TypeDef::Encoding::Bits) {
        // Item 1 is the most significant bit of the first byte.
        for (int i = 0; i < t.items; ++i)
            parts.append((quint8(raw[i / 8]) >> (7 - i % 8)) & 1 ? QStringLiteral("1") : QStringLiteral("0"));
        return parts.join(QLatin1Char(','));
    }
    int pos = 0;
    for (const TypeField &f : t.fields) {
        quint64 u = 0;
        for (int b = 0; b < f.bytes; ++b)
            u = (u << 8) | quint8(raw[pos + b]);
        pos += f.bytes;
        qint64 v = qint64(u);
        if (f.isSigned && (u >> (8 * f.bytes - 1)) & 1)
            v -= qint64(1) << (8 * f.bytes);
        parts.append(QString::number(double(v) * f.scale, 'f', f.decimals));
    }
    return parts.join(t.separator);
}

QByteArray ValueCodec::parseWith(const TypeDef &t, const QString &text)
{
    QByteArray raw;
    if (t.encoding == TypeDef::Encoding::Bits) {
        const QStringList items = text.split(QLatin1Char(','));
        const QString expected =
            QStringLiteral("%1 items of 0 or 1 separated by \",\" expected").arg(t.items);
        if (items.size() != t.items)
            invalid(t.name, text, expected);
        raw.fill('\0', t.rawSize());
        for (int i = 0; i < t.items; ++i) {
            const QString item = items[i].trimmed();
            if (item == QLatin1String("1"))
                raw[i / 8] = char(quint8(raw[i / 8]) | (0x80 >> (i % 8)));
            else if (item != QLatin1String("0"))
                invalid(t.name, text, expected);
        }
        return raw;
    }
    static const QRegularExpression numberRe(QStringLiteral("^[-+]?[0-9]+(\\.[0-9]+)?$"));
    // Compiled once: a regular expression built per call costs a compilation on every value.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = t.fields.size() == 1              ? QStringList{text.trimmed()}
                              : t.separator.trimmed().isEmpty() ? text.trimmed().split(blanks)
                                                                : text.trimmed().split(t.separator);
    if (parts.size() != t.fields.size()) {
        invalid(t.name, text,
                t.fields.size() == 1 ? QStringLiteral("a number expected")
                                     : QStringLiteral("%1 numbers separated by \"%2\" expected")
                                           .arg(t.fields.size())
                                           .arg(t.separator));
    }
    for (int i = 0; i < t.fields.size(); ++i) {
        const TypeField &f = t.fields[i];
        const QString part = parts[i].trimmed();
        if (!numberRe.match(part).hasMatch())
            invalid(t.name, text,
                    parts.size() == 1 ? QStringLiteral("a number expected")
                                      : QStringLiteral("\"%1\" is not a number").arg(part));
        // More decimals than the format shows are rounded to the field's resolution, halfway values
        // away from zero (docs/formats.md).
        const double scaled = part.toDouble() / f.scale;
        const qint64 rawMin = std::llround(f.min / f.scale);
        const qint64 rawMax = std::llround(f.max / f.scale);
        const qint64 v = std::fabs(scaled) < 9e15 ? roundedUnits(part, f.scale) : 0;
        if (!(std::fabs(scaled) < 9e15) || v < rawMin || v > rawMax)
            throw LnsError(ValueOutOfRange, QStringLiteral("Value \"%1\" of %2 is out of range: %3 allowed")
                                                .arg(text, t.name, rangeText(f)));
        for (int b = f.bytes - 1; b >= 0; --b)
            raw.append(char((quint64(v) >> (8 * b)) & 0xFF));
    }
    return raw;
}

QString ValueCodec::formatHex(const QByteArray &raw)
{
    QStringList parts;
    for (char c : raw)
        parts.append(QStringLiteral("%1").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper());
    return parts.join(QLatin1Char(' '));
}

QByteArray ValueCodec::parseHex(const QString &type, const QString &text, int expectedSize)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString expected =
        expectedSize >= 0 ? QStringLiteral("%1 hex bytes separated by blanks expected").arg(expectedSize)
                          : QStringLiteral("hex bytes separated by blanks expected");
    if (parts.isEmpty() || parts.size() > 255 || (expectedSize >= 0 && parts.size() != expectedSize))
        invalid(type, text, expected);
    QByteArray raw;
    for (const QString &p : parts) {
        bool ok = false;
        const uint v = p.toUInt(&ok, 16);
        if (!ok || p.size() != 2 || p.startsWith(QLatin1Char('+')))
            invalid(type, text, expected);
        raw.append(char(v));
    }
    return raw;
}
