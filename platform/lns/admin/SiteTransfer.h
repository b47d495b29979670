#pragma once

#include <QByteArray>
#include <QString>

namespace lns {

class NetworkDatabase;

// Moves a whole site from one network database to another: from a laptop's embedded file to a site
// server, or back. What moves is what the site is made of: network interfaces, networks with their
// system and subsystems, device templates (interfaces, defaults, LonMark objects), devices with their
// stored values, the simulated devices' inputs, the component applications the plug-in registered and
// the LonTalk/IP channels and addresses. What a running program keeps for itself (simulation leases and
// outputs, claimed tool nodes, the fault table) stays behind.
//
// The file is a JSON document (docs/siteserver.md describes it): the tables with their columns and rows,
// ids included, so every reference between rows holds as it is. Blobs are hexadecimal text. Paths under
// the exporting machine's LNS_ROOT are written relative to it (StoredPath), so the site finds its folders
// under each machine's own LNS_ROOT.
class SiteTransfer
{
public:
    struct Counts
    {
        int networks = 0;
        int devices = 0;
        int templates = 0;
        int values = 0;
        int componentApps = 0;
    };

    // The site in the database as the file's content. Throws LnsError.
    static QByteArray exportSite(NetworkDatabase &db, Counts *counts = nullptr);
    // Writes it to the file, whole or not at all. Throws LnsError.
    static Counts exportToFile(NetworkDatabase &db, const QString &file);

    // Puts the site of a file's content into the database, in one transaction: nothing of it is there
    // unless all of it is. A database that holds a network already is refused unless replace is set.
    // Everything that moves is deleted first (in a database without a network, what is left of a site).
    // Throws LnsError: ImportFailed for a file that is no site file of this program.
    static Counts importSite(NetworkDatabase &db, const QByteArray &content, bool replace);
    static Counts importFromFile(NetworkDatabase &db, const QString &file, bool replace);

    // The format's name and version, written into every file.
    static constexpr const char *FormatName = "lns-site";
    static constexpr int FormatVersion = 1;
};

} // namespace lns
