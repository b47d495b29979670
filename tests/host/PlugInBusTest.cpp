// The plug-in as directors see it: zx01 started with -Embedding on the test's session bus.
#include "platform/core/LnsError.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/TempLnsRoot.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QXmlStreamReader>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Well-known bus name that zx01 takes once started; the automation interface name below is the
// same string.
const QString kService = QStringLiteral("ZX01.LNSPlugInAPI");
// Object path of the factory that hands out and takes back instances through CreateInstance and
// Release.
const QString kFactory = QStringLiteral("/ZX01/LNSPlugInAPI");
const QString kFactoryInterface = QStringLiteral("ZX01.LNSPlugInAPI.Factory");
const QString kInterface = QStringLiteral("ZX01.LNSPlugInAPI");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// Timeout used for the plug-in to take its name, to end by itself, and for each bus polling loop;
// runDirector waits twice this long.
constexpr int kStartMs = 20000;

// Every property of the automation interface with its D-Bus type.
const QList<QPair<QString, QString>> kPropertyTypes = {
    {QStringLiteral("Visible"), QStringLiteral("b")},
    {QStringLiteral("networkName"), QStringLiteral("s")},
    {QStringLiteral("NetworkInterfaceName"), QStringLiteral("s")},
    {QStringLiteral("Remote"), QStringLiteral("b")},
    {QStringLiteral("Height"), QStringLiteral("i")},
    {QStringLiteral("Width"), QStringLiteral("i")},
    {QStringLiteral("Left"), QStringLiteral("i")},
    {QStringLiteral("Minimized"), QStringLiteral("b")},
    {QStringLiteral("ManufacturerID"), QStringLiteral("s")},
    {QStringLiteral("ManufacturerName"), QStringLiteral("s")},
    {QStringLiteral("LcaVersion"), QStringLiteral("s")},
    {QStringLiteral("Version"), QStringLiteral("s")},
    {QStringLiteral("Top"), QStringLiteral("i")},
    {QStringLiteral("Name"), QStringLiteral("s")},
    {QStringLiteral("DevelopmentProgramId"), QStringLiteral("s")},
};

// A client of the plug-in on its own bus connection.
class Director
{
public:
    // The connection is held by value, so a named connection stays open for as long as this
    // Director or another handle to it exists.
    explicit Director(const QDBusConnection &bus) : m_bus(bus) {}

    QDBusConnection &bus() { return m_bus; }

    // Calls go to the factory object, not to an instance, so they work before create() has set
    // path.
    QDBusMessage callFactory(const QString &member, const QVariantList &args = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, kFactory, kFactoryInterface, member);
        message.setArguments(args);
        return m_bus.call(message);
    }

    // Stores the returned object path in path, which every later call(), set(), get() and
    // release() targets; a failed reply records a non-fatal failure and leaves path empty.
    QString create()
    {
        const QDBusMessage reply = callFactory(QStringLiteral("CreateInstance"));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        path = reply.arguments().value(0).value<QDBusObjectPath>().path();
        return path;
    }

    // Gives back the instance last created by this Director; the plug-in refuses it from any other
    // connection.
    QDBusMessage release()
    {
        return callFactory(QStringLiteral("Release"), {QVariant::fromValue(QDBusObjectPath(path))});
    }

    // Addresses the instance at path on the plug-in's service, so create() must come first.
    QDBusMessage call(const QString &interface, const QString &member, const QVariantList &args)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, member);
        message.setArguments(args);
        return m_bus.call(message);
    }

    // Properties.Set takes its value as a D-Bus variant, so the value is wrapped in QDBusVariant;
    // the reply is returned unchecked so tests can compare its error.
    QDBusMessage set(const QString &name, const QVariant &value)
    {
        return call(kProperties, QStringLiteral("Set"),
                    {kInterface, name, QVariant::fromValue(QDBusVariant(value))});
    }

    // Unwraps the variant from the Get reply; on an error reply it records a non-fatal failure and
    // returns an invalid QVariant, which no expected value equals.
    QVariant get(const QString &name)
    {
        const QDBusMessage reply = call(kProperties, QStringLiteral("Get"), {kInterface, name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << name.toStdString() << ": " << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // The class is wrapped with fromValue so it goes out as a 16-bit integer (D-Bus type n),
    // matching the i, n, s signature the introspection test expects.
    QDBusMessage sendCommand(qint32 command, qint16 objectClass, const QString &object)
    {
        return call(kInterface, QStringLiteral("SendCommand"),
                    {QVariant(command), QVariant::fromValue(objectClass), QVariant(object)});
    }

    // Public so tests can read the path of the instance created last, as the dying-director test
    // does before the Director is destroyed.
    QString path;

private:
    // Either the shared session connection or a named one opened by the test, which gives the
    // Director its own unique bus name.
    QDBusConnection m_bus;
};

::testing::AssertionResult isError(const QDBusMessage &reply, const QString &name, const QString &message)
{
    // Checks both the error name and the text exactly; on a mismatch the failure message shows
    // what the plug-in really answered.
    if (reply.type() != QDBusMessage::ErrorMessage)
        return ::testing::AssertionFailure() << "no error reply";
    if (reply.errorName() != name || reply.errorMessage() != message)
        return ::testing::AssertionFailure()
               << reply.errorName().toStdString() << " \"" << reply.errorMessage().toStdString() << "\"";
    return ::testing::AssertionSuccess();
}

// Each test gets a freshly started zx01 owning the service name, and a Director on the shared
// session connection.
class PlugInBusTest : public ::testing::Test
{
protected:
    // The name must be free first, or the calls would reach a leftover plug-in instead of the
    // process this test starts.
    void SetUp() override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.isConnected()) << "the tests need a session bus (dbus-run-session)";
        ASSERT_FALSE(bus.interface()->isServiceRegistered(kService).value())
            << "another plug-in owns the name";

        // The watcher and spy are made before the process starts, so a registration that happens
        // at once is still caught.
        QDBusServiceWatcher watcher(kService, bus, QDBusServiceWatcher::WatchForRegistration);
        QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the plug-in build its window with no display present.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        // The plug-in's stderr goes straight to the test output, so its messages show next to a
        // failing test.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(TempLnsRoot::binDir() + QStringLiteral("/zx01"), {QStringLiteral("-Embedding")});
        ASSERT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
        // If the wait times out, a direct lookup of the name is still accepted before the test is
        // failed.
        ASSERT_TRUE(registered.wait(kStartMs) || bus.interface()->isServiceRegistered(kService).value())
            << "zx01 did not take its bus name";
    }

    // A process that already ended by itself is left alone; one still running is killed and reaped
    // so the next test finds the service name free.
    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // Waits until the plug-in's process has ended by itself.
    ::testing::AssertionResult ended()
    {
        // Passes only on a normal exit with code 0; a crash or a non-zero code is a failure, as is
        // still running after kStartMs.
        if (!process.waitForFinished(kStartMs))
            return ::testing::AssertionFailure() << "zx01 is still running";
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return ::testing::AssertionFailure() << "zx01 ended with " << process.exitCode();
        return ::testing::AssertionSuccess();
    }

    // Exists for the whole test, from before SetUp starts zx01 until after the process is gone.
    TempLnsRoot root;
    QProcess process;
    // Shares the session connection that SetUp uses to watch the name.
    Director director{QDBusConnection::sessionBus()};
};

// Each read-only property must refuse a write with the error and keep the value it had before.
TEST_F(PlugInBusTest, ReadOnlyPropertiesAnswerE20002AndKeepTheirValues)
{
    director.create();
    struct Case
    {
        const char *name;
        QVariant value;
        QVariant before;
    };
    // Height and Width have no fixed value, so their expected value is read from the plug-in
    // before the write is tried; the other properties are compared with fixed strings.
    const Case cases[] = {
        {"Name", QStringLiteral("Other"), QStringLiteral("KELM Zephyrax01")},
        {"Version", QStringLiteral("2.0"), QStringLiteral("1.0")},
        {"LcaVersion", QStringLiteral("4.0"), QStringLiteral("3.0")},
        {"ManufacturerName", QStringLiteral("x"), QStringLiteral("Rede. Kelm GmbH")},
        {"ManufacturerID", QStringLiteral("179"), QStringLiteral("179")},
        {"Height", 100, director.get(QStringLiteral("Height"))},
        {"Width", 100, director.get(QStringLiteral("Width"))},
    };
    for (const Case &c : cases) {
        const QString name = QLatin1String(c.name);
        EXPECT_TRUE(isError(director.set(name, c.value), QStringLiteral("ZX01.LNSPlugInAPI.E20002"),
                            QStringLiteral("KELM Zephyrax01: Attempt to write to read-only property")))
            << c.name;
        // Reading right after the refused write shows that the refusal left the old value in
        // place.
        EXPECT_EQ(director.get(name), c.before) << c.name;
    }
}

// Each Set succeeds, but only a value of exactly 16 characters is stored: the 15-character and
// 17-character values leave the property reading as an empty string, while the 16-character one
// reads back unchanged.
TEST_F(PlugInBusTest, DevelopmentProgramIdStoresOnlySixteenCharacters)
{
    director.create();
    struct Case
    {
        const char *value;
        const char *stored;
    };
    // The cases run in order on one instance, so the 17-character write that follows the stored
    // 16-character value also clears it.
    for (const Case &c : {Case{"9000B3500A04044", ""}, Case{"9000B3500A040440", "9000B3500A040440"},
                          Case{"9000B3500A0404401", ""}}) {
        const QDBusMessage reply =
            director.set(QStringLiteral("DevelopmentProgramId"), QLatin1String(c.value));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_EQ(director.get(QStringLiteral("DevelopmentProgramId")).toString(), QLatin1String(c.stored))
            << c.value;
    }
}

// With no network open the name reads empty, and a failed open leaves it empty rather than keeping
// the refused name.
TEST_F(PlugInBusTest, NetworkNameIsEmptyBeforeAndAfterAFailedOpen)
{
    director.create();
    EXPECT_EQ(director.get(QStringLiteral("networkName")).toString(), QString());
    EXPECT_TRUE(isError(director.set(QStringLiteral("networkName"), QStringLiteral("Nowhere")),
                        QStringLiteral("ZX01.LNSPlugInAPI.E20006"),
                        QStringLiteral("KELM Zephyrax01: Cannot open the network Nowhere")));
    EXPECT_EQ(director.get(QStringLiteral("networkName")).toString(), QString());
}

// Setting Minimized while the window is hidden answers an error, yet the value is still stored, as
// the read that follows shows.
TEST_F(PlugInBusTest, MinimizedWhileHiddenIsKeptButRefused)
{
    director.create();
    EXPECT_TRUE(
        isError(director.set(QStringLiteral("Minimized"), true), QStringLiteral("ZX01.LNSPlugInAPI.E20006"),
                QStringLiteral("KELM Zephyrax01: Can not modify the minimzed property when invisble. The "
                               "property will be applied the next time the plug-in is made visible")));
    EXPECT_EQ(director.get(QStringLiteral("Minimized")), QVariant(true));
}

// The first command is refused for the command itself, the second for the class of object it
// names; the object path is the same in both calls.
TEST_F(PlugInBusTest, UnsupportedCommandsAnswerTheirErrors)
{
    director.create();
    EXPECT_TRUE(isError(director.sendCommand(12, 7, QStringLiteral("Lab2/Floor3/Hood7")),
                        QStringLiteral("ZX01.LNSPlugInAPI.E20003"),
                        QStringLiteral("KELM Zephyrax01: Command not supported")));
    EXPECT_TRUE(isError(director.sendCommand(13, 5, QStringLiteral("Lab2/Floor3/Hood7")),
                        QStringLiteral("ZX01.LNSPlugInAPI.E20004"),
                        QStringLiteral("KELM Zephyrax01: Object type not supported for this command")));
}

// GetAll and the introspection data must both list every entry of kPropertyTypes and nothing more,
// with matching types.
TEST_F(PlugInBusTest, GetAllAndIntrospectionListEveryProperty)
{
    director.create();
    const QDBusMessage all = director.call(kProperties, QStringLiteral("GetAll"), {kInterface});
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    // GetAll answers a{sv}, which qdbus_cast turns into a map from property name to its unwrapped
    // value.
    const QVariantMap values = qdbus_cast<QVariantMap>(all.arguments().value(0));
    EXPECT_EQ(values.size(), kPropertyTypes.size());
    for (const auto &[name, type] : kPropertyTypes) {
        ASSERT_TRUE(values.contains(name)) << name.toStdString();
        // Maps each D-Bus type to the type Qt gives the decoded value: b to Bool, i to Int, and
        // every other type in the table, here only s, to QString.
        const int expected = type == QLatin1String("b")   ? QMetaType::Bool
                             : type == QLatin1String("i") ? QMetaType::Int
                                                          : QMetaType::QString;
        EXPECT_EQ(values.value(name).metaType().id(), expected) << name.toStdString();
    }
    EXPECT_EQ(values.value(QStringLiteral("Name")).toString(), QStringLiteral("KELM Zephyrax01"));
    EXPECT_EQ(values.value(QStringLiteral("Visible")).toBool(), false);

    const QDBusMessage introspection = director.call(QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                     QStringLiteral("Introspect"), {});
    ASSERT_EQ(introspection.type(), QDBusMessage::ReplyMessage);
    // The XML is read as a stream; interface tracks the interface element most recently opened, so
    // only elements inside the automation interface are counted.
    QXmlStreamReader xml(introspection.arguments().value(0).toString());
    QString interface;
    QMap<QString, QString> properties;
    QStringList sendCommandArgs;
    bool inSendCommand = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("interface"))
            interface = xml.attributes().value(QLatin1String("name")).toString();
        // End elements also pass through here, so leaving any method element clears inSendCommand
        // before the next method starts.
        if (interface != kInterface || !xml.isStartElement()) {
            if (xml.isEndElement() && xml.name() == QLatin1String("method"))
                inSendCommand = false;
            continue;
        }
        if (xml.name() == QLatin1String("property"))
            properties.insert(xml.attributes().value(QLatin1String("name")).toString(),
                              xml.attributes().value(QLatin1String("type")).toString());
        // Only the arg elements of SendCommand are collected; args of other methods of the
        // interface are skipped.
        if (xml.name() == QLatin1String("method"))
            inSendCommand = xml.attributes().value(QLatin1String("name")) == QLatin1String("SendCommand");
        if (xml.name() == QLatin1String("arg") && inSendCommand)
            sendCommandArgs.append(xml.attributes().value(QLatin1String("type")).toString());
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(properties.size(), kPropertyTypes.size());
    for (const auto &[name, type] : kPropertyTypes)
        EXPECT_EQ(properties.value(name), type) << name.toStdString();
    // The order of the arg types matters: command, class, then object name.
    EXPECT_EQ(sendCommandArgs, QStringList({QStringLiteral("i"), QStringLiteral("n"), QStringLiteral("s")}));
}

// A string sent to a boolean property and a write to a name the interface lacks get the bus's own
// errors, and neither write changes Visible.
TEST_F(PlugInBusTest, WrongTypesAndUnknownNamesAreRefused)
{
    director.create();
    EXPECT_EQ(director.set(QStringLiteral("Visible"), QStringLiteral("yes")).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    EXPECT_EQ(director.set(QStringLiteral("Colour"), 1).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"));
    EXPECT_EQ(director.get(QStringLiteral("Visible")), QVariant(false));
}

// Bus and plug-in errors that echo a name from outside shorten it: the first 256 characters are
// kept, then a note with the full length.
TEST_F(PlugInBusTest, HugeOutsideNamesAreCutInErrorReplies)
{
    director.create();
    // The longest name the plug-in takes: a longer one is refused before anything reads it.
    const QString huge = QStringLiteral("H") + QString(LnsError::MaxName - 1, QLatin1Char('x'));
    // The expected note hardcodes 4096, the length of huge, so this matches only while
    // LnsError::MaxName is 4096.
    const QString cut = huge.left(256) + QStringLiteral("... (cut, 4096 characters in all)");
    EXPECT_TRUE(isError(director.set(QStringLiteral("networkName"), huge),
                        QStringLiteral("ZX01.LNSPlugInAPI.E20006"),
                        QStringLiteral("KELM Zephyrax01: Cannot open the network ") + cut));
    // Get with an unknown name and GetAll with an unknown interface echo the name in the same
    // shortened form.
    const QDBusMessage property = director.call(kProperties, QStringLiteral("Get"), {kInterface, huge});
    EXPECT_EQ(property.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"));
    EXPECT_EQ(property.errorMessage(), QStringLiteral("No such property: ") + cut);
    const QDBusMessage interface = director.call(kProperties, QStringLiteral("GetAll"), {huge});
    EXPECT_EQ(interface.errorMessage(), QStringLiteral("No such interface: ") + cut);
}

// A memory figure of the plug-in's process in KiB from /proc/<pid>/status ("VmRSS", "VmHWM").
qint64 processMemoryKiB(qint64 pid, const char *field)
{
    // Returns -1 when the status file cannot be opened, for example once the process is gone, or
    // when no line has the field.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon in the prefix keeps one field name from matching a longer name that starts with
    // it.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmRSS:   12345 kB" becomes "12345 kB" after the prefix is cut and
        // trimmed, and the first word gives 12345.
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Five ways of sending a 50-million-character name must each be refused with the length error,
// without the plug-in's memory growing by a copy of the name.
TEST_F(PlugInBusTest, NamesTooLongAreRefusedBeforeThePlugInCopiesThem)
{
    director.create();
    // 50,000,000 characters are 100,000,000 bytes as a QString, about 95 MiB for each copy, far
    // beyond the 4096 the plug-in takes.
    constexpr qsizetype kLength = 50 * 1000 * 1000;
    const QString huge = QStringLiteral("H") + QString(kLength - 1, QLatin1Char('x'));
    const QString refused = QStringLiteral("ZX01.LNSPlugInAPI.E5");
    struct Case
    {
        const char *what;
        std::function<QDBusMessage()> call;
    };
    // The lambdas capture huge and director by reference, so each case sends the same string as
    // its own message when the loop calls it.
    const QList<Case> cases = {
        {"SendCommand object name", [&] { return director.sendCommand(13, 7, huge); }},
        {"networkName", [&] { return director.set(QStringLiteral("networkName"), huge); }},
        {"NetworkInterfaceName", [&] { return director.set(QStringLiteral("NetworkInterfaceName"), huge); }},
        {"property name",
         [&] {
             return director.call(kProperties, QStringLiteral("Get"), {kInterface, huge});
         }},
        {"interface name", [&] { return director.call(kProperties, QStringLiteral("GetAll"), {huge}); }},
    };
    // The baseline is read after create(), so the instance's own memory is already counted in
    // before.
    const qint64 pid = process.processId();
    const qint64 before = processMemoryKiB(pid, "VmRSS");
    ASSERT_GT(before, 0);
    for (const Case &c : cases) {
        const QDBusMessage reply = c.call();
        EXPECT_EQ(reply.errorName(), QStringLiteral("ZX01.LNSPlugInAPI.E5")) << c.what;
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("ZX01: Invalid procedure call or argument: a name of "
                                                       "50000000 characters (at most 4096)"))
            << c.what;
    }
    // The bus library's copy of the message and Qt's decoded string (about 150 MiB) cannot be helped;
    // a copy made by the plug-in's code would show as another 100 MiB or more.
    const qint64 peak = processMemoryKiB(pid, "VmHWM");
    // 256 * 1024 KiB is 256 MiB, just above the unavoidable 150 MiB plus the 100 MiB one more copy
    // would add.
    EXPECT_LT(peak - before, 256 * 1024)
        << "peak " << peak / 1024 << " MiB, before " << before / 1024 << " MiB";
    // Nor does the plug-in keep what the refused messages took.
    ZX_TRY_VERIFY(processMemoryKiB(pid, "VmRSS") - before < 64 * 1024, kStartMs);
    // A plug-in that had stopped after the refusals would also fail here.
    EXPECT_EQ(process.state(), QProcess::Running);
}

TEST_F(PlugInBusTest, LastReleaseWithHiddenWindowEndsTheProcess)
{
    // A named second connection gives this Director its own unique bus name, so the plug-in sees
    // two separate clients.
    Director second(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second")));
    director.create();
    second.create();
    // With one instance still held, the plug-in must keep serving the first Director.
    ASSERT_EQ(second.release().type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(director.get(QStringLiteral("Name")).toString(), QStringLiteral("KELM Zephyrax01"))
        << "one director left, the plug-in serves it";
    // The window was never shown, so giving back the last instance ends the process.
    ASSERT_EQ(director.release().type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(ended());
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));
}

TEST_F(PlugInBusTest, VisibleWindowKeepsTheProcessAfterTheLastRelease)
{
    director.create();
    ASSERT_EQ(director.set(QStringLiteral("Visible"), true).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(director.release().type(), QDBusMessage::ReplyMessage);
    // The plug-in keeps serving: a new director finds the window still shown.
    director.create();
    EXPECT_EQ(director.get(QStringLiteral("Visible")), QVariant(true));
    EXPECT_EQ(process.state(), QProcess::Running);
}

// The plug-in tracks which connection created each instance and releases those of a connection
// that leaves the bus.
TEST_F(PlugInBusTest, InstancesOfADirectorThatDiesAreReleased)
{
    const QString name = QStringLiteral("doomed");
    auto doomed =
        std::make_unique<Director>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name));
    doomed->create();
    director.create();
    const QString doomedUnique = doomed->bus().baseService();
    const QString doomedPath = doomed->path;

    // Only the creator may release an instance.
    const QDBusMessage foreign =
        director.callFactory(QStringLiteral("Release"), {QVariant::fromValue(QDBusObjectPath(doomedPath))});
    // The shared connection did not create doomed's instance, so its Release is refused.
    EXPECT_EQ(foreign.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));

    doomed.reset(); // the connection closes when its last handle goes

    // Drops the named connection that connectToBus registered, which closes it so the bus sees the
    // client leave.
    QDBusConnection::disconnectFromBus(name);
    // The bus has dropped the name once it says so; its notice to the plug-in went out before.
    QDeadlineTimer deadline(kStartMs);
    // Polls in 50 ms steps until the bus no longer lists the dead director's unique name, failing
    // if kStartMs passes first.
    while (QDBusConnection::sessionBus().interface()->isServiceRegistered(doomedUnique).value() &&
           !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(deadline.hasExpired());

    // The shared connection's instance keeps the plug-in alive after the other director is gone.
    EXPECT_EQ(process.state(), QProcess::Running) << "another director still holds an instance";
    ASSERT_EQ(director.release().type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(ended()) << "the dead director's instance was released, so this release was the last";
}

// A director that never calls Release and then leaves the bus still ends the plug-in, because its
// instance was the only one.
TEST_F(PlugInBusTest, OnlyDirectorThatDiesEndsTheProcess)
{
    const QString name = QStringLiteral("only");
    {
        // The Director's scope ends before the connection is dropped, so no handle to it remains.
        Director only(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name));
        only.create();
    }
    QDBusConnection::disconnectFromBus(name);
    EXPECT_TRUE(ended());
}

} // namespace

namespace {

// exitCode stays -1 when the run did not end normally; errors holds everything the tool wrote to
// stderr.
struct DirectorRun
{
    int exitCode = -1;
    QString errors;
};

// Runs the lns tool's director command with the given arguments and collects how it ended.
DirectorRun runDirector(const QStringList &args)
{
    QProcess lns;
    lns.start(TempLnsRoot::binDir() + QStringLiteral("/lns"), QStringList{QStringLiteral("director")} + args);
    // A run that outlasts twice kStartMs is killed; its result then reports -1 rather than an exit
    // code.
    if (!lns.waitForFinished(kStartMs * 2))
        lns.kill();
    return {lns.exitStatus() == QProcess::NormalExit ? lns.exitCode() : -1,
            QString::fromUtf8(lns.readAllStandardError())};
}

// A network that does not exist, so every run using these arguments ends on the plug-in's error
// for a failed open.
const QStringList kNowhereCommand = {QStringLiteral("--network"), QStringLiteral("Nowhere"),
                                     QStringLiteral("--command"), QStringLiteral("13"),
                                     QStringLiteral("--class"),   QStringLiteral("7"),
                                     QStringLiteral("--object"),  QStringLiteral("Nowhere/Floor3/Hood7")};

// The tool prints the error name's number with the plug-in's name, exits with 1, and still
// releases its instance, which ends the plug-in.
TEST_F(PlugInBusTest, DirectorPrintsAutomationErrorsAndReleasesItsInstance)
{
    const DirectorRun run = runDirector(kNowhereCommand);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, QStringLiteral("error 20006 (KELM Zephyrax01): Cannot open the network Nowhere\n"));
    EXPECT_TRUE(ended()) << "the director's release was the last";
}

TEST_F(PlugInBusTest, DirectorFindsThePlugInThroughItsRegistryRecord)
{
    // Writing the service name as the key's default value lets --plugin resolve a plug-in's
    // display name to the bus name.
    RegistryStore store(LnsPaths::registryFile());
    ASSERT_TRUE(store.setString(RegistryStore::LocalMachine,
                                QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\KELM Zephyrax01"),
                                QString(), QStringLiteral("ZX01.LNSPlugInAPI")));
    const DirectorRun found = runDirector(
        QStringList{QStringLiteral("--plugin"), QStringLiteral("KELM Zephyrax01")} + kNowhereCommand);
    EXPECT_EQ(found.exitCode, 1);
    EXPECT_TRUE(found.errors.startsWith(QStringLiteral("error 20006 (KELM Zephyrax01)")))
        << found.errors.toStdString();

    // A name with no registry record fails with exit code 1 and a message naming what was looked
    // up.
    const DirectorRun missing =
        runDirector(QStringList{QStringLiteral("--plugin"), QStringLiteral("Other")} + kNowhereCommand);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.errors.contains(QStringLiteral("no plug-in is registered as \"Other\"")));
}

// A plain test with no fixture, so no plug-in is running until the tool starts one itself.
TEST(DirectorCommand, StartsThePlugInItselfWhenAsked)
{
    TempLnsRoot root;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A leftover owner of the name would let the tool reach it without starting zx01.
    ASSERT_FALSE(bus.interface()->isServiceRegistered(kService).value());
    const DirectorRun run =
        runDirector(QStringList{QStringLiteral("--start"), TempLnsRoot::binDir() + QStringLiteral("/zx01")} +
                    kNowhereCommand);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, QStringLiteral("error 20006 (KELM Zephyrax01): Cannot open the network Nowhere\n"));
    // Released by the director, the plug-in leaves the bus.
    QDeadlineTimer deadline(kStartMs);
    // The name leaves the bus some time after the tool exits, so the check polls until then or
    // until kStartMs passes.
    while (bus.interface()->isServiceRegistered(kService).value() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(bus.interface()->isServiceRegistered(kService).value());
}

TEST(DirectorCommand, WithoutThePlugInOnTheBusItFails)
{
    // With no fixture and no --start, nothing owns the service name, so the bus itself answers
    // ServiceUnknown.
    const DirectorRun run = runDirector(kNowhereCommand);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")))
        << run.errors.toStdString();
}

} // namespace
