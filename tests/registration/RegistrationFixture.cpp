/*
 * Sets up each registration test and the context the registration routines run against. SetUp runs
 * the built lns tool to create a fresh LNS root with the demo database, installs scripted prompts
 * and resets global state, then builds a TestContext over an empty temporary program folder.
 * TestContext records the session changes, status lines and progress calls the routines make, so
 * tests can assert on them. TearDown undoes the same global state. The free helpers run tools,
 * write files and build minimal XIF text for the search tests.
 */
#include "RegistrationFixture.h"

#include "platform/core/LnsPaths.h"
#include "platform/registry/CRegistry.h"
#include "registration/PlugInRegistration.h"
#include "registration/XifConverter.h"
#include "registration/XifLocator.h"
#include "tests/support/ToolRun.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// An empty lonWorksFolder falls back to the default LonWorks folder. The server is only
// constructed here; open() is what opens it.
TestContext::TestContext(const QString &programFolder, const QString &lonWorksFolder)
    : server(lonWorksFolder.isEmpty() ? LnsPaths::defaultLonWorksFolder() : lonWorksFolder),
      folder(programFolder)
{}

void TestContext::setSession(const lns::NetworkPtr &network, const lns::SystemPtr &system)
{
    theNetwork = network;
    theSystem = system;
    // The recorded name is "-" when no network is given or when asking for its name throws, so
    // each call still leaves one entry. "+system" marks a call that also passed a system.
    QString name = QStringLiteral("-");
    try {
        if (network)
            name = network->Name();
    } catch (...) {
    }
    sessions.append(name + (system ? QStringLiteral("+system") : QString()));
}

QList<ResourceEntry> TestContext::fillResourceTable()
{
    // The table has a single entry, whose folder is built on the machine's LonWorks Path registry
    // value.
    const QString lonWorks =
        CRegistry().MachineSetting(QStringLiteral("SOFTWARE\\LonWorks"), QStringLiteral("LonWorks Path"));
    return {ResourceEntry{lonWorks + QStringLiteral("\\types\\User\\Vorivovi Kelm GmbH\\Vorivovi Kelm GmbH"),
                          QStringLiteral("9000B3500A040400"), 3}};
}

void TestContext::open(const QString &network)
{
    // The order is required: the server must be open before its networks are listed, and the
    // network must be open before its systems are.
    server.Open();
    theNetwork = server.Networks()->Item(network);
    theNetwork->Open();
    theSystem = theNetwork->Systems()->Item(1);
    theSystem->Open();
}

SupportedCommand TestContext::shippedCommand()
{
    // The fields are positional, so they must follow the order of SupportedCommand's members.
    return SupportedCommand{
        13,       7, QStringLiteral("KELM Quorvalent Zephyrax01"), QStringLiteral("Configure Zephyrax01"),
        false,    3, QStringLiteral("9000B3500A040440"),           QStringLiteral("KELM ZX01"),
        QString()};
}

bool runBuiltTool(const QString &tool, const QStringList &args)
{
    // The tool gets 60000 ms to finish. A nonzero exit code adds a non-fatal failure with the
    // tool's error text, and the caller still gets false to assert on.
    const ToolRun run = ToolRun::run(tool, args, 60000);
    if (run.exitCode != 0)
        ADD_FAILURE() << qPrintable(tool) << " failed: " << qPrintable(run.errText());
    return run.exitCode == 0;
}

void writeFile(const QString &path, const QByteArray &content)
{
    // Creating the parent folder first lets callers name nested paths such as a/b/deep.XIF.
    // ASSERT_TRUE in a void helper returns only from the helper, not from the calling test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(content);
}

QByteArray xifText(const QString &programIdLine)
{
    // Three header lines come first, then the given line as the fourth, then two more lines, all
    // with CRLF endings.
    return QByteArrayLiteral("File: test.xif generated for a test, XIF Version 4.402\r\n"
                             "Copyright (C) test\r\n"
                             "All Rights Reserved.\r\n") +
           programIdLine.toLatin1() + QByteArrayLiteral("\r\n* rest of the file\r\n2 15 0 16 0 37\r\n");
}

void RegistrationFixture::SetUp()
{
    // Both runs must succeed first, because the demo database supplies the networks that tests
    // open, such as Lab3.
    ASSERT_TRUE(runBuiltTool(QStringLiteral("lns"), {QStringLiteral("setup")}));
    ASSERT_TRUE(runBuiltTool(QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("demo")}));
    // Global state shared across tests is reset here (prompt target, progress display, remembered
    // XIF search folder), so one test's search cannot leak into the next.
    PromptService::install(&prompts);
    PlugInRegistration::ShowProgress = false;
    XifLocator::XifSearchFolder.clear();
    context = std::make_unique<TestContext>(programDir.path());
}

void RegistrationFixture::TearDown()
{
    // The context and admin are released before the globals are reset. The converter timeout goes
    // back to 60000 ms because the hanging-converter test shortens it.
    context.reset();
    m_admin.reset();
    XifConverter::setTimeoutMs(60000);
    PlugInRegistration::ShowProgress = false;
    XifLocator::XifSearchFolder.clear();
    PromptService::install(nullptr);
    // This loops because override cursors stack, and a routine that set several would otherwise
    // leave a busy cursor for later tests.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

lns::NetworkAdmin &RegistrationFixture::admin()
{
    // Created lazily, only for tests that edit the database directly, on the same default folder
    // as the context's server.
    if (!m_admin)
        m_admin = std::make_unique<lns::NetworkAdmin>(LnsPaths::defaultLonWorksFolder());
    return *m_admin;
}

QStringList RegistrationFixture::promptTexts() const
{
    QStringList texts;
    // Only each request's text is kept, in the order the prompts were asked.
    for (const PromptRequest &request : prompts.requests())
        texts.append(request.text);
    return texts;
}

void RegistrationFixture::putXifInProgramFolder(bool withXfb)
{
    // The copy fails if the target already exists, so this can run once per test.
    const QString bin = TempLnsRoot::binDir();
    ASSERT_TRUE(
        QFile::copy(bin + QStringLiteral("/Zx01.xif"), programDir.filePath(QStringLiteral("Zx01.xif"))));
    if (withXfb) {
        ASSERT_TRUE(
            QFile::copy(bin + QStringLiteral("/Zx01.xfb"), programDir.filePath(QStringLiteral("Zx01.xfb"))));
    }
}

QString RegistrationFixture::machineValue(const QString &key, const QString &name) const
{
    return CRegistry().MachineSetting(key, name);
}
