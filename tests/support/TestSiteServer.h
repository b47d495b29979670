#pragma once

#include <QString>

// A database of its own for one test, on the PostgreSQL site server that the test run started (the
// ctest fixture "site_server": scripts/site-server start --record FILE, the file in the build folder
// unless ZX_SITE_SERVER_RECORD names another). Without that server the test fails and says why: the site-server tests are
// never skipped.
class TestSiteServer
{
public:
    // Creates an empty database; on failure the test fails and isReady() is false.
    TestSiteServer();
    // Drops the database, ending whatever connections are left on it.
    ~TestSiteServer();
    TestSiteServer(const TestSiteServer &) = delete;
    TestSiteServer &operator=(const TestSiteServer &) = delete;

    bool isReady() const { return !m_database.isEmpty(); }
    // The connection string of the test's database, with extra keywords appended ("options=...").
    QString connectionString(const QString &extra = QString()) const;
    const QString &database() const { return m_database; }
    // The cluster's folder (its unix socket is there); empty when there is none.
    static QString clusterFolder();
    // Points the registry store of the current LNS_ROOT at this database, as `lns setup --server` does
    // (with extra keywords in the connection string).
    void select(const QString &extra = QString()) const;
    // The same for any site server.
    static void selectServer(const QString &connection);
    // Runs SQL on the database as the server's superuser; false (and the test fails) on an error.
    bool run(const QString &sql) const;

private:
    QString m_database;
};
