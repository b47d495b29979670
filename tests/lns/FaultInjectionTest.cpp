/*
 * Exercises the fault registry of the object server. arm names an operation, an error number, a
 * description and an optional count. Each matching call then throws LnsError with that number and
 * description until the count runs out or the fault is cleared. Faults armed through a separate
 * NetworkAdmin on the same LonWorks folder reach a session that is already open. A fault on a
 * network variable update turns a simulation tick into an OnNvUpdateError signal instead of an
 * update.
 */
#include "LnsTestSite.h"

#include "platform/lns/simulation/SimulationEngine.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace lns;

namespace {

class FaultInjectionTest : public ::testing::Test
{
protected:
    // Each test gets its own freshly created demo site.
    LnsTestSite site;
};

} // namespace

TEST_F(FaultInjectionTest, ArmedFaultRaisesTheChosenNumberAndDescription)
{
    auto session = site.open();
    const auto hood7 = session.device(QStringLiteral("Hood7"));
    // Armed without a count, the fault fires on every call, as the three tries show.
    session.server->faults().arm(QStringLiteral("AppDevice.Test"), 4711,
                                 QStringLiteral("The device did not answer"));
    for (int i = 0; i < 3; ++i) {
        try {
            hood7->Test();
            ADD_FAILURE() << "no failure";
        } catch (const LnsError &e) {
            EXPECT_EQ(e.number(), 4711);
            EXPECT_EQ(e.description(), QStringLiteral("The device did not answer"));
        }
    }
    // Other operations are untouched.
    EXPECT_EQ(hood7->State(), StateConfiguredOnline);
    session.server->faults().clear();
    EXPECT_EQ(hood7->Test(), 0);
}

TEST_F(FaultInjectionTest, CountedFaultFiresOnlyTheGivenNumberOfTimes)
{
    auto session = site.open();
    const auto cp =
        session.device(QStringLiteral("Hood7"))->Interface()->ConfigProperties()->ItemByKey(0x1000001e);
    // The lowercase name is expected to hit setValue, and the count of 2 allows exactly two
    // failures.
    session.server->faults().arm(QStringLiteral("configproperty.setvalue"), 5, QStringLiteral("busy"), 2);
    EXPECT_THROW(cp->setValue(QStringLiteral("250")), LnsError);
    EXPECT_THROW(cp->setValue(QStringLiteral("250")), LnsError);
    EXPECT_NE(cp->Value(), QStringLiteral("250")); // the failed writes changed nothing
    cp->setValue(QStringLiteral("250"));
    EXPECT_EQ(cp->Value(), QStringLiteral("250"));
    // Once its count is used up, the fault is removed from the registry.
    EXPECT_TRUE(session.server->faults().faults().isEmpty());
}

TEST_F(FaultInjectionTest, FaultArmedThroughAnotherConnectionIsSeen)
{
    auto session = site.open();
    const auto network = session.server->Networks()->Item(QStringLiteral("Lab3"));
    network->Open();
    const auto system = network->Systems()->Item(1);

    // A second connection on the same LonWorks folder. A fault armed here is seen by the session's
    // server, so armed faults are shared between connections to the folder.
    NetworkAdmin other(site.lonWorks());
    other.faults().arm(QStringLiteral("System.Open"), 4242,
                       QStringLiteral("Database locked by another tool"));
    try {
        system->Open();
        ADD_FAILURE() << "System.Open did not fail";
    } catch (const LnsError &e) {
        EXPECT_EQ(e.number(), 4242);
        EXPECT_EQ(e.description(), QStringLiteral("Database locked by another tool"));
    }
    EXPECT_FALSE(system->IsOpen());
    // Clearing by name removes only that operation's fault.
    other.faults().clear(QStringLiteral("System.Open"));
    system->Open();
    EXPECT_TRUE(system->IsOpen());
}

TEST_F(FaultInjectionTest, ObjectServerOpenAndLookupsCanFail)
{
    lns::EmbeddedObjectServer server(site.lonWorks());
    // With a count of 1, the first Open fails and leaves the server closed, and the second Open
    // succeeds.
    server.faults().arm(QStringLiteral("ObjectServer.Open"), 1, QStringLiteral("no licence"), 1);
    EXPECT_THROW(server.Open(), LnsError);
    EXPECT_FALSE(server.IsOpen());
    server.Open();
    server.faults().arm(QStringLiteral("Networks.Item"), 2, QStringLiteral("lookup failed"));
    EXPECT_THROW(server.Networks()->Item(QStringLiteral("Lab2")), LnsError);
}

TEST_F(FaultInjectionTest, FailingUpdateRaisesOnNvUpdateError)
{
    auto session = site.open();
    SimulationEngine &sim = session.server->simulation();
    // The large interval keeps the timer from ticking on its own, so only the explicit tick calls
    // advance the simulation.
    sim.setInterval(1000000);
    QSignalSpy errors(session.server.get(), &ObjectServer::OnNvUpdateError);
    QSignalSpy updates(session.server.get(), &ObjectServer::OnNvUpdate);
    const auto nv = session.device(QStringLiteral("Hood7"))
                        ->Interface()
                        ->NetworkVariables()
                        ->ItemByName(QStringLiteral("nvoV_act"));
    nv->setMonitorTag(12);
    nv->setMonitorSwitch(true);
    session.server->faults().arm(QStringLiteral("NetworkVariable.Update"), 4241, QStringLiteral("no answer"),
                                 1);
    sim.tick();
    // The error signal carries the monitor tag 12 and the error number 4241, and no update is sent
    // for the failed tick.
    ASSERT_EQ(errors.size(), 1);
    ASSERT_EQ(errors.first().size(), 2);
    EXPECT_EQ(errors.first().at(0).toInt(), 12);
    EXPECT_EQ(errors.first().at(1).toInt(), 4241);
    EXPECT_TRUE(updates.isEmpty());
    // The count of 1 is spent, so the next tick delivers the update, whose third argument is the
    // variable name.
    sim.tick();
    ASSERT_EQ(updates.size(), 1);
    ASSERT_EQ(updates.first().size(), 3);
    EXPECT_EQ(updates.first().at(2).toString(), QStringLiteral("nvoV_act"));
}
