#pragma once

#include "platform/core/FileStamp.h"

#include <QString>
#include <optional>

// The answers of a device session's mode look-up (DrfLookUp), kept for the next session of the process:
// the narrowest scope whose resource files describe a functional profile for a program ID, or none.
// An answer is kept only while the files it was worked out from rest (the catalog's index and the
// resource files and folders consulted) and only when none of them had just changed; a session whose
// sources changed works the answer out again.
class ProfileScopes
{
public:
    ProfileScopes() = delete;

    // The kept answer for the profile key: a scope 3..6, 0 for "described in no scope", nothing when no
    // answer is kept or its sources changed. typesFolder is the folder as given to OpenCatalog.
    static std::optional<int> kept(const QString &typesFolder, const QString &programId, int profileKey);
    // Whether any answer is kept for the folder and program ID (valid or not).
    static bool anyKept(const QString &typesFolder, const QString &programId);
    // Keeps an answer worked out from the catalog of typesFolder and the files consulted.
    static void keep(const QString &typesFolder, const QString &programId, int profileKey, int scope,
                     const SourceFiles &consulted);
    // The index file of the catalog in typesFolder, which every answer depends on.
    static QString indexFileOf(const QString &typesFolder);
    static void forgetAll();
};
