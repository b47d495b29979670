// Resource catalog index. The input is "<Types>/catalog.ini". Properties: opening never crashes; an
// index that opens answers FindFile for every scope and kind with a known status; after a save (adding
// the Types folder itself) the index opens again and gives the same answers.
#include "FuzzCheck.h"
#include "platform/catalog/ResourceCatalog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir *folder = nullptr;
QString types;

const char *const ProgramIds[] = {"9000B3500A040440", "9000B3500A040400", "8000B3123406060A",
                                  "0000000000000000"};

QStringList answers(const ResourceCatalog::Catalog &catalog)
{
    QStringList out;
    for (const char *id : ProgramIds) {
        for (int scope = 3; scope <= 6; ++scope) {
            for (int kind : {ResourceCatalog::TypeFile, ResourceCatalog::ProfileFile}) {
                QString path;
                int value = -1;
                const quint32 status =
                    ResourceCatalog::FindFile(catalog, QLatin1String(id), scope, kind, 0, path, value);
                fuzzRequire(status == ResourceCatalog::Ok || status == ResourceCatalog::NotInCatalog,
                            QStringLiteral("FindFile status %1").arg(status));
                fuzzRequire((status == ResourceCatalog::Ok) == !path.isEmpty(),
                            QStringLiteral("FindFile path and status disagree"));
                out.append(
                    QStringLiteral("%1 %2 %3 %4 %5").arg(status).arg(value).arg(path).arg(scope).arg(kind));
            }
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    folder = new QTemporaryDir();
    types = folder->filePath(QStringLiteral("Types"));
    QDir().mkpath(types);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile index(QDir(types).filePath(ResourceCatalog::indexFileName()));
        if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            index.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            return 0;
    }
    ResourceCatalog::Catalog catalog;
    if (ResourceCatalog::OpenCatalog(types, ResourceCatalog::ReadOnly, catalog) != ResourceCatalog::Ok) {
        fuzzRequire(catalog == nullptr, QStringLiteral("a failed open handed out a catalog"));
        return 0;
    }
    const QStringList before = answers(catalog);
    ResourceCatalog::CloseCatalog(catalog);

    fuzzRequire(ResourceCatalog::OpenCatalog(types, ResourceCatalog::ReadWrite, catalog) ==
                    ResourceCatalog::Ok,
                QStringLiteral("an index that opens read-only does not open read/write"));
    fuzzRequire(ResourceCatalog::AddCatalogFolder(catalog, types) == ResourceCatalog::Ok,
                QStringLiteral("the index cannot be saved"));
    ResourceCatalog::CloseCatalog(catalog);
    fuzzRequire(ResourceCatalog::OpenCatalog(types, ResourceCatalog::ReadOnly, catalog) ==
                    ResourceCatalog::Ok,
                QStringLiteral("a saved index does not open again"));
    const QStringList after = answers(catalog);
    ResourceCatalog::CloseCatalog(catalog);
    fuzzRequire(after == before, QStringLiteral("a saved index answers otherwise:\n%1\n---\n%2")
                                     .arg(before.join(QLatin1Char('\n')), after.join(QLatin1Char('\n'))));
    return 0;
}
