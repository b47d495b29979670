#include "ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef ZX_DATA_FROM_BIN
#error "ZX_DATA_FROM_BIN is set by the build from the install folders"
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

} // namespace ProgramFolders
