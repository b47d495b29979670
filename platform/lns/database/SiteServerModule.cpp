#include "SiteServerModule.h"

#include "DatabaseEngine.h"
#include "SiteServerEntry.h"
#include "platform/core/ProgramFolders.h"
#include "platform/lns/ObjectServerErrors.h"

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
    QString reason;
    const QList<QFunctionPointer> symbols = ProgramFolders::resolveInModule(
        SiteServerModule::fileName(), {SiteServerOpenSymbol, SiteServerRejectionSymbol}, &reason);
    if (symbols.isEmpty()) {
        // The package recommends the client library rather than requiring it: its absence is named as
        // what to install, not only as the loader's words.
        if (reason.contains(QLatin1String("libpq.so")))
            reason += QStringLiteral("; the site server needs the PostgreSQL client library: install the "
                                     "package libpq5");
        throw LnsError(errors::DatabaseError,
                       QStringLiteral("The site server module %1 cannot be loaded (%2)")
                           .arg(SiteServerModule::fileName(), reason));
    }
    loaded = {reinterpret_cast<SiteServerOpenFunction>(symbols.at(0)),
              reinterpret_cast<SiteServerRejectionFunction>(symbols.at(1))};
    return loaded;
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
