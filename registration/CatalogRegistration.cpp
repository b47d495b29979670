/*
 * Records the plug-in's resource sets in the resource catalog of the LonWorks folder.
 * AddResourcesToCatalog sends each external call through runStep, so an LNS or standard exception
 * becomes an Abort/Retry/Ignore prompt instead of escaping, and Abort ends the run with false. The
 * steps run in a fixed order: read the LonWorks path from the machine settings, open the catalog
 * below it, take the resource table from the context, check each entry and add missing folders,
 * then close the catalog. Every false return goes through fail, which closes the catalog handle
 * when it is set.
 */
#include "CatalogRegistration.h"

#include "RegistrationContext.h"
#include "RegistrationTexts.h"
#include "platform/catalog/ResourceCatalog.h"
#include "platform/core/LnsError.h"
#include "platform/registry/CRegistry.h"
#include "platform/ui/PromptService.h"

#include <functional>

namespace {

// Runs a step; an error raised by it asks Abort/Retry/Ignore. False when the user chose Abort.
bool runStep(const std::function<void()> &step)
{
    for (;;) {
        QString description;
        // Retry runs the whole step again from the start, so each step must tolerate being run
        // more than once.
        try {
            step();
            return true;
        } catch (const LnsError &error) {
            description = error.description();
        } catch (const std::exception &error) {
            description = QString::fromLocal8Bit(error.what());
        }
        switch (Prompt::ask(description, RegistrationTexts::applicationTitle(),
                            PromptButtons::AbortRetryIgnore, PromptIcon::Error)) {
        case PromptAnswer::Retry:
            continue;
        case PromptAnswer::Ignore:
            return true;
        // Abort, and any answer other than Retry or Ignore, ends the run.
        default:
            return false;
        }
    }
}

} // namespace

CatalogRegistration::CatalogRegistration(RegistrationContext &context) : m_context(context) {}

bool CatalogRegistration::AddResourcesToCatalog()
{
    ResourceCatalog::Catalog catalog;
    bool failed = false;
    // Marks the run as failed and closes a catalog that is open. Every early return in this method
    // calls it.
    const auto fail = [&] {
        failed = true;
        if (catalog)
            ResourceCatalog::CloseCatalog(catalog);
        return false;
    };

    QString lonWorksPath;
    if (!runStep([&] {
            lonWorksPath = CRegistry().MachineSetting(QStringLiteral("SOFTWARE\\LonWorks"),
                                                      QStringLiteral("LonWorks Path"));
        }))
        return fail();
    // Without a LonWorks folder "\Types" would name a folder below the file system root.
    if (lonWorksPath.trimmed().isEmpty())
        return fail();
    // A catalog status other than Ok is not an exception, so it is carried out of the step through
    // failed and checked after runStep.
    if (!runStep([&] {
            if (ResourceCatalog::OpenCatalog(lonWorksPath + QStringLiteral("\\Types"),
                                             ResourceCatalog::ReadWrite, catalog) != ResourceCatalog::Ok)
                failed = true;
        }) ||
        failed)
        return fail();

    QList<ResourceEntry> entries;
    if (!runStep([&] { entries = m_context.fillResourceTable(); }))
        return fail();
    for (const ResourceEntry &entry : std::as_const(entries)) {
        if (!runStep([&] {
                QString path;
                int fileValue = 0;
                const quint32 status = ResourceCatalog::FindFile(
                    catalog, entry.programIdKey, entry.scope, ResourceCatalog::TypeFile, 0, path, fileValue);
                // An unknown program ID adds the folder one level above the entry's folder. For
                // example, "C:\LonWorks\Types\Acme\Set1" adds "C:\LonWorks\Types\Acme", and a
                // folder with no backslash is used whole. The refresh then lets the catalog pick
                // it up.
                if (status == ResourceCatalog::NotInCatalog) {
                    const qsizetype cut = entry.folder.lastIndexOf(QLatin1Char('\\'));
                    const QString parent = (cut < 0 ? entry.folder : entry.folder.left(cut)).trimmed();
                    if (ResourceCatalog::AddCatalogFolder(catalog, parent) != ResourceCatalog::Ok ||
                        ResourceCatalog::RefreshCatalog(catalog) != ResourceCatalog::Ok)
                        failed = true;
                } else if (status != ResourceCatalog::Ok) {
                    failed = true;
                }
            }) ||
            failed)
            return fail();
    }
    // A close that reports a status other than Ok is treated like any other failed call.
    quint32 closed = ResourceCatalog::Ok;
    if (!runStep([&] { closed = ResourceCatalog::CloseCatalog(catalog); }) || closed != ResourceCatalog::Ok)
        return fail();

    // Shown only after a successful close. The advice is a warning and does not change the result.
    if (m_context.remoteSession())
        Prompt::tell(remoteAdvice(), RegistrationTexts::applicationTitle(), PromptIcon::Warning);
    return true;
}
