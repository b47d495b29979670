#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace lns {

class DatabaseEngine;

// The PostgreSQL engine lives in a module of its own (zx01_siteserver), loaded the first time a site
// server is used: libpq and the TLS, Kerberos and LDAP libraries it brings are never mapped by a
// plug-in that works on the embedded file.
class SiteServerModule
{
public:
    // Connects to the site server; throws LnsError when the module or the connection fails.
    static std::unique_ptr<DatabaseEngine> open(const QString &connectionString);
    // Why a connection string cannot be kept (malformed, names a password); empty when it can.
    static QString rejectionOf(const QString &connectionString);

    static QString fileName();
    // Where the module is looked for: the installed modules' folder relative to the program, the build
    // tree's lib/zx01 and the program's own folder.
    static QStringList folders();
};

} // namespace lns
