#pragma once

#include "platform/xif/XifDocument.h"
#include "platform/xif/XifError.h"

#include <QString>

// The compiled form of a XIF: magic "ZXFB", a format version, the parsed document and a CRC-32
// (layout in docs/formats.md). The file is written atomically.
class XfbFile
{
public:
    static constexpr quint16 Version = 1;

    // Throws XifError when the file cannot be written.
    static void write(const XifDocument &doc, const QString &path);
    // Throws XifError on a missing file, bad magic, unknown version, wrong checksum or truncation.
    static XifDocument read(const QString &path);
    // The file's bytes, and back; `fileName` names the source in errors.
    static QByteArray encode(const XifDocument &doc);
    static XifDocument decode(const QByteArray &data, const QString &fileName);
    // The XFB path of a XIF: the last three characters replaced by "XFB".
    static QString pathFor(const QString &xifPath);
};
