// Resource-file parsers: the line parser, the type file and the functional profile file. A type file
// that loads has consistent types: its default, zero, and each field at its minimum, one step above
// it, one step below its maximum and at its maximum format to a text that parses back to the same raw
// value (zero may be out of range).
#include "FuzzCheck.h"
#include "platform/catalog/ResourceFileParser.h"
#include "platform/catalog/ValueCodec.h"

#include <algorithm>
#include <cmath>

namespace {

// The raw value with every numeric field at `steps` steps from its minimum (from its maximum when
// `fromMax`), clamped to the range.
QByteArray rawAt(const TypeDef &t, qint64 steps, bool fromMax)
{
    QByteArray raw;
    for (const TypeField &f : t.fields) {
        const qint64 low = std::llround(f.min / f.scale);
        const qint64 high = std::llround(f.max / f.scale);
        qint64 v = fromMax ? high - steps : low + steps;
        v = std::clamp(v, low, high);
        for (int b = f.bytes - 1; b >= 0; --b)
            raw.append(char((quint64(v) >> (8 * b)) & 0xFF));
    }
    return raw;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        ResourceFileParser::sections(content, QStringLiteral("fuzz.ini"));
    } catch (const ResourceFileError &e) {
        fuzzRequire(!e.reason().isEmpty(), QStringLiteral("error without a reason"));
    }
    try {
        ResourceSet profiles;
        ResourceFileParser::parseProfileFile(content, QStringLiteral("fuzz.fpt"), profiles);
    } catch (const ResourceFileError &e) {
        fuzzRequire(!e.reason().isEmpty(), QStringLiteral("error without a reason"));
    }
    ResourceSet set;
    try {
        ResourceFileParser::parseTypeFile(content, QStringLiteral("fuzz.typ"), set);
    } catch (const ResourceFileError &e) {
        fuzzRequire(!e.reason().isEmpty(), QStringLiteral("error without a reason"));
        return 0;
    }
    for (const QString &name : set.typeNames()) {
        const TypeDef *t = set.type(name);
        fuzzRequire(t != nullptr, QStringLiteral("listed type %1 missing").arg(name));
        QByteArray raw;
        try {
            raw = ValueCodec::parseWith(*t, t->defaultText);
        } catch (const LnsError &e) {
            fuzzRequire(false, QStringLiteral("default of %1 does not parse: %2").arg(name, e.description()));
        }
        QList<QByteArray> values{raw, QByteArray(t->rawSize(), '\0')};
        if (t->encoding == TypeDef::Encoding::Numeric)
            values << rawAt(*t, 0, false) << rawAt(*t, 1, false) << rawAt(*t, 1, true) << rawAt(*t, 0, true);
        for (const QByteArray &value : std::as_const(values)) {
            QString shown;
            QByteArray back;
            try {
                shown = ValueCodec::formatWith(*t, value);
                back = ValueCodec::parseWith(*t, shown);
            } catch (const LnsError &e) {
                if (value == values[1] && value != raw && e.number() == ValueCodec::ValueOutOfRange)
                    continue; // zero need not be in range
                fuzzRequire(false, QStringLiteral("%1: %2 -> %3: %4")
                                       .arg(name, QString::fromLatin1(value.toHex(' ')), fuzzShow(shown),
                                            e.description()));
            }
            fuzzRequire(back == value, QStringLiteral("%1: [%2] shows as %3 and parses to [%4]")
                                           .arg(name, QString::fromLatin1(value.toHex(' ')), fuzzShow(shown),
                                                QString::fromLatin1(back.toHex(' '))));
        }
    }
    return 0;
}
