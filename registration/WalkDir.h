#pragma once

#include <QString>
#include <QStringList>

// The depth-first search of a folder tree for the XIF of a program ID.
class WalkDir
{
public:
    // Searches `folder` (ending in a separator) and the folders below it for the first XIF whose program
    // ID (ReadXifProgramId) has the key's first 14 characters, exactly, and the key's model byte (its
    // last two characters) or a model in the accepted range 0x40..0x40. The XIF files of a folder, by
    // name, come before its subfolders, by name; names beginning with "." are not entered. The key is
    // changed to upper case in place. A candidate that cannot be read is passed over and the search goes
    // on; each one is named in `unreadable` ("<file>:<line>: <reason>") when it is given.
    static QString SearchXif(const QString &folder, QString &key, QStringList *unreadable = nullptr);

    // True when the path names a folder. A symbolic link is not one, so a link that points back up the
    // tree cannot make the search go round for ever.
    static bool IsFolder(const QString &path);

    static constexpr int AcceptedModelFirst = 0x40;
    static constexpr int AcceptedModelLast = 0x40;
};
