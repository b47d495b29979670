#include "ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#if !defined(ZX_DATA_FROM_BIN) || !defined(ZX_MODULES_FROM_BIN)
#error "ZX_DATA_FROM_BIN and ZX_MODULES_FROM_BIN are set by the build from the install folders"
#endif

namespace ProgramFolders {

QString dataFolder(const QString &programFolder)
{
    return QDir::cleanPath(programFolder + QLatin1Char('/') + QStringLiteral(ZX_DATA_FROM_BIN));
}

QString findFile(const QString &programFolder, const QString &name)
{
    for (const QString &folder : {programFolder, dataFolder(programFolder)}) {
        const QString path = folder + QLatin1Char('/') + name;
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QString findFile(const QString &name)
{
    return findFile(QCoreApplication::applicationDirPath(), name);
}

QStringList moduleFolders()
{
    const QDir program(QCoreApplication::applicationDirPath());
    QStringList found;
    for (const QString &relative :
         {QStringLiteral(ZX_MODULES_FROM_BIN), QStringLiteral("../lib/zx01"), QStringLiteral(".")}) {
        const QString folder = QDir::cleanPath(program.filePath(relative));
        if (!found.contains(folder))
            found.append(folder);
    }
    return found;
}

} // namespace ProgramFolders
