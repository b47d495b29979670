// Registration as a user meets it: the switches of zx01 run as processes without a display, commands 50
// and 51 sent over the bus to zx01 -Embedding, and the whole road of an installation on a private bus:
// zx01 /regplugin, a director that starts the plug-in by D-Bus activation, 50, 51, zx01 /deregplugin.
#include "platform/core/LnsPaths.h"
#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempLnsRoot.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WaitFor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The bus name the plug-in must own. It is also passed to addApp as the program identifier and
// used as the interface name in the calls below. startPlugIn refuses to run if some other process
// already owns it.
const QString kService = QStringLiteral("ZX01.LNSPlugInAPI");
// The doubled backslashes are C++ escapes, so the key holds single backslashes. registered()
// checks this key under LocalMachine.
const QString kKey = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\KELM Zephyrax01");
// Each test that uses this compares the whole list of application lines from appLines to this
// single tab-separated line. An extra entry, a reordered field or a changed value fails the
// comparison.
const QString kOurLine =
    QStringLiteral("template:KELM ZX01\tKELM Quorvalent Zephyrax01\tZX01.LNSPlugInAPI\t13\t7\tConfigure "
                   "Zephyrax01\t1.0\t179\tno");
// How long startPlugIn waits, in milliseconds, for the plug-in to take its bus name.
constexpr int kStartMs = 20000;

QString activationFile()
{
    // The path is read from this process's environment on every call. If XDG_DATA_HOME is unset,
    // the result starts at /dbus-1.
    return qEnvironmentVariable("XDG_DATA_HOME") +
           QStringLiteral("/dbus-1/services/ZX01.LNSPlugInAPI.service");
}

bool registered()
{
    // A fresh RegistryStore is built on every call, so the answer reflects what the zx01 processes
    // have written to the store by then.
    return RegistryStore().keyExists(RegistryStore::LocalMachine, kKey);
}

// The environment of a machine without a display.
QProcessEnvironment headless()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // QT_QPA_PLATFORM is removed as well, so a platform chosen outside the test cannot stand in
    // for the missing display.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

QStringList appLines(const QString &network,
                     const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    // The listing runs under the environment given. The activation test passes one that points lns
    // at its private bus; the other tests use the default.
    const ToolRun list =
        ToolRun::runIn(environment, QStringLiteral("lns"),
                       {QStringLiteral("db"), QStringLiteral("app"), QStringLiteral("list"), network});
    // EXPECT is used rather than ASSERT, because gtest's ASSERT macros can only be used in
    // functions returning void.
    EXPECT_EQ(list.exitCode, 0) << qPrintable(list.errText());
    // SkipEmptyParts drops the empty piece after the final newline. Removing the header then
    // leaves one entry per application, so an empty list means the network has none.
    QStringList lines = list.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst(); // the header
    return lines;
}

// Adds a component application to a collection of the network database, as another tool would.
void addApp(const QString &network, bool toTemplate, const QString &name, const QString &programIdentifier,
            int commandId)
{
    // The database is changed in this process, not through a tool. The server, the network and the
    // system are each opened in turn before anything below them is reached, and the server is
    // closed at the end.
    lns::EmbeddedObjectServer server(LnsPaths::defaultLonWorksFolder());
    server.Open();
    const lns::NetworkPtr net = server.Networks()->Item(network);
    net->Open();
    const lns::SystemPtr system = net->Systems()->Item(1);
    system->Open();
    // A template entry lists with a "template:" prefix, as in kOurLine and the check on Lab2
    // further down. A system entry lists with a "system" prefix, as the check on Other shows.
    const lns::ComponentAppsPtr apps =
        toTemplate
            ? system->TemplateLibrary()->deviceTemplates()->Item(QStringLiteral("KELM ZX01"))->componentApps()
            : system->componentApps();
    // The command id is what tells entries apart later: 13 for the template entry, 50 for the
    // system entries that command 51 and /deregplugin remove.
    apps->Add(name, programIdentifier, 7)->setCommandId(commandId);
    server.Close();
}

// The root member is built before SetUp runs, so lns setup and the demo database land in the
// test's own LNS root. The tests below work on the demo's networks Lab2 and Lab3.
class RegistrationBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(ToolRun::run(QStringLiteral("lns"), {QStringLiteral("setup")}).exitCode, 0);
        ASSERT_EQ(
            ToolRun::run(QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("demo")}).exitCode, 0);
    }

    void TearDown() override
    {
        // waitForFinished reaps the killed plug-in before the fixture is destroyed. That also
        // frees the bus name, which the next startPlugIn asserts is not owned.
        if (plugIn.state() != QProcess::NotRunning) {
            plugIn.kill();
            plugIn.waitForFinished();
        }
    }

    // zx01 -Embedding on the test's session bus, with an instance of the test's own.
    void startPlugIn()
    {
        // The answers file is created empty, truncating anything left in it, and its path is
        // handed to the plug-in through ZX_PROMPT_SCRIPT.
        QFile script(root.file(QStringLiteral("answers")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.close();
        QDBusConnection bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.isConnected()) << "the tests need a session bus (dbus-run-session)";
        // Without this check, the calls below could reach a plug-in process the test did not
        // start.
        ASSERT_FALSE(bus.interface()->isServiceRegistered(kService).value())
            << "another plug-in owns the name";
        QDBusServiceWatcher watcher(kService, bus, QDBusServiceWatcher::WatchForRegistration);
        // The watcher and spy exist before the process starts, so a name taken very soon after
        // start is still seen.
        QSignalSpy registeredSpy(&watcher, &QDBusServiceWatcher::serviceRegistered);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZX_PROMPT_SCRIPT"), script.fileName());
        environment.insert(QStringLiteral("ZX_PROMPT_LOG"), root.file(QStringLiteral("prompts.log")));
        plugIn.setProcessEnvironment(environment);
        plugIn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        plugIn.start(ToolRun::program(QStringLiteral("zx01")), {QStringLiteral("-Embedding")});
        ASSERT_TRUE(plugIn.waitForStarted());
        // QSignalSpy::wait waits for a new emission, so a name taken before wait began would make
        // it time out. The direct ownership query covers that case.
        ASSERT_TRUE(registeredSpy.wait(kStartMs) || bus.interface()->isServiceRegistered(kService).value());
        // The factory call returns the object path of a new instance. Every later call(), set()
        // and send() is addressed to that path, so they only work after startPlugIn.
        const QDBusMessage created = bus.call(QDBusMessage::createMethodCall(
            kService, QStringLiteral("/ZX01/LNSPlugInAPI"), QStringLiteral("ZX01.LNSPlugInAPI.Factory"),
            QStringLiteral("CreateInstance")));
        ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << qPrintable(created.errorMessage());
        // If the reply carries no object path, instance ends up empty.
        instance = created.arguments().value(0).value<QDBusObjectPath>().path();
    }

    QDBusMessage call(const QString &interface, const QString &member, const QVariantList &args)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, instance, interface, member);
        message.setArguments(args);
        // Blocks for up to 120000 ms rather than the default D-Bus timeout. A command that opens
        // network databases can take longer than the default allows.
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 120000);
    }
    QDBusMessage set(const QString &name, const QVariant &value)
    {
        // Properties.Set takes the interface name, the property name and a variant. Wrapping the
        // value in QDBusVariant makes it go out as a D-Bus variant instead of its plain type.
        return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {QStringLiteral("ZX01.LNSPlugInAPI"), name, QVariant::fromValue(QDBusVariant(value))});
    }
    QDBusMessage send(qint32 command, qint16 objectClass = 0, const QString &object = QString())
    {
        // QVariant::fromValue keeps objectClass a 16-bit integer on the wire. Building the
        // QVariant directly from qint16 would promote it to int.
        return call(QStringLiteral("ZX01.LNSPlugInAPI"), QStringLiteral("SendCommand"),
                    {QVariant(command), QVariant::fromValue(objectClass), QVariant(object)});
    }
    QString promptLog()
    {
        QFile log(root.file(QStringLiteral("prompts.log")));
        // An unreadable or missing log gives an empty string, which the tests take as no prompt
        // having been shown.
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // Declared before plugIn, so it is destroyed after it. The plug-in's files stay in place until
    // the process object has gone.
    TempLnsRoot root;
    QProcess plugIn;
    QString instance;
};

} // namespace

TEST_F(RegistrationBusTest, SwitchesThatShowNoWindowRunWithoutADisplay)
{
    const QProcessEnvironment environment = headless();
    const ToolRun help = ToolRun::runIn(environment, QStringLiteral("zx01"), {QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0) << qPrintable(help.errText());
    EXPECT_TRUE(help.outText().contains(QStringLiteral("/deregplugin /deregmode:-1")));

    // A start that needs a window says so in one line; a switch that is none says that instead.
    for (const QStringList &args : {QStringList(), QStringList({QStringLiteral("-Embedding")})}) {
        const ToolRun window = ToolRun::runIn(environment, QStringLiteral("zx01"), args);
        EXPECT_EQ(window.exitCode, 1) << qPrintable(args.join(QLatin1Char(' ')));
        EXPECT_EQ(window.errText().count(QLatin1Char('\n')), 1) << qPrintable(window.errText());
        EXPECT_TRUE(window.errText().contains(QStringLiteral("no display")));
    }
    // The first string holds two spaces and is passed as one argument, so it must be rejected
    // whole rather than read as two switches. The second is misspelt. Both exit 2 with the exact
    // message.
    for (const QString &mistyped :
         {QStringLiteral("/deregplugin  /deregmode:1"), QStringLiteral("/regplugn")}) {
        const ToolRun unknown = ToolRun::runIn(environment, QStringLiteral("zx01"), {mistyped});
        EXPECT_EQ(unknown.exitCode, 2) << qPrintable(mistyped);
        EXPECT_EQ(unknown.errText(), QStringLiteral("zx01: unknown switch \"") + mistyped +
                                         QStringLiteral("\"; see zx01 --help\n"));
    }

    const ToolRun server =
        ToolRun::runIn(environment, QStringLiteral("zx01"), {QStringLiteral("/RegServer")});
    EXPECT_EQ(server.exitCode, 0) << qPrintable(server.errText());
    QFile file(activationFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The Exec line uses the canonical path, with symlinks resolved, so the plug-in must write the
    // resolved path of its own binary.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("[D-BUS Service]\nName=ZX01.LNSPlugInAPI\nExec=") +
                  QFileInfo(ToolRun::program(QStringLiteral("zx01"))).canonicalFilePath() +
                  QStringLiteral(" -Embedding\n"));
    file.close();
    EXPECT_EQ(ToolRun::runIn(environment, QStringLiteral("zx01"), {QStringLiteral("/unregserver")}).exitCode,
              0);
    EXPECT_FALSE(QFile::exists(activationFile()));

    // Surrounding spaces and upper case are accepted in a switch.
    const ToolRun reg = ToolRun::runIn(environment, QStringLiteral("zx01"), {QStringLiteral(" /REGPLUGIN ")});
    EXPECT_EQ(reg.exitCode, 0) << qPrintable(reg.errText());
    EXPECT_TRUE(reg.outText().isEmpty()) << "no messages on the command line";
    EXPECT_TRUE(registered());
    ZX_TRY_VERIFY(QFile::exists(activationFile()), 20000);

    const ToolRun dereg = ToolRun::runIn(environment, QStringLiteral("zx01"),
                                         {QStringLiteral("/deregplugin"), QStringLiteral("/deregmode:-1")});
    EXPECT_EQ(dereg.exitCode, 0) << qPrintable(dereg.errText());
    EXPECT_EQ(dereg.outText(), QStringLiteral("KELM Zephyrax01: Plug-in KELM Zephyrax01 deregistered\n"));
    EXPECT_FALSE(registered());
    ZX_TRY_VERIFY(!QFile::exists(activationFile()), 20000);
}

// A display that is named but not there, as under sudo or ssh: the switches that show no window never
// touch it, deregistration's boxes go to the console, and a start that needs a window says so.
TEST_F(RegistrationBusTest, ADisplayThatIsNotThereEndsNothingAbruptly)
{
    QProcessEnvironment environment = headless();
    // Starting at 55, takes the first display number with no X socket in /tmp/.X11-unix. DISPLAY
    // then names a server that is not running.
    int display = 55;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)))
        ++display;
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));

    const ToolRun reg = ToolRun::runIn(environment, QStringLiteral("zx01"), {QStringLiteral("/regplugin")});
    EXPECT_EQ(reg.exitCode, 0) << qPrintable(reg.errText());
    EXPECT_TRUE(reg.errText().isEmpty()) << qPrintable(reg.errText());
    EXPECT_TRUE(registered());
    EXPECT_TRUE(QFile::exists(activationFile())) << "written before /regplugin ends";

    const ToolRun dereg = ToolRun::runIn(environment, QStringLiteral("zx01"),
                                         {QStringLiteral("/deregplugin"), QStringLiteral("/deregmode:-1")});
    EXPECT_EQ(dereg.exitCode, 0) << qPrintable(dereg.errText());
    EXPECT_EQ(dereg.outText(), QStringLiteral("KELM Zephyrax01: Plug-in KELM Zephyrax01 deregistered\n"));
    EXPECT_TRUE(dereg.errText().isEmpty()) << qPrintable(dereg.errText());
    EXPECT_FALSE(registered());
    EXPECT_FALSE(QFile::exists(activationFile())) << "removed before /deregplugin ends";

    for (const QStringList &args : {QStringList(), QStringList({QStringLiteral("-Embedding")})}) {
        const ToolRun window = ToolRun::runIn(environment, QStringLiteral("zx01"), args);
        EXPECT_EQ(window.exitCode, 1) << qPrintable(args.join(QLatin1Char(' ')));
        EXPECT_EQ(window.errText().count(QLatin1Char('\n')), 1) << qPrintable(window.errText());
        EXPECT_TRUE(
            window.errText().startsWith(QStringLiteral("zx01: the display cannot be reached (DISPLAY=:")))
            << qPrintable(window.errText());
    }
    const ToolRun unknown =
        ToolRun::runIn(environment, QStringLiteral("zx01"), {QStringLiteral("/regplugn")});
    // Here the expected exit code is 1, where the run without any DISPLAY expects 2. Only the
    // start of standard error is checked, so more text may follow.
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(
        unknown.errText().startsWith(QStringLiteral("zx01: unknown switch \"/regplugn\"; see zx01 --help\n")))
        << qPrintable(unknown.errText());
}

TEST_F(RegistrationBusTest, DeregisteringFromTheCommandLineClearsEveryNetwork)
{
    // Two entries belong to this plug-in: a template entry in Lab2 and a command-50 system entry
    // in Lab3. The third, in Lab3, has another program identifier and must survive.
    addApp(QStringLiteral("Lab2"), true, QStringLiteral("KELM Quorvalent Zephyrax01"), kService, 13);
    addApp(QStringLiteral("Lab3"), false, QStringLiteral("Register ZX01"), kService, 50);
    addApp(QStringLiteral("Lab3"), false, QStringLiteral("Other"), QStringLiteral("OTHER.PlugIn"), 50);
    const ToolRun dereg =
        ToolRun::runIn(headless(), QStringLiteral("zx01"), {QStringLiteral("/deregplugin")});
    // The run succeeds even though the registry holds no record of the plug-in, as its message
    // reports; the networks are still cleared.
    EXPECT_EQ(dereg.exitCode, 0) << qPrintable(dereg.errText());
    EXPECT_EQ(dereg.outText(),
              QStringLiteral(
                  "KELM Zephyrax01: Plug-in KELM Zephyrax01 does not exisit in the Windows registery\n"));
    EXPECT_TRUE(appLines(QStringLiteral("Lab2")).isEmpty());
    EXPECT_EQ(appLines(QStringLiteral("Lab3")).size(), 1);
    EXPECT_TRUE(appLines(QStringLiteral("Lab3")).value(0).startsWith(QStringLiteral("system\tOther\t")));
}

TEST_F(RegistrationBusTest, Command50ImportsTheTemplateAndRegistersAnd51RemovesIt)
{
    startPlugIn();
    ASSERT_EQ(set(QStringLiteral("networkName"), QStringLiteral("Lab3")).type(), QDBusMessage::ReplyMessage);
    // The object class and object are given here only to show they do not change the outcome: the
    // result is still the single kOurLine entry.
    const QDBusMessage first = send(50, 7, QStringLiteral("ignored"));
    ASSERT_EQ(first.type(), QDBusMessage::ReplyMessage) << qPrintable(first.errorMessage());
    EXPECT_EQ(appLines(QStringLiteral("Lab3")), QStringList({kOurLine}));
    const ToolRun templates =
        ToolRun::run(QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("template"),
                                             QStringLiteral("list"), QStringLiteral("Lab3")});
    EXPECT_TRUE(templates.outText().startsWith(QStringLiteral("KELM ZX01\t9000B3500A040440\t16 NVs\t37 CPs")))
        << qPrintable(templates.outText());

    // Sending 50 a second time must not add a duplicate entry; the list stays one line.
    ASSERT_EQ(send(50).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(appLines(QStringLiteral("Lab3")), QStringList({kOurLine}));

    // 51 also takes this plug-in's entries for command 50 from the system; the object arguments do not
    // matter.
    addApp(QStringLiteral("Lab3"), false, QStringLiteral("Register ZX01"), kService, 50);
    // By now Lab3 holds kOurLine and the added command-50 entry. Both must be gone after 51.
    const QDBusMessage removed = send(51, 5, QStringLiteral("Lab3/none"));
    EXPECT_EQ(removed.type(), QDBusMessage::ReplyMessage) << qPrintable(removed.errorMessage());
    EXPECT_TRUE(appLines(QStringLiteral("Lab3")).isEmpty())
        << qPrintable(appLines(QStringLiteral("Lab3")).join(QLatin1Char('\n')));
    // An empty log shows that 50 and 51 put no prompt in front of the user.
    EXPECT_TRUE(promptLog().isEmpty()) << qPrintable(promptLog());
}

TEST_F(RegistrationBusTest, ANameTakenByAnotherPlugInIsNumbered)
{
    // Another plug-in already holds this plug-in's name in Lab2's template. Ours must then be
    // added as "... (1)", listed after the existing entry, hence lines[1].
    addApp(QStringLiteral("Lab2"), true, QStringLiteral("KELM Quorvalent Zephyrax01"),
           QStringLiteral("OTHER.PlugIn"), 13);
    startPlugIn();
    ASSERT_EQ(set(QStringLiteral("networkName"), QStringLiteral("Lab2")).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(send(50).type(), QDBusMessage::ReplyMessage);
    const QStringList lines = appLines(QStringLiteral("Lab2"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(
        QStringLiteral("template:KELM ZX01\tKELM Quorvalent Zephyrax01 (1)\tZX01.LNSPlugInAPI\t")))
        << qPrintable(lines[1]);
}

TEST_F(RegistrationBusTest, FailedRegistrationsReachTheDirector)
{
    startPlugIn();
    // Through a network interface the object server is remote; it cannot add a template.
    ASSERT_EQ(set(QStringLiteral("NetworkInterfaceName"), QStringLiteral("LON1")).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_EQ(set(QStringLiteral("networkName"), QStringLiteral("Lab3")).type(), QDBusMessage::ReplyMessage);
    const QDBusMessage remote = send(50);
    // The failure comes back as a D-Bus error whose name ends in the error number and whose
    // message is the plug-in's own text. The prompt log records what was shown to the user.
    EXPECT_EQ(remote.errorName(), QStringLiteral("ZX01.LNSPlugInAPI.E20000"));
    EXPECT_EQ(remote.errorMessage(),
              QStringLiteral("KELM Zephyrax01: Unable to register Supported Commands"));
    EXPECT_TRUE(promptLog().contains(
        QStringLiteral("LNS Device Plug-in\tOk\tError\t\\nRemote client cannot add a template.")))
        << qPrintable(promptLog());
    EXPECT_TRUE(appLines(QStringLiteral("Lab3")).isEmpty());

    // The identifier ends in ZZ, which is not hexadecimal, so command 50 must fail with E5.
    ASSERT_EQ(set(QStringLiteral("DevelopmentProgramId"), QStringLiteral("9000B3500A0404ZZ")).type(),
              QDBusMessage::ReplyMessage);
    const QDBusMessage invalid = send(50);
    EXPECT_EQ(invalid.errorName(), QStringLiteral("ZX01.LNSPlugInAPI.E5"));
    EXPECT_TRUE(invalid.errorMessage().endsWith(QStringLiteral("Invalid procedure call or argument")));
}

TEST_F(RegistrationBusTest, AnInstalledPlugInIsStartedByActivation)
{
    // The bus starts the plug-in with its own environment: no display, this test's LNS_ROOT.
    QProcessEnvironment environment = headless();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The private bus runs in the test's root with the environment above, so a plug-in it
    // activates has no display and uses the offscreen platform.
    const PrivateBus bus(root.path(), environment);
    const QString address = bus.address();
    // An empty address means the private bus did not start; its error text is shown instead.
    ASSERT_FALSE(address.isEmpty()) << qPrintable(bus.errorText());
    QProcessEnvironment user = headless();
    user.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    // Runs each tool against the private bus, expecting exit 0 and naming the tool and its
    // arguments on failure.
    const auto run = [&](const QString &tool, const QStringList &args) {
        const ToolRun result = ToolRun::runIn(user, tool, args);
        EXPECT_EQ(result.exitCode, 0) << qPrintable(tool + QLatin1Char(' ') + args.join(QLatin1Char(' ')))
                                      << ": " << qPrintable(result.errText());
        return result;
    };
    const QStringList director = {QStringLiteral("director"), QStringLiteral("--plugin"),
                                  QStringLiteral("KELM Zephyrax01")};

    run(QStringLiteral("zx01"), {QStringLiteral("/regplugin")});
    ZX_TRY_VERIFY(QFile::exists(activationFile()), 20000);
    // No plug-in process is started by the test, so the director's call can only reach zx01 if the
    // bus starts it from the activation file written by /regplugin.
    run(QStringLiteral("lns"),
        director + QStringList{QStringLiteral("--network"), QStringLiteral("Lab2"),
                               QStringLiteral("--command"), QStringLiteral("13"), QStringLiteral("--class"),
                               QStringLiteral("7"), QStringLiteral("--object"),
                               QStringLiteral("Lab2/Floor3/Hood7")});
    run(QStringLiteral("lns"), director + QStringList{QStringLiteral("--command"), QStringLiteral("50"),
                                                      QStringLiteral("--network"), QStringLiteral("Lab3")});
    EXPECT_EQ(appLines(QStringLiteral("Lab3"), user), QStringList({kOurLine}));
    run(QStringLiteral("lns"), director + QStringList{QStringLiteral("--command"), QStringLiteral("51"),
                                                      QStringLiteral("--network"), QStringLiteral("Lab3")});
    EXPECT_TRUE(appLines(QStringLiteral("Lab3"), user).isEmpty());
    run(QStringLiteral("zx01"), {QStringLiteral("/deregplugin")});
    ZX_TRY_VERIFY(!QFile::exists(activationFile()), 20000);
    EXPECT_FALSE(registered());
    // Once deregistered, the director must fail with exit 1 and say no plug-in is registered,
    // rather than start one.
    const ToolRun gone =
        ToolRun::runIn(user, QStringLiteral("lns"),
                       director + QStringList{QStringLiteral("--command"), QStringLiteral("51"),
                                              QStringLiteral("--network"), QStringLiteral("Lab3")});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_TRUE(gone.errText().contains(QStringLiteral("no plug-in is registered")));
}
