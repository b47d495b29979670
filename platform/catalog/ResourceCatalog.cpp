#include "ResourceCatalog.h"

#include "ResourceFileParser.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/LnsPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

struct SetEntry
{
    QString key;
    int scope = 0;
    QString typeFile; // as stored: relative to the Types folder when inside it
};

// Scans stop this deep below a catalogued folder, so a link loop or a huge tree cannot hang a refresh.
constexpr int MaxScanDepth = 8;

bool isProgramId(const QString &id)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{16}$"));
    return re.match(id).hasMatch();
}

} // namespace

struct ResourceCatalog::CatalogHandle
{
    QString folder; // local path of the Types folder
    int mode = ReadOnly;
    QStringList folders;
    QList<SetEntry> sets;
    bool open = true;

    QString indexPath() const { return QDir(folder).filePath(ResourceCatalog::indexFileName()); }
    QString absolute(const QString &stored) const
    {
        return QDir::isAbsolutePath(stored) ? stored : QDir(folder).filePath(stored);
    }
    QString stored(const QString &local) const
    {
        const QString rel = QDir(folder).relativeFilePath(local);
        return rel.startsWith(QLatin1String("..")) ? QDir::cleanPath(local) : rel;
    }

    bool load()
    {
        QFileInfo info(indexPath());
        if (!info.exists())
            return true; // a Types folder nothing was catalogued in yet
        try {
            const auto sections =
                ResourceFileParser::sections(ResourceFileParser::readFile(indexPath()), indexPath());
            for (const auto &s : sections) {
                for (const auto &e : s.entries) {
                    if (s.name.compare(QLatin1String("Folders"), Qt::CaseInsensitive) == 0 &&
                        e.key.compare(QLatin1String("Folder"), Qt::CaseInsensitive) == 0) {
                        folders.append(e.value);
                    } else if (s.name.compare(QLatin1String("Sets"), Qt::CaseInsensitive) == 0 &&
                               e.key.compare(QLatin1String("Set"), Qt::CaseInsensitive) == 0) {
                        const QStringList t = e.value.split(QLatin1Char(' '));
                        SetEntry set;
                        bool ok = false;
                        set.key = t.value(0);
                        set.scope = t.value(1).toInt(&ok);
                        set.typeFile = t.mid(2).join(QLatin1Char(' '));
                        if (t.size() < 3 || !ok || !isProgramId(set.key) || set.typeFile.isEmpty())
                            return false;
                        sets.append(set);
                    }
                }
            }
        } catch (const ResourceFileError &) {
            return false;
        }
        return true;
    }

    bool save() const
    {
        QByteArray out =
            "# Resource catalog of this Types folder: catalogued folders and the resource sets found\n"
            "# below them at the last refresh. Format: docs/formats.md.\n[Folders]\n";
        for (const QString &f : folders)
            out += "Folder = " + f.toUtf8() + '\n';
        out += "\n[Sets]\n";
        for (const SetEntry &s : sets)
            out += "Set = " + s.key.toUtf8() + ' ' + QByteArray::number(s.scope) + ' ' + s.typeFile.toUtf8() +
                   '\n';
        return AtomicFile::write(indexPath(), out);
    }
};

struct ResourceCatalog::FileHandle
{
    ResourceSet set;
    int kind = TypeFile;
    bool open = true;
};

bool ResourceCatalog::scopeMatches(const QString &setKey, const QString &programId, int scope)
{
    if (!isProgramId(setKey) || !isProgramId(programId))
        return false;
    const QString a = setKey.toUpper();
    const QString b = programId.toUpper();
    switch (scope) {
    case 3: // manufacturer
        return a.mid(1, 5) == b.mid(1, 5);
    case 4: // + device class
        return a.mid(1, 9) == b.mid(1, 9);
    case 5: // + usage
        return a.mid(1, 11) == b.mid(1, 11);
    case 6: // the whole program ID
        return a == b;
    default:
        return false;
    }
}

quint32 ResourceCatalog::OpenCatalog(const QString &folder, int mode, Catalog &handle)
{
    handle.reset();
    if (mode != ReadWrite && mode != ReadOnly)
        return InvalidArgument;
    const QString local = LnsPaths::toLocal(folder);
    if (local.isEmpty() || !QFileInfo(local).isDir())
        return CannotOpenCatalog;
    auto h = std::make_shared<CatalogHandle>();
    h->folder = QDir(local).absolutePath();
    h->mode = mode;
    if (!h->load())
        return CannotOpenCatalog;
    handle = h;
    return Ok;
}

quint32 ResourceCatalog::FindFile(const Catalog &handle, const QString &programId, int scope, int kind, int,
                                  QString &path, int &fileValue)
{
    path.clear();
    fileValue = 0;
    if (!handle || !handle->open)
        return InvalidHandle;
    if (!isProgramId(programId) || scope < 3 || scope > 6 || (kind != TypeFile && kind != ProfileFile))
        return InvalidArgument;
    for (const SetEntry &s : handle->sets) {
        if (s.scope != scope || !scopeMatches(s.key, programId, scope))
            continue;
        const QString typeFile = handle->absolute(s.typeFile);
        if (kind == TypeFile) {
            path = typeFile;
        } else {
            const QFileInfo info(typeFile);
            path = info.dir().filePath(info.completeBaseName() + QStringLiteral(".fpt"));
            const QStringList files = info.dir().entryList(QDir::Files);
            for (const QString &name : files)
                if (name.compare(info.completeBaseName() + QStringLiteral(".fpt"), Qt::CaseInsensitive) == 0)
                    path = info.dir().filePath(name);
        }
        fileValue = s.scope;
        return Ok;
    }
    return NotInCatalog;
}

QStringList ResourceCatalog::filesOf(const File &fileHandle)
{
    if (!fileHandle)
        return {};
    return {fileHandle->set.typeFilePath(), fileHandle->set.profileFilePath()};
}

quint32 ResourceCatalog::OpenFile(const QString &path, int kind, int fileValue, int, File &fileHandle)
{
    fileHandle.reset();
    if (kind != TypeFile && kind != ProfileFile)
        return InvalidArgument;
    QString typeFile = path;
    if (kind == ProfileFile) {
        // The set is loaded through its type file, which has the profile file's base name.
        const QFileInfo info(path);
        typeFile.clear();
        const QStringList files = info.dir().entryList(QDir::Files);
        for (const QString &name : files)
            if (name.compare(info.completeBaseName() + QStringLiteral(".typ"), Qt::CaseInsensitive) == 0)
                typeFile = info.dir().filePath(name);
        if (typeFile.isEmpty())
            return CannotOpenFile;
    }
    try {
        auto h = std::make_shared<FileHandle>();
        h->set = ResourceSet::loadTypeFile(typeFile);
        h->kind = kind;
        if (fileValue != 0 && fileValue != h->set.scope())
            return CannotOpenFile; // the file changed since the catalog was refreshed
        fileHandle = h;
    } catch (const ResourceFileError &) {
        return CannotOpenFile;
    }
    return Ok;
}

quint32 ResourceCatalog::FindProfile(const File &fileHandle, int key)
{
    if (!fileHandle || !fileHandle->open)
        return InvalidHandle;
    return fileHandle->set.hasProfile(key) ? Ok : ProfileNotFound;
}

quint32 ResourceCatalog::CloseFile(File &fileHandle)
{
    if (!fileHandle || !fileHandle->open)
        return InvalidHandle;
    fileHandle->open = false;
    fileHandle.reset();
    return Ok;
}

quint32 ResourceCatalog::CloseCatalog(Catalog &handle)
{
    if (!handle || !handle->open)
        return InvalidHandle;
    handle->open = false;
    handle.reset();
    return Ok;
}

quint32 ResourceCatalog::AddCatalogFolder(const Catalog &handle, const QString &folder)
{
    if (!handle || !handle->open)
        return InvalidHandle;
    if (handle->mode != ReadWrite)
        return CannotWriteCatalog;
    const QString local = LnsPaths::toLocal(folder.trimmed());
    if (local.isEmpty() || !QFileInfo(local).isDir())
        return InvalidArgument;
    const QString stored = handle->stored(QDir(local).absolutePath());
    if (!handle->folders.contains(stored))
        handle->folders.append(stored);
    return handle->save() ? Ok : CannotWriteCatalog;
}

quint32 ResourceCatalog::RefreshCatalog(const Catalog &handle)
{
    if (!handle || !handle->open)
        return InvalidHandle;
    if (handle->mode != ReadWrite)
        return CannotWriteCatalog;
    QList<SetEntry> sets;
    for (const QString &stored : std::as_const(handle->folders)) {
        const QString root = handle->absolute(stored);
        if (!QFileInfo(root).isDir())
            continue; // a catalogued folder that was removed simply contributes nothing
        const int rootDepth = int(QDir::cleanPath(root).count(QLatin1Char('/')));
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (!file.endsWith(QLatin1String(".typ"), Qt::CaseInsensitive))
                continue;
            if (QDir::cleanPath(file).count(QLatin1Char('/')) - rootDepth > MaxScanDepth)
                continue;
            try {
                const ResourceSet set = ResourceSet::loadTypeFile(file);
                SetEntry e{set.programIdKey(), set.scope(),
                           handle->stored(QFileInfo(file).absoluteFilePath())};
                bool dup = false;
                for (const SetEntry &o : sets)
                    dup = dup || o.typeFile == e.typeFile;
                if (!dup)
                    sets.append(e);
            } catch (const ResourceFileError &) {
                // A malformed set is left out of the catalog; the others stay usable.
            }
        }
    }
    handle->sets = sets;
    return handle->save() ? Ok : CannotWriteCatalog;
}

std::optional<ResourceSet> ResourceCatalog::findResourceSet(const QString &lonWorksFolder,
                                                            const QString &programId)
{
    Catalog catalog;
    if (OpenCatalog(lonWorksFolder + QStringLiteral("/Types"), ReadOnly, catalog) != Ok)
        return std::nullopt;
    for (int scope = 6; scope >= 3; --scope) {
        QString path;
        int value = 0;
        if (FindFile(catalog, programId, scope, TypeFile, 0, path, value) != Ok)
            continue;
        try {
            return ResourceSet::loadTypeFile(path);
        } catch (const ResourceFileError &) {
        }
    }
    return std::nullopt;
}
