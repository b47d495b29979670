/*
 * Builds and tears down in-process device sessions for the session tests. SetUp creates the demo
 * site with the lns tool, installs scripted prompts and replaces the process end with a counter.
 * api() creates the automation instance on first use, and open() and send() wrap its calls so that
 * an LnsError comes back as a value. window(), session() and server() reach the main window
 * through the process-wide Session, so they depend on that instance existing; window() calls api()
 * itself. TearDown undoes the work in order: instance, shutdown, deferred deletes, session fields,
 * caches and hooks, so that the next test finds the process-wide state as SetUp did.
 */
#include "SessionFixture.h"

#include "host/CommandDispatch.h"
#include "host/DeviceSession.h"
#include "host/ResourceFiles.h"
#include "host/Session.h"
#include "host/ShutDown.h"
#include "platform/core/LnsPaths.h"
#include "window/fMain.h"
#include "window/fProgress.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>

// Runs a tool from the build's bin directory and allows it one minute; on timeout the tool is
// killed, reaped and false is returned. Standard output is drained and dropped, and stderr is
// forwarded.
bool runTool(const QString &tool, const QStringList &args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(TempLnsRoot::binDir() + QLatin1Char('/') + tool, args);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void SessionFixture::SetUp()
{
    ASSERT_TRUE(runTool(QStringLiteral("lns"), {QStringLiteral("setup")}));
    ASSERT_TRUE(runTool(QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("demo")}));
    PromptService::install(&prompts);
    // The shutdown path's process end is replaced with a counter, so ShutDown::EndPlugIn does not
    // end the test binary, and tests can check how often it would have.
    ShutDown::setProcessEnd([this] { ++processEnds; });
    ResourceFiles::resetCache();
    // RemoteSession is a static flag; it is reset here so that a value set by an earlier test does
    // not carry over.
    CommandDispatch::RemoteSession = false;
}

void SessionFixture::TearDown()
{
    // The instance is destroyed first. EndPlugIn then runs only if a main window or an object
    // server is still there.
    m_api.reset();
    if (Session::instance().existingMainWindow() || Session::instance().TheObjectServer)
        ShutDown::EndPlugIn();
    fProgress::closeWindow();
    // Objects closed above are deleted through deleteLater. Sending the posted DeferredDelete
    // events deletes them now, so existingMainWindow() below reflects whether the window is really
    // gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Session &session = Session::instance();
    // A broken shutdown that kept the deleted window's object server must fail its own test only,
    // not crash the tests after it.
    if (!session.existingMainWindow())
        session.TheObjectServer = nullptr;
    // The session is a process-wide singleton. startSession opens a network only when
    // CurrentNetworkName is empty, so a name left here would skip the next test's open.
    session.CurrentNetworkName.clear();
    session.CurrentObjectName.clear();
    session.ObjectPath.clear();
    m_admin.reset();
    ResourceFiles::resetCache();
    fMain::setMarkerFile(QString());
    ShutDown::setProcessEnd({});
    PromptService::install(nullptr);
    // Override cursors stack and each restore removes one, so the loop removes every cursor a test
    // left behind.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// The status connection is made only when the instance is created, so statuses collects each line
// exactly once. Its context object is the session, so the connection ends with that object.
LNSPlugInAPI &SessionFixture::api()
{
    if (!m_api) {
        m_api = std::make_unique<LNSPlugInAPI>();
        QObject::connect(&session(), &DeviceSession::statusDisplayed, &session(),
                         [this](const QString &text) { statuses.append(text); });
    }
    return *m_api;
}

// Only LnsError is turned into a return value; any other exception passes to the test.
std::optional<LnsError> SessionFixture::open(const QString &network)
{
    try {
        api().setNetworkName(network);
    } catch (const LnsError &error) {
        return error;
    }
    return std::nullopt;
}

std::optional<LnsError> SessionFixture::send(const QString &objectName, qint32 command, qint16 objectClass)
{
    try {
        api().SendCommand(command, objectClass, objectName);
    } catch (const LnsError &error) {
        return error;
    }
    return std::nullopt;
}

void SessionFixture::startSession(const QString &objectName)
{
    if (Session::instance().CurrentNetworkName.isEmpty()) {
        const std::optional<LnsError> opened = open();
        // An ASSERT inside a void helper returns from the helper only. The calling test carries on
        // unless it checks for a fatal failure.
        ASSERT_FALSE(opened) << opened->description().toStdString();
    }
    const std::optional<LnsError> sent = send(objectName);
    ASSERT_FALSE(sent) << sent->number() << " " << sent->description().toStdString();
}

fMain &SessionFixture::window()
{
    // api() is called for its effect: it creates the main window before the window pointer is
    // dereferenced.
    api();
    return *Session::instance().existingMainWindow();
}

DeviceSession &SessionFixture::session()
{
    return DeviceSession::of(*Session::instance().MainWindow());
}

lns::EmbeddedObjectServer &SessionFixture::server()
{
    return *qobject_cast<lns::EmbeddedObjectServer *>(window().lcaOS());
}

lns::NetworkAdmin &SessionFixture::admin()
{
    // Created on first use and kept until TearDown resets it.
    if (!m_admin)
        m_admin = std::make_unique<lns::NetworkAdmin>(LnsPaths::defaultLonWorksFolder());
    return *m_admin;
}

QStringList SessionFixture::cpTexts()
{
    QStringList texts;
    // One text per table position, 0 to CpCount − 1, read from the window's fields exactly as
    // shown.
    for (int position = 0; position < NvCpTable::CpCount; ++position)
        texts.append(window().txtCp(position)->text());
    return texts;
}

QStringList SessionFixture::promptTitles() const
{
    QStringList titles;
    for (const PromptRequest &request : prompts.requests())
        titles.append(request.title);
    return titles;
}

void SessionFixture::useMarker(const char *line)
{
    // The marker lives in the test's own root. The line is written as given, with no newline
    // added.
    const QString marker = root.file(QStringLiteral("quorvalent.ini"));
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(line);
    file.close();
    fMain::setMarkerFile(marker);
}
