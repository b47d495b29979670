#pragma once

#include "platform/xif/XifDocument.h"
#include "platform/xif/XifError.h"

#include <QByteArray>
#include <QString>

// Reads a device interface file in the text format described in docs/formats.md. Never crashes or
// hangs on bad input: every problem throws XifError with the file, the line and the reason.
class XifReader
{
public:
    // Limits that keep hostile files cheap to reject.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;
    static constexpr int MaxLineLength = 4096;

    static XifDocument read(const QString &path);
    // `fileName` names the source in errors.
    static XifDocument parse(const QByteArray &content, const QString &fileName);
};

// The program ID as the plug-in reads it from a XIF (see docs/formats.md): line 4, or line 5 when
// line 4 is blank after trimming; a line starting with "8" or above gives the eight groups joined
// (16 characters, as written); otherwise each group gives one character ("00" a blank) followed by
// eight blanks. Empty when the path does not end in ".XIF" in any case. Throws XifError when the
// file cannot be opened, has fewer lines than needed, or a line up to the program ID is longer than
// MaxLineLength: reading stops there, so a huge file without line breaks is not read to its end.
QString readXifProgramId(const QString &path);
