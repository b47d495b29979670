#include "ResourceSet.h"

#include "ResourceFileParser.h"
#include "platform/core/FileStamp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <tuple>

namespace {

// Sets loaded before, by type file path: a device session looks its resource files up every time, and
// parsing them costs far more than checking that they are unchanged (the type file, the profile file
// and the folder, whose stamp moves when a file appears, goes or is renamed in it).
struct LoadedSet
{
    FileStamp typeFile;
    FileStamp profileFile;
    FileStamp folder;
    ResourceSet set;
};

QHash<QString, LoadedSet> &loadedSets()
{
    static QHash<QString, LoadedSet> sets;
    return sets;
}

} // namespace

ResourceSet ResourceSet::load(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        throw ResourceFileError(folder, 0, QStringLiteral("folder does not exist"));
    QStringList found;
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &name : files)
        if (name.endsWith(QLatin1String(".typ"), Qt::CaseInsensitive))
            found.append(dir.filePath(name));
    if (found.size() != 1)
        throw ResourceFileError(
            folder, 0, QStringLiteral("exactly one type file (*.typ) expected, %1 found").arg(found.size()));
    return loadTypeFile(found.first());
}

ResourceSet ResourceSet::loadTypeFile(const QString &typeFilePath)
{
    const QString folder = QFileInfo(typeFilePath).absolutePath();
    const FileStamp typeStamp = FileStamp::of(typeFilePath);
    const FileStamp folderStamp = FileStamp::of(folder);
    const auto loaded = loadedSets().constFind(typeFilePath);
    if (loaded != loadedSets().cend() && loaded->typeFile == typeStamp && loaded->folder == folderStamp &&
        loaded->profileFile == FileStamp::of(loaded->set.m_profileFile))
        return loaded->set;
    ResourceSet set = parseTypeFile(typeFilePath);
    const FileStamp profileStamp = FileStamp::of(set.m_profileFile);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const bool racy = typeStamp.racy(now) || profileStamp.racy(now) || folderStamp.racy(now);
    if (racy)
        loadedSets().remove(typeFilePath);
    else
        loadedSets().insert(typeFilePath, {typeStamp, profileStamp, folderStamp, set});
    return set;
}

ResourceSet ResourceSet::parseTypeFile(const QString &typeFilePath)
{
    ResourceSet set;
    set.m_typeFile = typeFilePath;
    ResourceFileParser::parseTypeFile(ResourceFileParser::readFile(typeFilePath), typeFilePath, set);

    // The profile file has the type file's base name and the extension ".fpt" in any case.
    const QFileInfo info(typeFilePath);
    const QDir dir = info.dir();
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &name : files)
        if (name.compare(info.completeBaseName() + QStringLiteral(".fpt"), Qt::CaseInsensitive) == 0)
            set.m_profileFile = dir.filePath(name);
    if (set.m_profileFile.isEmpty())
        throw ResourceFileError(
            typeFilePath, 0,
            QStringLiteral("functional profile file %1.fpt missing").arg(info.completeBaseName()));
    ResourceFileParser::parseProfileFile(ResourceFileParser::readFile(set.m_profileFile), set.m_profileFile,
                                         set);
    return set;
}

bool ResourceSet::hasType(const QString &name) const
{
    return m_types.contains(name);
}

const TypeDef *ResourceSet::type(const QString &name) const
{
    const auto it = m_types.constFind(name);
    return it == m_types.constEnd() ? nullptr : &it.value();
}

bool ResourceSet::hasProfile(int key) const
{
    return profile(key) != nullptr;
}

const FunctionalProfile *ResourceSet::profile(int key) const
{
    for (const FunctionalProfile &p : m_profiles)
        if (p.key == key)
            return &p;
    return nullptr;
}
