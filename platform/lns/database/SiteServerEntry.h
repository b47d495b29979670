#pragma once

#include <QString>

namespace lns {

class DatabaseEngine;

// The two functions the site server module exports (C names, so they are found by name). The engine
// is made with new and owned by the caller; failures are thrown as LnsError.
using SiteServerOpenFunction = DatabaseEngine *(*)(const QString &connectionString);
using SiteServerRejectionFunction = QString (*)(const QString &connectionString);
constexpr const char *SiteServerOpenSymbol = "zx_site_server_open";
constexpr const char *SiteServerRejectionSymbol = "zx_site_server_rejection";

} // namespace lns
