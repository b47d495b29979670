#pragma once

#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/lns/admin/NetworkAdmin.h"
#include "tests/support/TempLnsRoot.h"
#include "tests/support/TestSiteServer.h"

#include <QSignalSpy>
#include <memory>

// A temporary LNS root with the demo site (Lab2/Floor3/Hood7..9, Lab3) in its network database, and
// helpers to open the object server on it. The database is the embedded file, or a database of its own
// on the run's site server (TestSiteServer) that the root's registry points at.
class LnsTestSite
{
public:
    enum class Engine { EmbeddedFile, SiteServer };

    explicit LnsTestSite(bool withResourceFiles = true);
    explicit LnsTestSite(Engine engine, bool withResourceFiles = true);
    // On a site server of the test's own (a connection string).
    explicit LnsTestSite(const QString &serverConnection);

    QString lonWorks() const { return m_lonWorks; }
    QString xifSource() const;
    lns::NetworkAdmin &admin() { return *m_admin; }
    // The site server's database; null for the embedded file.
    const TestSiteServer *server() const { return m_server.get(); }

    // A new server instance, opened, with Lab2 and its system open.
    struct Session
    {
        std::unique_ptr<lns::EmbeddedObjectServer> server;
        lns::NetworkPtr network;
        lns::SystemPtr system;
        lns::AppDevicePtr device(const QString &name) const;
    };
    Session open(const QString &network = QStringLiteral("Lab2")) const;

    // Monitoring of the device's sixteen network variables as the plug-in switches it on: tag = table
    // index + 1.
    static void monitorAll(const lns::AppDevicePtr &device);
    // The latest value delivered for a tag, from a spy on OnNvUpdate; empty before the first.
    static QString latest(const QSignalSpy &spy, int tag);

private:
    void createSite(bool withResourceFiles);

    TempLnsRoot m_root;
    std::unique_ptr<TestSiteServer> m_server;
    QString m_lonWorks;
    std::unique_ptr<lns::NetworkAdmin> m_admin;
};
