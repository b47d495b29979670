// XFB reader: any bytes are rejected with a reason or decode to a document that survives a round
// trip. The first byte chooses between the input as a whole file and the input as the payload of a
// file with a correct header and checksum, so the fuzzer gets past the checksum to the structure.
#include "FuzzCheck.h"
#include "platform/xif/Crc32.h"
#include "platform/xif/XfbFile.h"

namespace {

void putU32(QByteArray &b, quint32 v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.append(char((v >> s) & 0xFF));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QByteArray file;
    if (data[0] & 1) {
        file = QByteArray("ZXFB", 4);
        file.append(char(XfbFile::Version >> 8));
        file.append(char(XfbFile::Version & 0xFF));
        putU32(file, quint32(rest.size()));
        file += rest;
        putU32(file, crc32(rest));
    } else {
        file = rest;
    }
    XifDocument doc;
    try {
        doc = XfbFile::decode(file, QStringLiteral("fuzz.XFB"));
    } catch (const XifError &error) {
        fuzzRequire(!error.reason().isEmpty(), QStringLiteral("error without a reason"));
        return 0;
    }
    XifDocument again;
    try {
        again = XfbFile::decode(XfbFile::encode(doc), QStringLiteral("again.XFB"));
    } catch (const XifError &error) {
        fuzzRequire(false, QStringLiteral("a decoded document does not encode back: ") + error.message());
    }
    fuzzRequire(again == doc, QStringLiteral("decode(encode(document)) changed the document"));
    return 0;
}
