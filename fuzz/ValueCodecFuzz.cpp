// Value codec. Input: a type name, a value text, then raw bytes (fields split at NUL bytes), against
// the built-in standard types and the controller's resource set. Properties: a text that parses gives
// a raw value whose text parses to the same raw value (parse -> format -> parse keeps the raw value);
// raw bytes of the type's size format to a text that parses back to them, or that is out of range.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "platform/catalog/ResourceSet.h"
#include "platform/catalog/ValueCodec.h"

#include <optional>

namespace {

const ResourceSet *deviceTypes = nullptr;

QString hex(const QByteArray &raw)
{
    return QString::fromLatin1(raw.toHex(' '));
}

std::optional<QByteArray> parsed(const ValueCodec &codec, const QString &type, const QString &text, int size,
                                 int *error = nullptr)
{
    try {
        return codec.parse(type, text, size);
    } catch (const LnsError &e) {
        fuzzRequire(!e.description().isEmpty(), QStringLiteral("error without a description"));
        if (error)
            *error = e.number();
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const QByteArray source = qgetenv("ZX_SOURCE_DIR");
    const QString folder =
        (source.isEmpty() ? QStringLiteral(ZX_SOURCE_DIR_DEFAULT) : QString::fromLocal8Bit(source)) +
        QStringLiteral("/resources/types/User/Vorivovi Kelm GmbH/Vorivovi Kelm GmbH");
    deviceTypes = new ResourceSet(ResourceSet::load(folder));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString type = QString::fromUtf8(input.field());
    const QString text = QString::fromUtf8(input.field());
    const QByteArray raw = input.rest();

    for (const ValueCodec &codec : {ValueCodec(), ValueCodec(deviceTypes)}) {
        // Unknown types are hex bytes; give them the raw field's size when it has one.
        const int expected = codec.knowsType(type) ? -1 : (raw.isEmpty() ? -1 : int(raw.size()));
        if (const std::optional<QByteArray> first = parsed(codec, type, text, expected)) {
            const QString shown = codec.format(type, *first);
            const std::optional<QByteArray> second = parsed(codec, type, shown, expected);
            fuzzRequire(second.has_value() && *second == *first,
                        QStringLiteral("%1 %2 -> [%3] -> %4 does not parse back")
                            .arg(type, fuzzShow(text), hex(*first), fuzzShow(shown)));
            fuzzRequire(codec.format(type, *second) == shown, QStringLiteral("format is not stable"));
        }

        const int rawSize = codec.rawSize(type);
        if (raw.isEmpty() || (rawSize >= 0 && raw.size() != rawSize) || raw.size() > 255)
            continue;
        const QString shown = codec.format(type, raw);
        int error = 0;
        const std::optional<QByteArray> back =
            parsed(codec, type, shown, rawSize >= 0 ? -1 : int(raw.size()), &error);
        fuzzRequire((back.has_value() && *back == raw) || (!back && error == ValueCodec::ValueOutOfRange),
                    QStringLiteral("[%1] of %2 formats as %3, which gives %4 (error %5)")
                        .arg(hex(raw), type, fuzzShow(shown), back ? hex(*back) : QString())
                        .arg(error));
    }
    return 0;
}
