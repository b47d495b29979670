/*
 * Finds the XIF for a program ID by a depth-first walk of a folder tree. SearchXif normalizes the
 * start folder and the key, then search lists each folder, reads each candidate's program ID
 * through XifLocator and returns the first that matches, trying a folder's files before its
 * subfolders. Unreadable candidates are collected instead of stopping the walk and are handed back
 * only at the end.
 */
#include "WalkDir.h"

#include "XifLocator.h"
#include "platform/core/FileError.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

struct Listing
{
    QStringList xifFiles;
    QStringList folders;
};

bool endsWithXif(const QString &name)
{
    // Case-insensitive, so "DEV.XIF" counts too.
    return name.size() >= 4 && name.right(4).compare(QLatin1String(".xif"), Qt::CaseInsensitive) == 0;
}

// One pass over the folder: regular files named "*.xif" (also through a link) and real subfolders
// whose names do not begin with ".". Special files (pipes, devices) are never opened: reading one could
// block the search.
Listing list(const QString &folder)
{
    Listing listing;
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = opendir(encoded.constData());
    if (!dir)
        return listing;
    while (const dirent *entry = readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        // Some file systems report DT_UNKNOWN, so those entries and links are resolved with lstat.
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat info;
            // Plain concatenation relies on the folder ending in "/", which SearchXif ensures.
            const QByteArray path = encoded + QByteArray(entry->d_name);
            if (lstat(path.constData(), &info) != 0)
                continue;
            if (S_ISDIR(info.st_mode))
                type = DT_DIR;
            else if (S_ISREG(info.st_mode))
                type = DT_REG;
            else if (S_ISLNK(info.st_mode) && stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode))
                type = DT_REG;
            else
                continue;
        }
        if (type == DT_REG && endsWithXif(name))
            listing.xifFiles.append(name);
        else if (type == DT_DIR && !name.startsWith(QLatin1Char('.')))
            listing.folders.append(name);
    }
    closedir(dir);
    // readdir gives no useful order; by name, as a listing shows it, keeps the search predictable.
    const auto byName = [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        // Ties are broken case-sensitively ("A.xif" before "a.xif"), giving a total order and a
        // repeatable search.
        return order != 0 ? order < 0 : a < b;
    };
    std::sort(listing.xifFiles.begin(), listing.xifFiles.end(), byName);
    std::sort(listing.folders.begin(), listing.folders.end(), byName);
    return listing;
}

int modelOf(const QString &programId)
{
    bool ok = false;
    // "...AB" gives 0xAB = 171; a non-hex ending gives -1.
    const int model = programId.right(2).toInt(&ok, 16);
    // A one-character ID parses but still has no model.
    return ok && programId.size() >= 2 ? model : -1;
}

QString search(const QString &folder, const QString &family, int wantedModel, QStringList &unreadable)
{
    const Listing listing = list(folder);
    for (const QString &name : listing.xifFiles) {
        QString programId;
        try {
            programId = XifLocator::ReadXifProgramId(folder + name);
        } catch (const FileError &error) {
            // One broken file in a system folder must not hide the right one beside it.
            unreadable.append(error.message());
            continue;
        } catch (const std::exception &error) {
            unreadable.append(folder + name + QStringLiteral(": ") + QString::fromLocal8Bit(error.what()));
            continue;
        }
        // Exact and case-sensitive: only the key is upper-cased, not the file's ID.
        if (programId.left(14) != family)
            continue;
        const int model = modelOf(programId);
        // With wantedModel 0x12, a file of model 0x12 or 0x40 is taken, one of 0x41 is not.
        if (model >= 0 && (model == wantedModel ||
                           (model >= WalkDir::AcceptedModelFirst && model <= WalkDir::AcceptedModelLast)))
            return folder + name;
    }
    for (const QString &name : listing.folders) {
        // The first non-empty result ends the walk; later sibling folders are never visited.
        const QString found = search(folder + name + QLatin1Char('/'), family, wantedModel, unreadable);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

} // namespace

QString WalkDir::SearchXif(const QString &folder, QString &key, QStringList *unreadable)
{
    // The caller's key is changed too.
    key = key.toUpper();
    const QString family = key.left(14);
    const int wantedModel = modelOf(key);
    QString start = folder;
    // Backslashes become "/", so a Windows-style folder still lists.
    start.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!start.endsWith(QLatin1Char('/')))
        start += QLatin1Char('/');
    QStringList skipped;
    const QString found = search(start, family, wantedModel, skipped);
    // The caller's list is replaced, not appended to.
    if (unreadable)
        *unreadable = skipped;
    return found;
}

bool WalkDir::IsFolder(const QString &path)
{
    struct stat info;
    return lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}
