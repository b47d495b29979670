// The entry points of the site server module (zx01_siteserver).
#include "platform/lns/database/SiteServerEntry.h"

#include "PostgresEngine.h"

#include <libpq-fe.h>

// Builds a PostgresEngine from the connection string and returns it as a plain pointer.
extern "C" Q_DECL_EXPORT lns::DatabaseEngine *zx_site_server_open(const QString &connectionString)
{
    return new lns::PostgresEngine(connectionString);
}

// Returns why the connection string is refused, or an empty string when libpq parses it and it
// names no password.
extern "C" Q_DECL_EXPORT QString zx_site_server_rejection(const QString &connectionString)
{
    char *message = nullptr;
    PQconninfoOption *options = PQconninfoParse(connectionString.toUtf8().constData(), &message);
    if (!options) {
        const QString reason =
            message ? QString::fromUtf8(message).trimmed() : QStringLiteral("out of memory");
        PQfreemem(message);
        // Not repeated: whatever it is, it may hold a password.
        return QStringLiteral("the connection string cannot be read: %1").arg(reason);
    }
    bool password = false;
    // The option array ends at an entry with a null keyword; a password counts only when its value
    // is non-empty.
    for (const PQconninfoOption *option = options; option->keyword; ++option) {
        if (qstrcmp(option->keyword, "password") == 0 && option->val && *option->val)
            password = true;
    }
    PQconninfoFree(options);
    if (password)
        return QStringLiteral("the connection string names a password; keep it in ~/.pgpass (or the "
                              "file PGPASSFILE names) instead, where libpq finds it");
    return QString();
}
