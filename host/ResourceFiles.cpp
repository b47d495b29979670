#include "ResourceFiles.h"

#include "Framework.h"
#include "StepErrorPrompt.h"
#include "platform/catalog/ResourceCatalog.h"
#include "platform/registry/CRegistry.h"

namespace {
bool theCache = false;

// The check, one step at a time; false as soon as a step fails or is aborted.
bool check()
{
    const QString title = StepErrorPrompt::applicationTitle();
    ResourceCatalog::Catalog catalog;
    bool failed = false;
    auto step = [&](const std::function<void()> &action) {
        const StepErrorPrompt::Outcome outcome = StepErrorPrompt::run(title, action);
        if (outcome.aborted())
            failed = true;
        return !failed;
    };
    auto closeCatalog = [&] {
        if (catalog)
            ResourceCatalog::CloseCatalog(catalog);
    };

    QString lonWorksPath;
    if (!step([&] {
            lonWorksPath = CRegistry().MachineSetting(QStringLiteral("SOFTWARE\\LonWorks"),
                                                      QStringLiteral("LonWorks Path"));
        }))
        return false;
    // Without a LonWorks folder there is no catalog to ask; "\Types" alone would name the root's.
    if (lonWorksPath.trimmed().isEmpty())
        return false;

    if (!step([&] {
            if (ResourceCatalog::OpenCatalog(lonWorksPath + QStringLiteral("\\Types"),
                                             ResourceCatalog::ReadOnly, catalog) != ResourceCatalog::Ok)
                failed = true;
        }) ||
        failed) {
        closeCatalog();
        return false;
    }
    const QList<ResourceEntry> entries = Framework::ResourceTable();
    for (const ResourceEntry &entry : entries) {
        if (!step([&] {
                QString path;
                int fileValue = 0;
                if (ResourceCatalog::FindFile(catalog, entry.programIdKey, entry.scope,
                                              ResourceCatalog::TypeFile, 0, path,
                                              fileValue) != ResourceCatalog::Ok)
                    failed = true;
            }) ||
            failed) {
            closeCatalog();
            return false;
        }
    }
    quint32 status = ResourceCatalog::Ok;
    if (!step([&] { status = ResourceCatalog::CloseCatalog(catalog); }))
        return false;
    return status == ResourceCatalog::Ok;
}
} // namespace

bool ResourceFiles::ResourceFilesPresent()
{
    if (theCache)
        return true;
    theCache = check();
    return theCache;
}

bool ResourceFiles::cached()
{
    return theCache;
}

void ResourceFiles::resetCache()
{
    theCache = false;
}
