#pragma once

#include "ProfileText.h"

#include <QString>
#include <optional>

// Reading and writing single strings of INI ("profile") files with the Windows profile rules:
//
// - "[section]" lines open a section (name between "[" and the last "]", blanks trimmed);
//   "key=value" lines inside a section hold values (key and value trimmed of blanks). Lines starting
//   with ";" are comments; other lines (no "=", a "[" without "]", text before the first section) are
//   kept as they are and skipped by the reader.
// - Section and key names compare without regard to case. A missing file, section or key gives the
//   default. The first matching key wins when a name is repeated.
// - A value enclosed in matching double (or single) quotes loses the quotes on read.
// - readString fills a buffer of bufferSize characters including its terminating zero, as the Windows
//   call does: at most bufferSize - 1 characters come back (254 for the usual buffer of 255). The
//   default is cut the same way.
// - writeString replaces an existing key's line in place (as "key=value", the key spelled as in the
//   file) and keeps every other line byte for byte; a new key goes after the last key line of its
//   section, a new section with its key at the end of the file. A line ends in "\r\n", "\n" or a lone
//   "\r", for the reader and the writer alike; added lines end as the file's first line does ("\n" for a
//   new file or one without any line ending). The file is created on the first write when its folder
//   exists; folders are never created. The new content replaces the file atomically (a sibling file
//   renamed over it), so a failed or interrupted write, a full disk included, leaves the old file intact.
// - Names and values that would change the file's structure are refused by writeString (false): line
//   breaks anywhere, an empty section or key name, a key containing "=" or starting with "[" or ";".
// - Files are read and written as UTF-8 (a leading byte order mark is kept and ignored).
class ProfileFile
{
public:
    ProfileFile() = delete;

    static QString readString(const QString &file, const QString &section, const QString &key,
                              const QString &defaultValue, int bufferSize = 255);
    // The file read once for many keys (ProfileText::read gives what readString would); empty when the
    // file is missing or cannot be read. A reader of many keys uses this: readString reads and parses
    // the whole file for each key.
    static ProfileText read(const QString &file);
    // True when the file now holds the value.
    static bool writeString(const QString &file, const QString &section, const QString &key,
                            const QString &value);

    // The file's content to change in memory (empty for a file that does not exist yet), written back
    // whole with AtomicFile; nothing when its folder does not exist or it cannot be read (`error` says
    // why).
    static std::optional<ProfileText> load(const QString &file, QString *error = nullptr);
};
