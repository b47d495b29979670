#include "ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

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

QList<QFunctionPointer> resolveInModule(const QString &fileName, const QList<const char *> &symbols,
                                        QString *reason)
{
    QStringList tried;
    const QStringList folders = moduleFolders();
    for (const QString &folder : folders) {
        const QString file = QDir(folder).filePath(fileName);
        if (!QFileInfo(file).isFile())
            continue;
        QLibrary library(file);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        QList<QFunctionPointer> resolved;
        for (const char *symbol : symbols) {
            const QFunctionPointer address = library.resolve(symbol);
            if (!address)
                break;
            resolved.append(address);
        }
        if (resolved.size() == symbols.size())
            return resolved;
        tried.append(file + QStringLiteral(": ") + library.errorString());
    }
    if (reason)
        *reason = tried.isEmpty() ? QStringLiteral("looked in ") + folders.join(QStringLiteral(", "))
                                  : tried.join(QStringLiteral("; "));
    return {};
}

} // namespace ProgramFolders
