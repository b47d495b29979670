/*
 * Sets up a demo site in the default LonWorks folder for a test, optionally with resource files,
 * on either the embedded file engine or a selected site server. open() gives a Session whose
 * server, network and first system are opened in that order, each step needing the one before it
 * to be open. Helpers find Floor3 devices, switch on monitoring and pick the latest monitored
 * value for a tag.
 */
#include "LnsTestSite.h"

#include "platform/catalog/ResourceInstaller.h"
#include "platform/core/LnsPaths.h"

#include <QDir>

LnsTestSite::LnsTestSite(bool withResourceFiles) : LnsTestSite(Engine::EmbeddedFile, withResourceFiles) {}

LnsTestSite::LnsTestSite(Engine engine, bool withResourceFiles)
    : m_lonWorks(LnsPaths::defaultLonWorksFolder())
{
    if (engine == Engine::SiteServer) {
        m_server = std::make_unique<TestSiteServer>();
        m_server->select();
    }
    createSite(withResourceFiles);
}

LnsTestSite::LnsTestSite(const QString &serverConnection) : m_lonWorks(LnsPaths::defaultLonWorksFolder())
{
    // Selects the given server connection and always installs the resource files.
    TestSiteServer::selectServer(serverConnection);
    createSite(true);
}

void LnsTestSite::createSite(bool withResourceFiles)
{
    QDir().mkpath(m_lonWorks);
    if (withResourceFiles)
        installResourceFiles(m_lonWorks);
    m_admin = std::make_unique<lns::NetworkAdmin>(m_lonWorks);
    // The site is built from the Zx01 interface file in the source tree.
    m_admin->createDemoSite(xifSource());
}

QString LnsTestSite::xifSource() const
{
    return TempLnsRoot::sourceDir() + QStringLiteral("/resources/Zx01.xif");
}

LnsTestSite::Session LnsTestSite::open(const QString &network) const
{
    Session session;
    session.server = std::make_unique<lns::EmbeddedObjectServer>(m_lonWorks);
    session.server->Open();
    session.network = session.server->Networks()->Item(network);
    session.network->Open();
    session.system = session.network->Systems()->Item(1);
    session.system->Open();
    return session;
}

lns::AppDevicePtr LnsTestSite::Session::device(const QString &name) const
{
    return system->Subsystems()->ItemByName(QStringLiteral("Floor3"))->AppDevices()->ItemByName(name);
}

void LnsTestSite::monitorAll(const lns::AppDevicePtr &device)
{
    const auto nvs = device->Interface()->NetworkVariables();
    // Keys 3 to 18 get monitor tags 1 to 16.
    for (int i = 0; i < 16; ++i) {
        const auto nv = nvs->ItemByKey(i + 3);
        nv->setMonitorTag(i + 1);
        nv->setMonitorSwitch(true);
    }
}

QString LnsTestSite::latest(const QSignalSpy &spy, int tag)
{
    // Scans from the newest record backwards and returns the value of the latest update carrying
    // the tag, or an empty string if there is none.
    for (qsizetype i = spy.size() - 1; i >= 0; --i) {
        if (spy.at(i).value(0).toInt() == tag)
            return spy.at(i).value(1).toString();
    }
    return QString();
}
