#include "ResourceInstaller.h"

#include "ResourceCatalog.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/LnsError.h"

#include <QDir>
#include <QFile>

QString ResourceInstaller::relativeSetFolder()
{
    return QStringLiteral("Types/User/Vorivovi Kelm GmbH/Vorivovi Kelm GmbH");
}

QStringList ResourceInstaller::fileNames()
{
    return {QStringLiteral("Zx01.typ"), QStringLiteral("Zx01.fpt")};
}

void installResourceFiles(const QString &lonWorksFolder)
{
    const QDir lonWorks(lonWorksFolder);
    const QString target = lonWorks.filePath(ResourceInstaller::relativeSetFolder());
    if (!QDir().mkpath(target))
        throw LnsError(4101, QStringLiteral("Cannot create the resource folder %1").arg(target));
    const QStringList names = ResourceInstaller::fileNames();
    for (const QString &name : names) {
        QFile in(QStringLiteral(":/zx01/resourceset/") + name);
        if (!in.open(QIODevice::ReadOnly))
            throw LnsError(4101, QStringLiteral("Resource file %1 is missing from the program").arg(name));
        const QByteArray data = in.readAll();
        QString error;
        if (!AtomicFile::write(QDir(target).filePath(name), data, &error))
            throw LnsError(4101, QStringLiteral("Cannot write the resource file %1: %2")
                                     .arg(QDir(target).filePath(name), error));
    }

    // Catalogue the manufacturer's folder (the set's parent), then refresh so the set is found.
    ResourceCatalog::Catalog catalog;
    const QString types = lonWorks.filePath(QStringLiteral("Types"));
    quint32 status = ResourceCatalog::OpenCatalog(types, ResourceCatalog::ReadWrite, catalog);
    if (status == ResourceCatalog::Ok)
        status = ResourceCatalog::AddCatalogFolder(catalog, QDir(target).filePath(QStringLiteral("..")));
    if (status == ResourceCatalog::Ok)
        status = ResourceCatalog::RefreshCatalog(catalog);
    if (catalog)
        ResourceCatalog::CloseCatalog(catalog);
    if (status != ResourceCatalog::Ok)
        throw LnsError(4102,
                       QStringLiteral("Cannot register the resource files in the catalog of %1 (status %2)")
                           .arg(types)
                           .arg(status));
}
