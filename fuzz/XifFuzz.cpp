// XIF reader and the XFB round trip: a XIF that reads encodes to an XFB that decodes to the same
// document, and encoding is stable.
#include "FuzzCheck.h"
#include "platform/xif/XfbFile.h"
#include "platform/xif/XifReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    XifDocument doc;
    try {
        doc = XifReader::parse(content, QStringLiteral("fuzz.xif"));
    } catch (const XifError &error) {
        fuzzRequire(error.line() >= 0 && !error.reason().isEmpty(), QStringLiteral("error without a reason"));
        return 0;
    }
    const QByteArray encoded = XfbFile::encode(doc);
    XifDocument decoded;
    try {
        decoded = XfbFile::decode(encoded, QStringLiteral("fuzz.XFB"));
    } catch (const XifError &error) {
        fuzzRequire(false, QStringLiteral("the XFB of a good XIF does not decode: ") + error.message());
    }
    fuzzRequire(decoded == doc, QStringLiteral("the XFB round trip changed the document"));
    fuzzRequire(XfbFile::encode(decoded) == encoded, QStringLiteral("encoding is not stable"));
    return 0;
}
