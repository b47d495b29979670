#pragma once

#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/lns/NetworkAdmin.h"
#include "tests/support/TempLnsRoot.h"

#include <memory>

// A temporary LNS root with the demo site (Lab2/Floor3/Hood7..9, Lab3) in its network database, and
// helpers to open the object server on it.
class LnsTestSite
{
public:
    explicit LnsTestSite(bool withResourceFiles = true);

    QString lonWorks() const { return m_lonWorks; }
    QString xifSource() const;
    lns::NetworkAdmin &admin() { return *m_admin; }

    // A new server instance, opened, with Lab2 and its system open.
    struct Session
    {
        std::unique_ptr<lns::EmbeddedObjectServer> server;
        lns::NetworkPtr network;
        lns::SystemPtr system;
        lns::AppDevicePtr device(const QString &name) const;
    };
    Session open(const QString &network = QStringLiteral("Lab2")) const;

private:
    TempLnsRoot m_root;
    QString m_lonWorks;
    std::unique_ptr<lns::NetworkAdmin> m_admin;
};
