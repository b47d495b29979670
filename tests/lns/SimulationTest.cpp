#include "LnsTestSite.h"

#include "platform/lns/simulation/ControllerModel.h"
#include "platform/lns/simulation/SimulatedController.h"
#include "platform/lns/simulation/SimulationEngine.h"
#include "tests/support/WaitFor.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace lns;

namespace {

const QString closeLeft = QStringLiteral("0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0");
const QString closeRight = QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0");

class SimulationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session = site.open();
        SimulationEngine &sim = session.server->simulation();
        sim.setInterval(10);
        sim.setTimeScale(10); // ten simulated seconds per second
        sim.setNoise(false);
    }
    LnsTestSite site;
    LnsTestSite::Session session;
};

} // namespace

TEST_F(SimulationTest, ModeWriteReachesModeActualAndTheFlowMovesToVmin)
{
    QSignalSpy spy(session.server.get(), &ObjectServer::OnNvUpdate);
    const auto hood7 = session.device(QStringLiteral("Hood7"));
    LnsTestSite::monitorAll(hood7);
    ZX_TRY_VERIFY(!LnsTestSite::latest(spy, 12).isEmpty(), 5000);
    const int dayFlow = LnsTestSite::latest(spy, 12).toInt();
    EXPECT_EQ(LnsTestSite::latest(spy, 13), QStringLiteral("188")); // 0.5 m/s over the sash opening

    hood7->Interface()->NetworkVariables()->ItemByName(QStringLiteral("nviMode"))->setValue(closeLeft);
    ZX_TRY_COMPARE(LnsTestSite::latest(spy, 5), closeRight, 5000);             // nvoMode_act
    EXPECT_EQ(LnsTestSite::latest(spy, 4), closeRight);                        // nvoMode_FB
    ZX_TRY_COMPARE(LnsTestSite::latest(spy, 13), QStringLiteral("100"), 5000); // nvoV_set = UCPTsetVmin
    // The flow falls towards Vmin without jumping there.
    ZX_TRY_VERIFY(
        LnsTestSite::latest(spy, 12).toInt() < dayFlow && LnsTestSite::latest(spy, 12).toInt() > 100, 5000);
    ZX_TRY_VERIFY(LnsTestSite::latest(spy, 12).toInt() <= 101, 10000);
    // Every event names its variable.
    for (const auto &event : std::as_const(spy)) {
        ASSERT_EQ(event.size(), 3);
        if (event.at(0).toInt() == 12) {
            EXPECT_EQ(event.at(2).toString(), QStringLiteral("nvoV_act"));
        }
    }
}

TEST_F(SimulationTest, InputChangedByAnotherConnectionSetsStateItem1)
{
    QSignalSpy spy(session.server.get(), &ObjectServer::OnNvUpdate);
    const auto hood7 = session.device(QStringLiteral("Hood7"));
    LnsTestSite::monitorAll(hood7);
    ZX_TRY_VERIFY(!LnsTestSite::latest(spy, 6).isEmpty(), 5000);
    EXPECT_FALSE(ControllerModel::itemSet(LnsTestSite::latest(spy, 6), 1));

    // A separate connection, as `lns sim set Lab2/Floor3/Hood7 sash 1` uses.
    NetworkAdmin other(site.lonWorks());
    other.setInput(other.findDevice(QStringLiteral("Lab2/Floor3/Hood7")), QStringLiteral("sash"), true);
    ZX_TRY_VERIFY(ControllerModel::itemSet(LnsTestSite::latest(spy, 6), 1), 5000);
    // The raised sash calls for more air: the day setpoint reaches Vmax.
    ZX_TRY_COMPARE(LnsTestSite::latest(spy, 13), QStringLiteral("300"), 5000);
}

TEST_F(SimulationTest, VelocitySensorFaultMakesTheVelocityUnreadable)
{
    QSignalSpy errors(session.server.get(), &ObjectServer::OnNvUpdateError);
    QSignalSpy updates(session.server.get(), &ObjectServer::OnNvUpdate);
    LnsTestSite::monitorAll(session.device(QStringLiteral("Hood7")));
    NetworkAdmin other(site.lonWorks());
    other.setInput(other.findDevice(QStringLiteral("Lab2/Floor3/Hood7")), QStringLiteral("velocity-sensor"),
                   true);
    ZX_TRY_VERIFY(!errors.isEmpty(), 5000);
    ASSERT_EQ(errors.first().size(), 2);
    EXPECT_EQ(errors.first().at(0).toInt(), 15); // nvoVeloc_act
    ZX_TRY_VERIFY(ControllerModel::itemSet(LnsTestSite::latest(updates, 6), 11), 5000);
}

TEST_F(SimulationTest, MonitoringDeliversOnlyWhileTheDeviceIsOnline)
{
    SimulationEngine &sim = session.server->simulation();
    sim.setInterval(1000000); // ticks by hand below
    QSignalSpy spy(session.server.get(), &ObjectServer::OnNvUpdate);
    LnsTestSite::monitorAll(session.device(QStringLiteral("Hood8"))); // configured offline
    LnsTestSite::monitorAll(session.device(QStringLiteral("Hood9"))); // not commissioned
    for (int i = 0; i < 5; ++i)
        sim.tick();
    EXPECT_TRUE(spy.isEmpty());

    NetworkAdmin other(site.lonWorks());
    const auto hood8 = other.findDevice(QStringLiteral("Lab2/Floor3/Hood8"));
    other.setDeviceState(hood8, StateConfiguredOnline);
    sim.tick();
    EXPECT_EQ(spy.size(), 16);

    // Off-net: nothing, even for an online device.
    spy.clear();
    other.setNetworkMode(QStringLiteral("Lab2"), 1);
    sim.setRefreshTicks(1);
    for (int i = 0; i < 3; ++i)
        sim.tick();
    EXPECT_TRUE(spy.isEmpty());
}

TEST_F(SimulationTest, EditHeldVariableGetsNoUpdatesUntilReleased)
{
    SimulationEngine &sim = session.server->simulation();
    sim.setInterval(1000000); // ticks by hand below
    sim.setRefreshTicks(4);   // every fourth tick delivers every monitored value
    QSignalSpy spy(session.server.get(), &ObjectServer::OnNvUpdate);
    const auto hood7 = session.device(QStringLiteral("Hood7"));
    LnsTestSite::monitorAll(hood7);
    const auto nviMode = hood7->Interface()->NetworkVariables()->ItemByName(QStringLiteral("nviMode"));
    nviMode->setEditHold(true);
    auto deliveries = [&](int tag) {
        int count = 0;
        for (const auto &event : std::as_const(spy))
            count += event.value(0).toInt() == tag ? 1 : 0;
        return count;
    };
    for (int i = 0; i < 4; ++i)
        sim.tick();
    EXPECT_EQ(deliveries(1), 0) << "held: neither the first value nor a refresh reaches the edit";
    EXPECT_GE(deliveries(4), 2) << "the other variables go on";
    // A write by another party while held is not delivered either.
    nviMode->setValue(closeLeft);
    sim.tick();
    EXPECT_EQ(deliveries(1), 0);

    nviMode->setEditHold(false);
    sim.tick(); // not a refresh tick: the release alone brings the value back
    EXPECT_EQ(deliveries(1), 1);
    EXPECT_EQ(LnsTestSite::latest(spy, 1), closeLeft);
}

TEST_F(SimulationTest, OnlyChangedValuesBetweenRefreshes)
{
    SimulationEngine &sim = session.server->simulation();
    sim.setInterval(1000000);
    sim.setRefreshTicks(4);
    QSignalSpy spy(session.server.get(), &ObjectServer::OnNvUpdate);
    LnsTestSite::monitorAll(session.device(QStringLiteral("Hood7")));
    sim.tick();
    EXPECT_EQ(spy.size(), 16); // first delivery of every value
    spy.clear();
    sim.tick();
    sim.tick();
    EXPECT_LT(spy.size(), 16); // a settled controller without noise changes little
    spy.clear();
    sim.tick(); // the 4th tick refreshes everything
    EXPECT_EQ(spy.size(), 16);

    // Tag 0 switches a variable off.
    session.device(QStringLiteral("Hood7"))->Interface()->NetworkVariables()->ItemByKey(14)->setMonitorTag(0);
    spy.clear();
    for (int i = 0; i < 4; ++i)
        sim.tick();
    for (const auto &event : std::as_const(spy)) {
        ASSERT_EQ(event.size(), 3);
        EXPECT_NE(event.at(0).toInt(), 12);
    }
}

TEST_F(SimulationTest, ConfigurationWrittenByThePlugInDrivesTheModel)
{
    const auto hood7 = session.device(QStringLiteral("Hood7"));
    const auto interface = hood7->Interface();
    const auto nvoVset = interface->NetworkVariables()->ItemByName(QStringLiteral("nvoV_set"));
    interface->NetworkVariables()
        ->ItemByName(QStringLiteral("nviMode"))
        ->setValue(QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,1,0,0,0,0")); // open: the setpoint is Vmax
    // A read without monitoring is answered by the simulation as well.
    ZX_TRY_COMPARE(nvoVset->Value(), QStringLiteral("300"), 5000);
    // The property write alone, with no network variable written after it, reaches the controller.
    interface->ConfigProperties()->ItemByKey(0x1000001e)->setValue(QStringLiteral("320")); // UCPTsetVmax
    ZX_TRY_COMPARE(nvoVset->Value(), QStringLiteral("320"), 5000);
}

TEST(SimulatedControllerTest, OnlyItsOwnItemOfTheAlarmConfigurationMakesASensorFaultAnAlarm)
{
    // "Alarm on sensor fault" is item 5 of UCPTconfigAlarm; any other item alone gives no alarm.
    for (int item = 1; item <= 16; ++item) {
        QStringList bits(16, QStringLiteral("0"));
        bits[item - 1] = QStringLiteral("1");
        SimulatedController controller(1);
        controller.configure({{QStringLiteral("UCPTconfigAlarm"), bits.join(QLatin1Char(','))}});
        NetworkAdmin::Inputs inputs;
        inputs.faultVelocitySensor = true;
        controller.setInputs(inputs);
        ControllerModel model = controller.model();
        model.settle();
        EXPECT_EQ(model.outputs().alarm, item == 5) << "item " << item;
    }
}

TEST(SimulationWithoutResourceFiles, RunsOnTheModelDefaults)
{
    // The configuration is only hex bytes then; the standard outputs must still be sensible.
    LnsTestSite site(false);
    auto session = site.open();
    const auto nvs = session.device(QStringLiteral("Hood7"))->Interface()->NetworkVariables();
    EXPECT_EQ(nvs->ItemByName(QStringLiteral("nvoV_set"))->Value(), QStringLiteral("188"));
    EXPECT_EQ(nvs->ItemByName(QStringLiteral("nvoVeloc_set"))->Value(), QStringLiteral("0.500"));
    nvs->ItemByName(QStringLiteral("nviMode"))->setValue(QStringLiteral("0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0"));
    EXPECT_EQ(nvs->ItemByName(QStringLiteral("nvoV_set"))->Value(), QStringLiteral("300")); // open: Vmax
}
