#pragma once

#include "platform/catalog/ResourceSet.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The resource catalog: an index, kept in "<Types>/catalog.ini", of the resource sets found below
// catalogued folders (format in docs/formats.md). Each operation returns a status, 0 on success.
//
// File kinds: 3 = the type file of a set, 4 = its functional profile file.
// Scopes: 3 matches the manufacturer, 4 adds the device class, 5 the usage, 6 the whole program ID.
class ResourceCatalog
{
public:
    enum Status : quint32 {
        Ok = 0,
        CannotOpenCatalog = 1, // folder missing, index unreadable
        InvalidHandle = 2,
        InvalidArgument = 3, // bad program ID, scope, kind or folder
        NotInCatalog = 4,    // no resource set of that scope matches the program ID
        CannotOpenFile = 5,  // resource file missing or malformed
        ProfileNotFound = 6,
        CannotWriteCatalog = 7, // index not written, or catalog opened read-only (mode 1)
    };
    enum FileKind { TypeFile = 3, ProfileFile = 4 };
    enum OpenMode { ReadWrite = 0, ReadOnly = 1 };

    struct CatalogHandle; // opaque
    struct FileHandle;    // opaque
    using Catalog = std::shared_ptr<CatalogHandle>;
    using File = std::shared_ptr<FileHandle>;

    // `folder` is the "Types" folder; "\"-paths are resolved as LnsPaths::toLocal does.
    static quint32 OpenCatalog(const QString &folder, int mode, Catalog &handle);
    static quint32 FindFile(const Catalog &handle, const QString &programId, int scope, int kind,
                            int reserved, QString &path, int &fileValue);
    static quint32 OpenFile(const QString &path, int kind, int fileValue, int reserved, File &fileHandle);
    static quint32 FindProfile(const File &fileHandle, int key);
    static quint32 CloseFile(File &fileHandle);
    // The files an open resource file was read from (its type file and its profile file).
    static QStringList filesOf(const File &fileHandle);
    static quint32 CloseCatalog(Catalog &handle);
    // Adds a folder to the catalogued folders (saved at once); its sets are found after RefreshCatalog.
    static quint32 AddCatalogFolder(const Catalog &handle, const QString &folder);
    // Scans the catalogued folders again and saves the index.
    static quint32 RefreshCatalog(const Catalog &handle);

    // The narrowest resource set (scope 6, 5, 4, then 3) catalogued below "<lonWorksFolder>/Types"
    // for the program ID; nullopt when none is found or it does not load.
    static std::optional<ResourceSet> findResourceSet(const QString &lonWorksFolder,
                                                      const QString &programId);

    // True when the key agrees with the program ID on the fields that the scope names.
    static bool scopeMatches(const QString &setKey, const QString &programId, int scope);
    // Name of the index file inside the Types folder.
    static QString indexFileName() { return QStringLiteral("catalog.ini"); }
};
