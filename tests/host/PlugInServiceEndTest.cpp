// The end of a plug-in that the automation runtime started, in-process on the test's session bus: the
// bus name goes before anything is torn down, so a director arriving then is started a fresh plug-in by
// the bus instead of meeting objects that are going away; a director that reached the plug-in before the
// name went is served, and the plug-in stays for it.
#include "HostFixture.h"
#include "host/LNSPlugInAPI.h"
#include "host/PlugInService.h"
#include "host/ShutDown.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <memory>
#include <optional>

namespace {

const QString kService = QString::fromLatin1(PlugInService::ServiceName);
const QString kFactory = QString::fromLatin1(PlugInService::FactoryPath);
const QString kFactoryInterface = QString::fromLatin1(PlugInService::FactoryInterface);
constexpr int kCallMs = 20000;

class PlugInServiceEndTest : public HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the tests need a session bus";
        ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value())
            << "another plug-in owns the name";
        const QDBusConnection own = connect(QStringLiteral("service"));
        serviceUniqueName = own.baseService();
        service = std::make_unique<PlugInService>(own);
        ASSERT_TRUE(service->start()) << qPrintable(service->errorText());
        // As the automation runtime's start has it; the end of the event loop is only noted here, and the
        // test tears the service down afterwards as the process would.
        service->withdrawBeforeEnd(true);
        ShutDown::setProcessEnd([this] { ++ended; });
    }

    void TearDown() override
    {
        service.reset();
        for (const QString &name : std::as_const(connections))
            QDBusConnection::disconnectFromBus(name);
        HostFixture::TearDown();
    }

    // A connection of its own to the session bus, as another process has.
    QDBusConnection connect(const QString &role)
    {
        const QString name = QStringLiteral("zx01-end-test-") + role;
        connections.append(name);
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    }

    // A call to the factory, answered while the test's event loop serves the plug-in.
    static QDBusPendingCall callFactory(QDBusConnection &bus, const QString &member,
                                        const QVariantList &args = {}, const QString &to = kService)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(to, kFactory, kFactoryInterface, member);
        message.setArguments(args);
        // Nothing is to be started by the bus here: an unowned name must show as one.
        message.setAutoStartService(false);
        return bus.asyncCall(message, kCallMs);
    }
    static QDBusMessage wait(QDBusPendingCall call)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return call.isFinished(); }, kCallMs));
        return call.reply();
    }
    static QString instanceOf(const QDBusMessage &reply)
    {
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
        return reply.arguments().value(0).value<QDBusObjectPath>().path();
    }
    static QVariantList pathArgument(const QString &path)
    {
        return {QVariant::fromValue(QDBusObjectPath(path))};
    }

    std::unique_ptr<PlugInService> service;
    QString serviceUniqueName;
    QStringList connections;
    int ended = 0;
};

} // namespace

TEST_F(PlugInServiceEndTest, TheNameGoesBeforeAnythingIsTornDown)
{
    QDBusConnection director = connect(QStringLiteral("director"));
    const QString instance = instanceOf(wait(callFactory(director, QStringLiteral("CreateInstance"))));
    ASSERT_EQ(wait(callFactory(director, QStringLiteral("Release"), pathArgument(instance))).type(),
              QDBusMessage::ReplyMessage);
    ZX_TRY_VERIFY(ended == 1, kCallMs);

    // The process is about to tear its objects down: the name is no longer its own, so the bus starts a
    // fresh plug-in for the next director instead of handing it this one.
    EXPECT_FALSE(director.interface()->isServiceRegistered(kService).value());
    const QDBusMessage late = wait(callFactory(director, QStringLiteral("CreateInstance")));
    // Without activation allowed, the bus says the name has no owner; with it, it would start zx01.
    EXPECT_EQ(late.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"))
        << qPrintable(late.errorName() + QLatin1Char(' ') + late.errorMessage());
}

TEST_F(PlugInServiceEndTest, ADirectorThatCameBeforeTheNameWentIsServedAndThePlugInStays)
{
    QDBusConnection first = connect(QStringLiteral("first"));
    QDBusConnection second = connect(QStringLiteral("second"));
    std::optional<QDBusPendingCall> arriving;
    // The second director's call reaches the plug-in just as it decides to end: the bus has routed it
    // (its own round trip to the bus comes after it) before the plug-in gives its name up.
    ShutDown::setWithdrawal([&](std::function<void(bool)> done) {
        arriving = callFactory(second, QStringLiteral("CreateInstance"));
        const QDBusMessage ping = second.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
        EXPECT_EQ(ping.type(), QDBusMessage::ReplyMessage);
        service->withdraw(std::move(done));
    });

    const QString instance = instanceOf(wait(callFactory(first, QStringLiteral("CreateInstance"))));
    ASSERT_EQ(wait(callFactory(first, QStringLiteral("Release"), pathArgument(instance))).type(),
              QDBusMessage::ReplyMessage);
    ZX_TRY_VERIFY(arriving && arriving->isFinished(), kCallMs);
    const QString served = instanceOf(arriving->reply());
    EXPECT_FALSE(served.isEmpty());
    QCoreApplication::processEvents();

    EXPECT_EQ(ended, 0);
    EXPECT_EQ(LNSPlugInAPI::DirectorCount(), 1);
    EXPECT_FALSE(service->withdrawn());
    EXPECT_TRUE(second.interface()->isServiceRegistered(kService).value());

    // When that director is done, the plug-in ends after all.
    service->withdrawBeforeEnd(true);
    ASSERT_EQ(wait(callFactory(second, QStringLiteral("Release"), pathArgument(served))).type(),
              QDBusMessage::ReplyMessage);
    ZX_TRY_VERIFY(ended == 1, kCallMs);
    EXPECT_FALSE(second.interface()->isServiceRegistered(kService).value());
}

TEST_F(PlugInServiceEndTest, TheFactoryAnswersLateCallsAsEndingUntilTheConnectionCloses)
{
    QDBusConnection director = connect(QStringLiteral("director"));
    const QString instance = instanceOf(wait(callFactory(director, QStringLiteral("CreateInstance"))));
    ASSERT_EQ(wait(callFactory(director, QStringLiteral("Release"), pathArgument(instance))).type(),
              QDBusMessage::ReplyMessage);
    ZX_TRY_VERIFY(ended == 1, kCallMs);
    EXPECT_TRUE(service->ending());

    // A director that kept the unique name of the plug-in reaches it while it winds down, and again once
    // it has released its instances for the end of the process.
    struct Case
    {
        const char *member;
        QVariantList args;
    };
    const QList<Case> cases = {
        {"CreateInstance", {}}, {"Release", pathArgument(instance)}, {"NoSuchMember", {}}};
    const QString endingName = QStringLiteral("ZX01.LNSPlugInAPI.E%1").arg(LNSPlugInAPI::BusyError);
    for (const char *stage : {"winding down", "instances released"}) {
        if (QLatin1String(stage) == QLatin1String("instances released"))
            service->endOnBus();
        for (const Case &c : cases) {
            const QDBusMessage late =
                wait(callFactory(director, QLatin1String(c.member), c.args, serviceUniqueName));
            EXPECT_EQ(late.errorName(), endingName)
                << stage << ' ' << c.member << ": "
                << qPrintable(late.errorName() + QLatin1Char(' ') + late.errorMessage());
            EXPECT_TRUE(late.errorMessage().endsWith(QStringLiteral("Plug-in is ending; try again")))
                << stage << ' ' << c.member;
        }
        // The end is agreed: a late CreateInstance does not take the name back.
        EXPECT_FALSE(director.interface()->isServiceRegistered(kService).value()) << stage;
        EXPECT_EQ(service->instanceCount(), 0) << stage;
    }
}
