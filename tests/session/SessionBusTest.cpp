// What a director sees of device sessions: zx01 -Embedding on the test's session bus, working on the
// demo site of its own LNS_ROOT, prompts answered from a script file.
#include "tests/support/TempLnsRoot.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The plug-in's bus name and its instances' interface are the same string. kService addresses
// every message, and kInterface names the members called and the properties set.
const QString kService = QStringLiteral("ZX01.LNSPlugInAPI");
const QString kInterface = QStringLiteral("ZX01.LNSPlugInAPI");
// Milliseconds allowed for zx01 to take its bus name in start() and to exit after its last
// instance is released.
constexpr int kStartMs = 20000;

// Runs the build's lns tool and allows it one minute. On timeout the tool is killed and reaped, so
// no child outlives the test, and false is returned. The result is true only for a normal exit
// with code 0.
bool runLns(const QStringList &args)
{
    QProcess lns;
    lns.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lns.start(TempLnsRoot::binDir() + QStringLiteral("/lns"), args);
    if (!lns.waitForFinished(60000)) {
        lns.kill();
        lns.waitForFinished();
        return false;
    }
    // Standard output is read and dropped, while stderr goes straight to the test's own stderr, so
    // a failing setup shows the tool's messages.
    lns.readAllStandardOutput();
    return lns.exitStatus() == QProcess::NormalExit && lns.exitCode() == 0;
}

// SetUp only prepares the demo site, and each test calls start() itself. A test can therefore
// change the site first, for example by arming a fault or moving a file away, before the plug-in
// reads it.
class SessionBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // `lns setup` must run before `lns db demo`, which fills the database that the plug-in
        // opens.
        ASSERT_TRUE(runLns({QStringLiteral("setup")}));
        ASSERT_TRUE(runLns({QStringLiteral("db"), QStringLiteral("demo")}));
        QDBusConnection bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.isConnected()) << "the tests need a session bus (dbus-run-session)";
        // If another process already held the name, the watcher in start() would never see a
        // registration, and every call would reach that other process. The test stops here
        // instead.
        ASSERT_FALSE(bus.interface()->isServiceRegistered(kService).value())
            << "another plug-in owns the name";
    }

    // Starts the plug-in with the prompt answers given, one a line.
    void start(const QStringList &answers = {})
    {
        // The answers file is rewritten on every start, one answer per line. No answers gives an
        // empty file.
        QFile script(root.file(QStringLiteral("answers")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Text));
        script.write(answers.join(QLatin1Char('\n')).toUtf8());
        script.close();

        QDBusConnection bus = QDBusConnection::sessionBus();
        // The watcher and its spy exist before the process starts, so an early registration still
        // reaches the spy. The direct isServiceRegistered check after the wait covers a
        // registration that the spy did not record.
        QDBusServiceWatcher watcher(kService, bus, QDBusServiceWatcher::WatchForRegistration);
        QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the plug-in create its widgets without a display. The two
        // ZX_PROMPT variables point its prompts at the answer file and at the log that promptLog()
        // reads.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZX_PROMPT_SCRIPT"), script.fileName());
        environment.insert(QStringLiteral("ZX_PROMPT_LOG"), root.file(QStringLiteral("prompts.log")));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(TempLnsRoot::binDir() + QStringLiteral("/zx01"), {QStringLiteral("-Embedding")});
        // waitForStarted only proves the program was launched. Taking the bus name is what shows
        // the plug-in is ready for calls.
        ASSERT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
        ASSERT_TRUE(registered.wait(kStartMs) || bus.interface()->isServiceRegistered(kService).value())
            << "zx01 did not take its bus name";

        // The factory at the fixed object path hands out an instance. Its object path, the first
        // reply argument, is kept in `path`, which call() addresses from then on.
        const QDBusMessage created = bus.call(QDBusMessage::createMethodCall(
            kService, QStringLiteral("/ZX01/LNSPlugInAPI"), QStringLiteral("ZX01.LNSPlugInAPI.Factory"),
            QStringLiteral("CreateInstance")));
        ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
        path = created.arguments().value(0).value<QDBusObjectPath>().path();
        // Setting networkName opens Lab2 on the instance. Every SendCommand below runs against
        // this open network.
        const QDBusMessage opened = set(QStringLiteral("networkName"), QStringLiteral("Lab2"));
        ASSERT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    }

    // The plug-in is killed only if it is still running. Tests that release every instance let it
    // end by itself first, so the kill does nothing for them.
    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // Blocks for up to a minute. A D-Bus error comes back as an ErrorMessage reply rather than
    // failing the test, so callers check type() or errorName() themselves.
    QDBusMessage call(const QString &interface, const QString &member, const QVariantList &args)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, member);
        message.setArguments(args);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 60000);
    }

    // Properties.Set takes interface, property and value, and the value must travel as a variant,
    // hence the QDBusVariant wrapper.
    QDBusMessage set(const QString &name, const QVariant &value)
    {
        return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {kInterface, name, QVariant::fromValue(QDBusVariant(value))});
    }

    // objectClass is passed as qint16 so that it is sent as a 16-bit integer. The command goes as
    // a 32-bit integer and the object as a string.
    QDBusMessage sendCommand(const QString &object, qint32 command = 13, qint16 objectClass = 7)
    {
        return call(kInterface, QStringLiteral("SendCommand"),
                    {QVariant(command), QVariant::fromValue(objectClass), QVariant(object)});
    }

    // The prompts the plug-in asked: "title<TAB>buttons<TAB>icon<TAB>text" each.
    QStringList promptLog()
    {
        // A missing log file means no prompt was asked, and an empty list is returned.
        // SkipEmptyParts drops the empty piece after the final newline.
        QFile log(root.file(QStringLiteral("prompts.log")));
        if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    TempLnsRoot root;
    QProcess process;
    QString path;
};

TEST_F(SessionBusTest, ObjectPathsResolveOrAnswerObjectNotFound)
{
    start();
    struct Case
    {
        const char *object;
        bool found;
    };
    // A device name with a prefix ending in a colon, with or without a following space, still
    // resolves. A trailing colon, a leading slash, an unknown device or subsystem, or a bare
    // device name all get the same not-found error and message.
    for (const Case &c : {
             Case{"Lab2/Floor3/Hood7", true},
             Case{"Lab2/Floor3/x:Hood7", true},
             Case{"Lab2/net: Floor3/Hood8", true},
             Case{"Lab2/Floor3/Hood99", false},
             Case{"Hood7", false}, // looked up in a subsystem without a name
             Case{"Lab2/Floor3/Hood7:", false},
             Case{"/Lab2/Floor3/Hood7", false},
             Case{"Lab2/Floor4/Hood7", false},
         }) {
        const QDBusMessage reply = sendCommand(QLatin1String(c.object));
        if (c.found) {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << c.object << ": " << reply.errorMessage().toStdString();
        } else {
            EXPECT_EQ(reply.errorName(), QStringLiteral("ZX01.LNSPlugInAPI.E20005")) << c.object;
            EXPECT_EQ(reply.errorMessage(), QStringLiteral("KELM Zephyrax01: Object not found")) << c.object;
        }
    }
    // Lookups, found or not, must not prompt the user; a not-found result is answered over the bus
    // only.
    EXPECT_TRUE(promptLog().isEmpty()) << promptLog().join(QLatin1Char('\n')).toStdString();
    // The registration commands take no object: 50 registers in the open network, 51 removes it again.
    EXPECT_EQ(sendCommand(QStringLiteral("Lab2/Floor3/Hood99"), 50).type(), QDBusMessage::ReplyMessage);
    // Class 0 is sent alongside the empty object for the remove command.
    EXPECT_EQ(sendCommand(QString(), 51, 0).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(promptLog().isEmpty()) << promptLog().join(QLatin1Char('\n')).toStdString();
}

// The chart library and Qt's OpenGL modules come with the trend diagram's module only, libpq with the
// site server's, QtNetwork with the LonTalk/IP channel's: a plug-in that shows a device of the embedded
// file without the diagram has none of them mapped.
TEST_F(SessionBusTest, ASessionWithTheWindowShownOnTheEmbeddedFileLoadsNoChartSiteServerOrNetworkLibrary)
{
    // Reading /proc/<pid>/maps after the window is made visible shows every library the plug-in
    // has mapped by then; this check ties the test to Linux.
    start();
    ASSERT_EQ(sendCommand(QStringLiteral("Lab2/Floor3/Hood7")).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(set(QStringLiteral("Visible"), true).type(), QDBusMessage::ReplyMessage);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    // Widgets must be present. This proves the maps file belongs to the plug-in with its window
    // shown, so the absence checks below cannot pass on an empty or wrong read.
    ASSERT_TRUE(mapped.contains("libQt6Widgets"));
    EXPECT_FALSE(mapped.contains("libQt6Charts"));
    EXPECT_FALSE(mapped.contains("libQt6OpenGL"));
    EXPECT_FALSE(mapped.contains("libpq"));
    EXPECT_FALSE(mapped.contains("zx01_siteserver"));
    EXPECT_FALSE(mapped.contains("libQt6Network"));
    EXPECT_FALSE(mapped.contains("zx01_lonip"));
}

TEST_F(SessionBusTest, FailedStepIsAnsweredFromTheScript)
{
    // The fault is armed in the site before start(), so the plug-in meets it in the device's first
    // step, and --times 1 makes it fail only once. The one scripted answer, Retry, lets the second
    // attempt pass, so the command still gets a plain reply.
    ASSERT_TRUE(runLns({QStringLiteral("db"), QStringLiteral("fault"), QStringLiteral("AppDevice.State"),
                        QStringLiteral("4711"), QStringLiteral("State unreadable"), QStringLiteral("--times"),
                        QStringLiteral("1")}));
    start({QStringLiteral("Retry")});
    const QDBusMessage reply = sendCommand(QStringLiteral("Lab2/Floor3/Hood7"));
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // Exactly one prompt is logged: the single failure asked once, and the retried step asked
    // nothing more.
    EXPECT_EQ(promptLog(),
              QStringList{QStringLiteral("fMain InitDevice\tAbortRetryIgnore\tError\tState unreadable")});
}

TEST_F(SessionBusTest, MissingResourceFilesAnsweredNoEndQuietly)
{
    // The resource folder is moved aside before start(), so the plug-in never finds it.
    const QString types = root.file(QStringLiteral("lns/LonWorks/Types"));
    ASSERT_TRUE(QDir().rename(types, types + QStringLiteral(".away")));
    // Answering No to the warning still ends the command with a plain reply, and only that one
    // prompt is asked.
    start({QStringLiteral("No")});
    const QDBusMessage reply = sendCommand(QStringLiteral("Lab2/Floor3/Hood7"));
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QStringList log = promptLog();
    ASSERT_EQ(log.size(), 1);
    // startsWith is used because the warning text may continue after this sentence.
    EXPECT_TRUE(
        log[0].startsWith(QStringLiteral("LNS Device Plug-in\tYesNo\tWarning\tThe device resource files "
                                         "required for this device are not present in this enviroment.")))
        << log[0].toStdString();
}

} // namespace

namespace {

// Two directors that send commands without waiting for the replies: while one command runs, the
// plug-in lets events run, so the others arrive in the middle of it.
class OverlappingCommandsTest : public SessionBusTest
{
protected:
    // Closes the second connection by its name before the plug-in is killed, so the next test's
    // connectToBus with the same name gets a new connection.
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(kSecond);
        SessionBusTest::TearDown();
    }

    // Sends SendCommand without waiting; the reply is collected later from the QDBusPendingCall.
    // The arguments match sendCommand's defaults, with the class again sent as qint16.
    QDBusPendingCall sendAsync(QDBusConnection &bus, const QString &instance, const QString &object)
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(kService, instance, kInterface, QStringLiteral("SendCommand"));
        message.setArguments({QVariant(13), QVariant::fromValue(qint16(7)), QVariant(object)});
        return bus.asyncCall(message, 60000);
    }

    // A separately named connection has its own unique bus name, so the plug-in sees two clients.
    const QString kSecond = QStringLiteral("second director");
};

TEST_F(OverlappingCommandsTest, EveryCommandSucceedsOrIsAnsweredBusyAndThePlugInLivesOn)
{
    start();
    // A second connection to the same session bus acts as the second director, with an instance of
    // its own from the factory.
    QDBusConnection second = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kSecond);
    ASSERT_TRUE(second.isConnected());
    const QDBusMessage created = second.call(QDBusMessage::createMethodCall(
        kService, QStringLiteral("/ZX01/LNSPlugInAPI"), QStringLiteral("ZX01.LNSPlugInAPI.Factory"),
        QStringLiteral("CreateInstance")));
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    const QString secondPath = created.arguments().value(0).value<QDBusObjectPath>().path();

    QDBusConnection first = QDBusConnection::sessionBus();
    QList<QDBusPendingCall> calls;
    // Twelve calls in four rounds of three are all sent before any reply is awaited. They queue at
    // the plug-in and arrive while earlier ones run.
    for (int round = 0; round < 4; ++round) {
        calls.append(sendAsync(first, path, QStringLiteral("Lab2/Floor3/Hood7")));
        calls.append(sendAsync(second, secondPath, QStringLiteral("Lab2/Floor3/Hood8")));
        calls.append(sendAsync(first, path, QStringLiteral("Lab2/Floor3/Hood8")));
    }
    int succeeded = 0;
    int busy = 0;
    // Each reply must be either success or exactly the busy error; any other error fails both
    // EXPECTs.
    for (QDBusPendingCall &call : calls) {
        call.waitForFinished();
        const QDBusMessage reply = call.reply();
        if (reply.type() == QDBusMessage::ReplyMessage) {
            ++succeeded;
            continue;
        }
        EXPECT_EQ(reply.errorName(), QStringLiteral("ZX01.LNSPlugInAPI.E20007"))
            << reply.errorMessage().toStdString();
        EXPECT_EQ(reply.errorMessage(),
                  QStringLiteral("KELM Zephyrax01: Plug-in is busy; try again when the current work has "
                                 "finished"));
        ++busy;
    }
    // Both counts must be at least one. All busy would mean nothing ran, and all successful would
    // mean the commands never met.
    EXPECT_GE(succeeded, 1);
    EXPECT_GE(busy, 1) << "the commands overlapped";
    ASSERT_EQ(process.state(), QProcess::Running);

    // No instance is left behind: when both directors have released theirs, the plug-in ends normally.
    QDBusMessage release = QDBusMessage::createMethodCall(kService, QStringLiteral("/ZX01/LNSPlugInAPI"),
                                                          QStringLiteral("ZX01.LNSPlugInAPI.Factory"),
                                                          QStringLiteral("Release"));
    // Each director releases its own instance over its own connection, by the object path it was
    // given. After the second release the process must exit with 0 within kStartMs.
    release.setArguments({QVariant::fromValue(QDBusObjectPath(secondPath))});
    EXPECT_EQ(second.call(release).type(), QDBusMessage::ReplyMessage);
    release.setArguments({QVariant::fromValue(QDBusObjectPath(path))});
    EXPECT_EQ(first.call(release).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(process.waitForFinished(kStartMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(OverlappingCommandsTest, ReleaseDuringTheDirectorsOwnCommandEndsThePlugInAfterIt)
{
    start();
    QDBusConnection first = QDBusConnection::sessionBus();
    // The only director releases its instance without waiting for its command's reply.
    QDBusPendingCall command = sendAsync(first, path, QStringLiteral("Lab2/Floor3/Hood7"));
    QDBusMessage release = QDBusMessage::createMethodCall(kService, QStringLiteral("/ZX01/LNSPlugInAPI"),
                                                          QStringLiteral("ZX01.LNSPlugInAPI.Factory"),
                                                          QStringLiteral("Release"));
    release.setArguments({QVariant::fromValue(QDBusObjectPath(path))});
    // The release is sent before the command's reply arrives, so it reaches the plug-in while the
    // command runs. Both must still get plain replies, and only then does the process exit.
    QDBusPendingCall released = first.asyncCall(release);
    command.waitForFinished();
    released.waitForFinished();
    EXPECT_EQ(command.reply().type(), QDBusMessage::ReplyMessage)
        << command.reply().errorMessage().toStdString();
    EXPECT_EQ(released.reply().type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(process.waitForFinished(kStartMs)) << "the last release ends the plug-in";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

} // namespace
