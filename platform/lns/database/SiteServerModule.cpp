#include "SiteServerModule.h"

#include "DatabaseEngine.h"
#include "SiteServerEntry.h"
#include "platform/core/ProgramFolders.h"
#include "platform/lns/ObjectServerErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace lns {

namespace {

struct Entry
{
    SiteServerOpenFunction open = nullptr;
    SiteServerRejectionFunction rejection = nullptr;
};

// Loaded once and never unloaded: engines made by the module live until the process ends.
const Entry &entry()
{
    static Entry loaded;
    if (loaded.open)
        return loaded;
    QStringList tried;
    for (const QString &folder : SiteServerModule::folders()) {
        const QString file = QDir(folder).filePath(SiteServerModule::fileName());
        if (!QFileInfo(file).isFile())
            continue;
        QLibrary library(file);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        const auto open = reinterpret_cast<SiteServerOpenFunction>(library.resolve(SiteServerOpenSymbol));
        const auto rejection =
            reinterpret_cast<SiteServerRejectionFunction>(library.resolve(SiteServerRejectionSymbol));
        if (open && rejection) {
            loaded = {open, rejection};
            return loaded;
        }
        tried.append(file + QStringLiteral(": ") + library.errorString());
    }
    throw LnsError(errors::DatabaseError,
                   QStringLiteral("The site server module %1 cannot be loaded (%2)")
                       .arg(SiteServerModule::fileName(),
                            tried.isEmpty() ? QStringLiteral("looked in ") +
                                                  SiteServerModule::folders().join(QStringLiteral(", "))
                                            : tried.join(QStringLiteral("; "))));
}

} // namespace

std::unique_ptr<DatabaseEngine> SiteServerModule::open(const QString &connectionString)
{
    return std::unique_ptr<DatabaseEngine>(entry().open(connectionString));
}

QString SiteServerModule::rejectionOf(const QString &connectionString)
{
    return entry().rejection(connectionString);
}

QString SiteServerModule::fileName()
{
    return QStringLiteral(ZX_SITE_SERVER_MODULE);
}

QStringList SiteServerModule::folders()
{
    return ProgramFolders::moduleFolders();
}

} // namespace lns
