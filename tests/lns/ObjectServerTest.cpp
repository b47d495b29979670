/*
 * Exercises the LNS-style object server against a demo site from LnsTestSite: lookups, error
 * numbers and texts, closing order, rejected and persisted writes, templates, component
 * applications and XIF import. Most suites are parameterized, so ObjectServerTest runs each test
 * on both the embedded-file and site-server engines, and RoadTest also adds a LonTalk/IP channel
 * served by a separate `lns sim serve` process. Each test opens sessions from its own site object,
 * reads and writes through the object tree, and checks results with errorOf, which turns a thrown
 * LnsError into a value. Keys come from two tables: an NV's key is its table index plus 3, and a
 * CP's key is cpKey of its position.
 */
#include "LnsTestSite.h"

#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/database/NetworkDatabase.h"
#include "platform/lns/lonip/LonIpDirectory.h"
#include "platform/lontalk/LonIpChannel.h"
#include "platform/lontalk/ManagementMessage.h"
#include "platform/xif/XfbFile.h"
#include "platform/xif/XifReader.h"
#include "tests/support/Loopback.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace lns;

namespace {

// The controller's data points: NVs with their indices, CPs with their positions.
const char *const nvNames[] = {"nviMode",     "nviMode_prio",     "nviSimultan_lev", "nvoMode_FB",
                               "nvoMode_act", "nvoState",         "nvoVolt_AI",      "nvoVolt_AO",
                               "nvoVolt_MDT", "nvoVolt_MDT_zero", "nvoAlarm_V",      "nvoV_act",
                               "nvoV_set",    "nvoSimultan_Vset", "nvoVeloc_act",    "nvoVeloc_set"};
// Each name's array index is the position given to cpKey, so cpNames[30] is UCPTsetVmax, the
// property the write tests use as cpKey(30).
const char *const cpNames[] = {
    "UCPTconfigDI1",   "UCPTconfigDI2",   "UCPTconfigDO",    "UCPTmodeChange",  "UCPTvoltMax",
    "UCPTvoltMin",     "UCPTvelocMax",    "UCPTvelocMin",    "UCPTcOnboard",    "UCPTactuatorMax",
    "UCPTactuatorMin", "UCPTconfigAlarm", "UCPTalarmTime",   "UCPTalarmDelayV", "UCPTconfigObserve",
    "UCPTvTol",        "UCPTvelocLimit",  "UCPTvelocTol",    "UCPTvOutTol",     "UCPTconfigControl",
    "UCPTlimitOpen",   "UCPTlimitClose",  "UCPTstepOF",      "UCPTstepCF",      "UCPTstepOS",
    "UCPTstepCS",      "UCPTtimeLoop",    "UCPTtimeOpen",    "UCPTtimeClose",   "UCPTsetVeloc",
    "UCPTsetVmax",     "UCPTsetVmin",     "UCPTsetVreduced", "UCPTsetVemerg",   "UCPTvEmergResTm",
    "UCPTmotionDelay", "UCPTversion"};
// Builds a configuration property key by adding the position to a fixed base; position 30 gives
// 0x1000001E, and position 37, one past the last CP, gives 0x10000025, which the not-found test
// uses.
constexpr int cpKey(int position)
{
    return 0x10000000 + position;
}

// Runs a call that is expected to throw and returns the LnsError it threw, so a test can check its
// number and text; any other exception type still escapes to gtest.
template <typename F> LnsError errorOf(F &&call)
{
    try {
        call();
    } catch (const LnsError &e) {
        return e;
    }
    // A non-fatal failure lets the test continue, and the returned error with number 0 and an
    // empty text makes the caller's own checks fail as well.
    ADD_FAILURE() << "no LnsError was thrown";
    return LnsError(0, QString());
}

// The object server's contract holds on either database: the embedded file and the site server.
class ObjectServerTest : public ::testing::TestWithParam<LnsTestSite::Engine>
{
protected:
    // Each test gets a fresh site built for the engine named by the parameter.
    LnsTestSite site{GetParam()};
};

} // namespace

// Runs every ObjectServerTest once per engine; the lambda turns each engine into a readable test
// name suffix.
INSTANTIATE_TEST_SUITE_P(Engines, ObjectServerTest,
                         ::testing::Values(LnsTestSite::Engine::EmbeddedFile,
                                           LnsTestSite::Engine::SiteServer),
                         [](const ::testing::TestParamInfo<LnsTestSite::Engine> &info) {
                             return info.param == LnsTestSite::Engine::EmbeddedFile ? "EmbeddedFile"
                                                                                    : "SiteServer";
                         });

// Checks the demo site's shape: two networks, Lab2 opened with its system folder on disk, and the
// three hoods in different states.
TEST_P(ObjectServerTest, OpensTheDemoSiteAndReportsDeviceProperties)
{
    auto session = site.open();
    EXPECT_EQ(session.server->Networks()->Count(), 2);
    EXPECT_EQ(session.server->Networks()->Item(1)->Name(), QStringLiteral("Lab2"));
    // A lower-case name still finds Lab2, so network lookup by name ignores case.
    EXPECT_EQ(session.server->Networks()->Item(QStringLiteral("lab2"))->Name(), QStringLiteral("Lab2"));
    EXPECT_EQ(session.system->Name(), QStringLiteral("Lab2"));
    EXPECT_EQ(session.system->NetworkMode(), 0);
    // The system folder lies under the site's LonWorks root, in Database/<network name>.
    EXPECT_EQ(session.system->FolderPath(), site.lonWorks() + QStringLiteral("/Database/Lab2"));
    EXPECT_TRUE(QDir(session.system->FolderPath()).exists());

    const auto hood7 = session.device(QStringLiteral("Hood7"));
    EXPECT_EQ(hood7->ProgramId(), QStringLiteral("9000B3500A040440"));
    EXPECT_EQ(hood7->State(), StateConfiguredOnline);
    EXPECT_EQ(hood7->SubnetId(), 1);
    EXPECT_EQ(hood7->NodeId(), 12);
    EXPECT_TRUE(hood7->CommissionStatus());
    EXPECT_EQ(hood7->Test(), 0);
    EXPECT_EQ(hood7->DeviceTemplate()->Name(), QStringLiteral("KELM ZX01"));
    EXPECT_EQ(hood7->Channel()->Name(), QStringLiteral("Channel 1"));
    // Only the length of the Neuron ID is checked, 12 characters; its value depends on the site.
    EXPECT_EQ(hood7->NeuronId().size(), 12);
    EXPECT_EQ(session.device(QStringLiteral("Hood8"))->State(), StateConfiguredOffline);
    EXPECT_FALSE(session.device(QStringLiteral("Hood9"))->CommissionStatus());

    const auto interfaces = session.server->NetworkInterfaces();
    EXPECT_EQ(interfaces->Item(QStringLiteral("Internet"))->Name(), QStringLiteral("Internet"));
    // Setting the active interface with an object from the collection must be visible through
    // ActiveNetworkInterface right after.
    session.server->setActiveNetworkInterface(interfaces->Item(QStringLiteral("LON1")));
    EXPECT_EQ(session.server->ActiveNetworkInterface()->Name(), QStringLiteral("LON1"));
}

// Every NV is reachable both by key and by name, and every CP by its key, with names from the two
// tables above.
TEST_P(ObjectServerTest, EveryDataPointKeyReachesItsDataPoint)
{
    auto session = site.open();
    const auto interface = session.device(QStringLiteral("Hood7"))->Interface();
    const auto nvs = interface->NetworkVariables();
    const auto cps = interface->ConfigProperties();
    EXPECT_EQ(nvs->Count(), 16);
    EXPECT_EQ(cps->Count(), 37);
    for (int i = 0; i < 16; ++i) {
        const QString name = QLatin1String(nvNames[i]);
        // The first NV has key 3, so nvNames[i] sits at key i + 3; the last, nvoVeloc_set, has key
        // 18.
        EXPECT_EQ(nvs->ItemByKey(i + 3)->Name(), name) << i;
        EXPECT_EQ(nvs->ItemByName(name)->Name(), name) << i;
    }
    for (int i = 0; i < 37; ++i)
        EXPECT_EQ(cps->ItemByKey(cpKey(i))->Name(), QLatin1String(cpNames[i])) << i;

    const auto blocks = interface->LonMarkObjects();
    ASSERT_EQ(blocks->Count(), 1);
    // The single block has key 0 but index 1: keys and 1-based indices are separate ways into a
    // collection.
    EXPECT_EQ(blocks->ItemByKey(0)->Name(), QStringLiteral("Monitor"));
    // Looking up by name and by index must give the same object, compared through its profile key.
    EXPECT_EQ(blocks->Item(QStringLiteral("Monitor"))->ProfileKey(), blocks->Item(1)->ProfileKey());
}

// Every lookup that misses must throw NotFound or IndexOutOfRange with a non-empty text.
TEST_P(ObjectServerTest, AbsentNamesAndKeysFailWithTheirName)
{
    auto session = site.open();
    const auto subsystem = session.system->Subsystems()->ItemByName(QStringLiteral("Floor3"));
    const auto interface = session.device(QStringLiteral("Hood7"))->Interface();
    const auto templates = session.system->TemplateLibrary()->deviceTemplates();
    // Each case pairs a label for failure output with the call that must throw and the error
    // number it must throw.
    struct Case
    {
        const char *what;
        std::function<void()> call;
        int number;
    } cases[] = {
        {"Lab9", [&] { session.server->Networks()->Item(QStringLiteral("Lab9")); }, errors::NotFound},
        {"Floor9", [&] { session.system->Subsystems()->ItemByName(QStringLiteral("Floor9")); },
         errors::NotFound},
        {"Hood1", [&] { subsystem->AppDevices()->ItemByName(QStringLiteral("Hood1")); }, errors::NotFound},
        {"9000B3500A040441", [&] { templates->FindByProgramId(QStringLiteral("9000B3500A040441")); },
         errors::NotFound},
        {"KELM ZX02", [&] { templates->Item(QStringLiteral("KELM ZX02")); }, errors::NotFound},
        {"nviNothing", [&] { interface->NetworkVariables()->ItemByName(QStringLiteral("nviMode ")); },
         errors::NotFound},
        {"index 19", [&] { interface->NetworkVariables()->ItemByKey(19); }, errors::NotFound},
        {"0x10000025", [&] { interface->ConfigProperties()->ItemByKey(cpKey(37)); }, errors::NotFound},
        {"Sensor", [&] { interface->LonMarkObjects()->Item(QStringLiteral("Sensor")); }, errors::NotFound},
        {"WLAN", [&] { session.server->NetworkInterfaces()->Item(QStringLiteral("WLAN")); },
         errors::NotFound},
        {"index 3", [&] { session.server->Networks()->Item(3); }, errors::IndexOutOfRange},
        {"index 0", [&] { session.system->Subsystems()->Item(0); }, errors::IndexOutOfRange},
    };
    // Each case is run on its own so that one missing throw does not hide the others.
    for (const Case &c : cases) {
        const LnsError e = errorOf(c.call);
        EXPECT_EQ(e.number(), c.number) << c.what;
        EXPECT_FALSE(e.description().isEmpty()) << c.what;
    }
    // The text of a name miss must repeat the name that was asked for.
    EXPECT_TRUE(errorOf([&] { session.server->Networks()->Item(QStringLiteral("Lab9")); })
                    .description()
                    .contains(QStringLiteral("Lab9")));
    // Program ID lookup ignores case: the lower-case form still finds KELM ZX01.
    EXPECT_EQ(templates->FindByProgramId(QStringLiteral("9000b3500a040440"))->Name(),
              QStringLiteral("KELM ZX01"));
}

// A name of any length from a director is repeated in an error text only up to a bounded length: a huge
// name must not make a huge error (its text is built, copied and kept several times over).
TEST_P(ObjectServerTest, AHugeNameIsCutInTheErrorThatRepeatsIt)
{
    // Every name lookup below gets the same one-million-character name and must report NotFound.
    auto session = site.open();
    const auto subsystem = session.system->Subsystems()->ItemByName(QStringLiteral("Floor3"));
    const auto interface = session.device(QStringLiteral("Hood7"))->Interface();
    const auto templates = session.system->TemplateLibrary()->deviceTemplates();
    // One million characters is far above MaxNameInText, so the cut must happen in every case.
    const QString huge(1000000, QLatin1Char('n'));
    const struct
    {
        const char *what;
        std::function<void()> call;
    } cases[] = {
        {"network", [&] { session.server->Networks()->Item(huge); }},
        {"subsystem", [&] { session.system->Subsystems()->ItemByName(huge); }},
        {"device", [&] { subsystem->AppDevices()->ItemByName(huge); }},
        {"template by name", [&] { templates->Item(huge); }},
        {"template by program ID", [&] { templates->FindByProgramId(huge); }},
        {"network variable", [&] { interface->NetworkVariables()->ItemByName(huge); }},
        {"LonMark object", [&] { interface->LonMarkObjects()->Item(huge); }},
        {"network interface", [&] { session.server->NetworkInterfaces()->Item(huge); }},
        {"component application", [&] { session.system->componentApps()->Item(huge); }},
    };
    for (const auto &c : cases) {
        const LnsError e = errorOf(c.call);
        EXPECT_EQ(e.number(), errors::NotFound) << c.what;
        // The whole description stays below twice the name limit, so the name part is cut and the
        // rest of the text stays short.
        EXPECT_LT(e.description().size(), 2 * LnsError::MaxNameInText) << c.what;
        // The cut text states the full length it had, here 1000000, so the size of the original
        // name is still known.
        EXPECT_TRUE(e.description().contains(QStringLiteral("(cut, 1000000 characters in all)"))) << c.what;
        // what() is checked separately from description(), with a looser bound of four times the
        // limit, because it is a byte string of its own.
        EXPECT_LT(qstrlen(e.what()), size_t(4 * LnsError::MaxNameInText)) << c.what;
    }
}

// Closing the system, then the network, then the server, makes objects from below fail with the
// error of the level that is closed.
TEST_P(ObjectServerTest, OperationsOnClosedObjectsFail)
{
    auto session = site.open();
    const auto device = session.device(QStringLiteral("Hood7"));
    const auto cp = device->Interface()->ConfigProperties()->ItemByKey(cpKey(30));

    // Handles taken before Close stay held, but any use of them must throw SystemNotOpen.
    session.system->Close();
    EXPECT_EQ(errorOf([&] { device->State(); }).number(), errors::SystemNotOpen);
    EXPECT_EQ(errorOf([&] { cp->Value(); }).number(), errors::SystemNotOpen);
    // Reopening the system makes the same device handle work again without fetching it anew.
    session.system->Open();
    EXPECT_EQ(device->State(), StateConfiguredOnline);

    // Closing the network also closes its system, and the system cannot be reopened while the
    // network is closed.
    session.network->Close();
    EXPECT_FALSE(session.system->IsOpen());
    EXPECT_EQ(errorOf([&] { session.network->Systems(); }).number(), errors::NetworkNotOpen);
    EXPECT_EQ(errorOf([&] { session.system->Open(); }).number(), errors::NetworkNotOpen);

    // Closing the server closes the network; a CP write then reports ObjectServerNotOpen, the
    // outermost level that is closed.
    session.server->Close();
    EXPECT_FALSE(session.network->IsOpen());
    EXPECT_EQ(errorOf([&] { session.server->Networks(); }).number(), errors::ObjectServerNotOpen);
    EXPECT_EQ(errorOf([&] { session.network->Open(); }).number(), errors::ObjectServerNotOpen);
    EXPECT_EQ(errorOf([&] { cp->setValue(QStringLiteral("250")); }).number(), errors::ObjectServerNotOpen);
}

// A refused write must throw a non-zero error that names the property and must leave the earlier
// value in place.
TEST_P(ObjectServerTest, RejectedWritesLeaveTheStoredValue)
{
    auto session = site.open();
    const auto interface = session.device(QStringLiteral("Hood7"))->Interface();
    const auto vmax = interface->ConfigProperties()->ItemByKey(cpKey(30)); // UCPTsetVmax
    // Storing a known value first gives the cases a fixed "before" to compare with.
    vmax->setValue(QStringLiteral("250"));
    ASSERT_EQ(vmax->Value(), QStringLiteral("250"));

    struct Case
    {
        ConfigPropertyPtr cp;
        const char *text;
    } cases[] = {
        {vmax, "abc"},
        {vmax, "99999999"},
        {vmax, ""},
        {interface->ConfigProperties()->ItemByKey(cpKey(0)), "0,0,2"},
    };
    // The cases try letters, a number too large to be taken, an empty text, and a three-field text
    // for UCPTconfigDI1.
    for (const Case &c : cases) {
        const QString before = c.cp->Value();
        const LnsError e = errorOf([&] { c.cp->setValue(QLatin1String(c.text)); });
        EXPECT_NE(e.number(), 0) << c.text;
        // The description must name the property, so a user can tell which write was refused.
        EXPECT_TRUE(e.description().contains(c.cp->Name())) << qPrintable(e.description());
        EXPECT_EQ(c.cp->Value(), before) << c.text;
    }
    // An output network variable is the device's to write.
    const auto flow = interface->NetworkVariables()->ItemByName(QStringLiteral("nvoV_act"));
    // Writing an output NV is refused with ReadOnly.
    EXPECT_EQ(errorOf([&] { flow->setValue(QStringLiteral("100")); }).number(), errors::ReadOnly);
}

// Values and objects written in one session must be read back in a second session opened
// afterwards from the same site.
TEST_P(ObjectServerTest, WrittenValuesAndObjectsSurviveANewServerInstance)
{
    {
        // The inner scope ends this session before the second one opens, so the values must come
        // from storage.
        auto session = site.open();
        const auto interface = session.device(QStringLiteral("Hood7"))->Interface();
        interface->ConfigProperties()->ItemByKey(cpKey(30))->setValue(QStringLiteral("280"));
        // Position 15 is UCPTvTol; its value has two fields separated by a space.
        interface->ConfigProperties()->ItemByKey(cpKey(15))->setValue(QStringLiteral("12 0"));
        interface->NetworkVariables()
            ->ItemByName(QStringLiteral("nviMode"))
            ->setValue(QStringLiteral("0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0"));
        const auto templates = session.system->TemplateLibrary()->deviceTemplates();
        const auto apps = templates->Item(QStringLiteral("KELM ZX01"))->componentApps();
        auto app = apps->Add(QStringLiteral("Configure it"), QStringLiteral("ZX01.LNSPlugInAPI"), 7);
        app->setCommandId(13);
        app->setVersion(QStringLiteral("1.0"));
        app->setManufacturerId(QStringLiteral("179"));
        app->setDefaultAction(true);
        // Adds a second template, so the library holds two when it is counted again.
        templates->Add(QStringLiteral("Spare"), 1);
        session.device(QStringLiteral("Hood7"))->Interface()->LonMarkObjects()->Item(1)->setMode(3);
        session.server->componentApps()->Add(QStringLiteral("Global"), QStringLiteral("X.Y"), 0);
    }
    // A new session on the same site, with no objects carried over from the first.
    auto session = site.open();
    const auto interface = session.device(QStringLiteral("Hood7"))->Interface();
    EXPECT_EQ(interface->ConfigProperties()->ItemByKey(cpKey(30))->Value(), QStringLiteral("280"));
    EXPECT_EQ(interface->ConfigProperties()->ItemByKey(cpKey(15))->Value(), QStringLiteral("12 0"));
    EXPECT_EQ(interface->NetworkVariables()->ItemByName(QStringLiteral("nviMode"))->Value(),
              QStringLiteral("0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0"));
    // Another device keeps the template's default.
    EXPECT_NE(session.device(QStringLiteral("Hood8"))
                  ->Interface()
                  ->ConfigProperties()
                  ->ItemByKey(cpKey(30))
                  ->Value(),
              QStringLiteral("280"));
    const auto templates = session.system->TemplateLibrary()->deviceTemplates();
    // KELM ZX01 plus the Spare template added above.
    EXPECT_EQ(templates->Count(), 2);
    // Key 1 is the first application added to this template, the one written above.
    const auto app = templates->Item(QStringLiteral("KELM ZX01"))->componentApps()->ItemByKey(1);
    EXPECT_EQ(app->Name(), QStringLiteral("Configure it"));
    EXPECT_EQ(app->ProgramIdentifier(), QStringLiteral("ZX01.LNSPlugInAPI"));
    EXPECT_EQ(app->objectClassId(), 7);
    EXPECT_EQ(app->commandId(), 13);
    EXPECT_EQ(app->Version(), QStringLiteral("1.0"));
    EXPECT_EQ(app->ManufacturerId(), QStringLiteral("179"));
    EXPECT_TRUE(app->DefaultAction());
    EXPECT_EQ(interface->LonMarkObjects()->Item(1)->Mode(), 3);
    EXPECT_EQ(session.server->componentApps()->Item(QStringLiteral("Global"))->ProgramIdentifier(),
              QStringLiteral("X.Y"));
}

// Adding, looking up and removing component applications on a system; names must be unique
// regardless of case.
TEST_P(ObjectServerTest, ComponentAppsAddFindAndRemove)
{
    auto session = site.open();
    const auto apps = session.system->componentApps();
    apps->Add(QStringLiteral("A"), QStringLiteral("P.A"), 7);
    apps->Add(QStringLiteral("B"), QStringLiteral("P.B"), 7);
    // "a" clashes with "A", so the collection keeps its two entries.
    EXPECT_EQ(errorOf([&] { apps->Add(QStringLiteral("a"), QStringLiteral("P.C"), 7); }).number(),
              errors::DuplicateName);
    EXPECT_EQ(apps->Count(), 2);
    // Indices are 1-based: removing index 1 takes A, and B moves to index 1.
    apps->Remove(1);
    EXPECT_EQ(apps->Count(), 1);
    EXPECT_EQ(apps->Item(1)->Name(), QStringLiteral("B"));
    EXPECT_EQ(errorOf([&] { apps->Item(QStringLiteral("A")); }).number(), errors::NotFound);
    // With one entry left, index 2 is out of range.
    EXPECT_EQ(errorOf([&] { apps->Remove(2); }).number(), errors::IndexOutOfRange);
    // Other networks' systems keep their own collection.
    auto lab3 = site.open(QStringLiteral("Lab3"));
    // Lab3's system has its own, empty collection, unaffected by what was added on Lab2.
    EXPECT_EQ(lab3.system->componentApps()->Count(), 0);
}

// A template can be added and removed, but not one that devices still use.
TEST_P(ObjectServerTest, TemplatesAddRemoveAndRefuseRemovalWhileUsed)
{
    auto session = site.open();
    const auto templates = session.system->TemplateLibrary()->deviceTemplates();
    templates->Add(QStringLiteral("Spare"), 1);
    // "spare" clashes with "Spare", so template names are also compared without case.
    EXPECT_EQ(errorOf([&] { templates->Add(QStringLiteral("spare"), 1); }).number(), errors::DuplicateName);
    // A template without an interface has no program ID and is not found by one.
    EXPECT_TRUE(templates->Item(QStringLiteral("Spare"))->ProgramId().isEmpty());
    templates->Remove(QStringLiteral("Spare"));
    EXPECT_EQ(errorOf([&] { templates->Item(QStringLiteral("Spare")); }).number(), errors::NotFound);
    // KELM ZX01 is used by three devices, so removing it is refused with ObjectInUse.
    EXPECT_EQ(errorOf([&] { templates->Remove(QStringLiteral("KELM ZX01")); }).number(), errors::ObjectInUse);
    EXPECT_EQ(templates->Item(QStringLiteral("KELM ZX01"))->AppDevices()->Count(), 3);
}

// Importing an interface into a template needs a compiled XFB file next to the XIF; a missing or
// damaged one fails with ImportFailed.
TEST_P(ObjectServerTest, ImportNeedsTheCompiledFileBesideTheXif)
{
    const QString folder = site.lonWorks() + QStringLiteral("/Import/Other");
    QDir().mkpath(folder);
    const QString xif = folder + QStringLiteral("/Zx01.xif");
    ASSERT_TRUE(QFile::copy(site.xifSource(), xif));

    auto session = site.open(QStringLiteral("Lab3"));
    const auto templates = session.system->TemplateLibrary()->deviceTemplates();
    // Lab3 starts with no templates, so the import below is the only one there.
    EXPECT_EQ(templates->Count(), 0);
    const auto added = templates->Add(QStringLiteral("KELM ZX01"), 1);
    // Only the XIF is present, so the import must fail and name the compiled file it looked for.
    const LnsError missing = errorOf([&] { added->Import(xif); });
    EXPECT_EQ(missing.number(), errors::ImportFailed);
    EXPECT_TRUE(missing.description().contains(QStringLiteral("Zx01.XFB")))
        << qPrintable(missing.description());
    EXPECT_EQ(added->Interface()->NetworkVariables()->Count(), 0);

    // Compiles the XIF into the XFB at the path the import expects, after which the same import
    // works.
    XfbFile::write(XifReader::read(xif), XfbFile::pathFor(xif));
    added->Import(xif);
    EXPECT_EQ(added->ProgramId(), QStringLiteral("9000B3500A040440"));
    EXPECT_EQ(added->Interface()->NetworkVariables()->Count(), 16);
    EXPECT_EQ(templates->FindByProgramId(QStringLiteral("9000B3500A040440"))->Name(),
              QStringLiteral("KELM ZX01"));

    // A damaged XFB is refused with its name.
    QFile damaged(XfbFile::pathFor(xif));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("junk");
    damaged.close();
    // A damaged XFB is refused like a missing one, and the interface imported before stays whole
    // with its 16 NVs.
    const LnsError bad = errorOf([&] { added->Import(xif); });
    EXPECT_EQ(bad.number(), errors::ImportFailed);
    EXPECT_EQ(added->Interface()->NetworkVariables()->Count(), 16);
}

// Runs only on the embedded file, where a channel set by another connection is seen without
// events.
TEST(ObjectServerChannelCheck, AChannelPutInPlaceBetweenTwoWritesTakesTheSecond)
{
    // Two writes with no event-loop turn between them, and between them another connection of this
    // process puts the network on a LonTalk/IP channel where no device answers: the second write goes
    // to the channel (and ends unknown), not to the simulation the first went to. (On a site server a
    // change is seen once its announcement has arrived, which takes events.)
    LnsTestSite site(LnsTestSite::Engine::EmbeddedFile);
    auto s = site.open();
    const auto vmax =
        s.device(QStringLiteral("Hood7"))->Interface()->ConfigProperties()->ItemByKey(cpKey(30));
    vmax->setValue(QStringLiteral("300"));
    EXPECT_EQ(vmax->Value(), QStringLiteral("300"));

    const quint32 network = Loopback::randomNetwork();
    LonIpDirectory::Channel channel;
    channel.networkId = site.admin().networkId(QStringLiteral("Lab2"));
    channel.address = Loopback::host(network, 1).toString();
    channel.devicePrefix = Loopback::prefix(network);
    // A budget of 1000 lets the write start, and a 40 ms timeout with no retries makes the
    // unanswered write end quickly.
    channel.budget = 1000;
    channel.timeoutMs = 40;
    channel.retries = 0;
    LonIpDirectory(site.admin().db()).setChannel(channel);

    // The write gets no answer, so it fails; 4243 is the number this path must report.
    EXPECT_EQ(errorOf([&] { vmax->setValue(QStringLiteral("301")); }).number(), 4243);
    // A sent count above zero shows the second write went out on the channel and not to the
    // simulation.
    EXPECT_GT(s.server->channelStatistics().sent, 0u);
    // The database keeps the value of the first write, since the second never finished.
    EXPECT_EQ(vmax->Value(), QStringLiteral("300"));
}

// Names and values with quotes, SQL-like fragments, placeholder-like tokens, backslashes and
// non-Latin characters must be stored and read back unchanged.
TEST_P(ObjectServerTest, HostileNamesAndValuesStayData)
{
    const QStringList texts = {QStringLiteral("Robert'); DROP TABLE devices; --"),
                               QStringLiteral("x' OR '1'='1"), QStringLiteral("$1 ?1 ? \\x00 \"quoted\" ;"),
                               QStringLiteral("Ünïcödé — 中文")};
    auto session = site.open();
    const auto apps = session.system->componentApps();
    for (const QString &text : texts) {
        // Each text is used as name, program identifier, description and version at once.
        const auto added = apps->Add(text, text, 7);
        added->setDescription(text);
        added->setVersion(text);
        // The same texts also go in as network interface names through the admin side.
        site.admin().ensureNetworkInterface(text);
    }
    ASSERT_EQ(apps->Count(), texts.size());
    for (const QString &text : texts) {
        const auto found = apps->Item(text);
        EXPECT_EQ(found->Name(), text);
        EXPECT_EQ(found->ProgramIdentifier(), text);
        EXPECT_EQ(found->Description(), text);
        EXPECT_EQ(found->Version(), text);
        // Each name must be found again through the object server's own interface list.
        EXPECT_EQ(session.server->NetworkInterfaces()->Item(text)->Name(), text);
    }
    EXPECT_TRUE(site.admin().networkInterfaces().contains(texts.first()));
    // A value that is not one of the type's is refused as such, and the tables are all still there.
    const auto cp =
        session.device(QStringLiteral("Hood7"))->Interface()->ConfigProperties()->ItemByKey(cpKey(30));
    // The first text is not a valid number, so it must be refused as a bad value and not fail as a
    // database error.
    EXPECT_NE(errorOf([&] { cp->setValue(texts.first()); }).number(), errors::DatabaseError);
    // Lab2 still has its three devices afterwards, and a proper value can still be written.
    EXPECT_EQ(site.admin().devices(QStringLiteral("Lab2")).size(), 3);
    cp->setValue(QStringLiteral("333"));
    EXPECT_EQ(cp->Value(), QStringLiteral("333"));
}

namespace {

// How values reach the devices: the embedded simulation computes them from the database (on either
// engine), or the devices answer on a LonTalk/IP channel, served by `lns sim serve` in a process of its
// own. A write to an online device on a channel reaches the device before the database keeps it.
enum class Road { Simulation, LonIpChannel };
// One test run's setup: the engine for the database and the road for values, with the name used as
// the test name suffix.
struct RoadSetting
{
    LnsTestSite::Engine engine;
    Road road;
    const char *name;
};

// gtest prints a parameter through PrintTo, so failure output shows the setting's name.
void PrintTo(const RoadSetting &setting, std::ostream *out)
{
    *out << setting.name;
}

// Runs value tests on the simulation for either engine and on a LonTalk/IP channel served by a
// separate process.
class RoadTest : public ::testing::TestWithParam<RoadSetting>
{
protected:
    // Only the channel road needs setup; the simulation roads use the site as it is.
    void SetUp() override
    {
        if (GetParam().road != Road::LonIpChannel)
            return;
        LonIpDirectory::Channel channel;
        channel.networkId = site.admin().networkId(QStringLiteral("Lab2"));
        channel.address = Loopback::host(network, 1).toString();
        channel.devicePrefix = Loopback::prefix(network);
        channel.budget = 1000;
        channel.timeoutMs = 300;
        LonIpDirectory(site.admin().db()).setChannel(channel);
        // Starts the device server for Lab2 as its own process, running for up to 600 seconds.
        serving.start(ToolRun::program(QStringLiteral("lns")),
                      {QStringLiteral("sim"), QStringLiteral("serve"), QStringLiteral("Lab2"),
                       QStringLiteral("--seconds"), QStringLiteral("600")});
        // Waiting for its first output tells that the server is up; if not, the assertion ends the
        // test and shows the process's error output.
        ASSERT_TRUE(serving.waitForReadyRead(30000)) << serving.readAllStandardError().toStdString();
    }
    // Stops the server only if setup started it; the simulation roads never do.
    void TearDown() override
    {
        if (serving.state() == QProcess::NotRunning)
            return;
        // Asks the process to end and waits up to 10 seconds for it.
        serving.terminate();
        serving.waitForFinished(10000);
    }
    // A configuration property's bytes as the device holds them in its value file, asked by a memory
    // read on the channel as any tool on the network may; empty on the simulation road, whose devices
    // hold what the database keeps.
    QByteArray onDevice(const QString &device, int key)
    {
        // Empty on the simulation road, so the comparisons in the tests hold there without a
        // channel.
        if (GetParam().road != Road::LonIpChannel)
            return QByteArray();
        NetworkDatabase &db = site.admin().db();
        const qint64 deviceId = site.admin().findDevice(QStringLiteral("Lab2/Floor3/") + device).deviceId;
        // The offset is the sum of sizes of the template's CPs whose key is below the asked key,
        // and the size is that key's own; if CPs 0 to 29 were each 2 bytes, key cpKey(30) would
        // give offset 60.
        auto place = db.prepare("SELECT COALESCE(SUM(CASE WHEN c.cp_key < ?1 THEN c.size ELSE 0 END), 0), "
                                "MAX(CASE WHEN c.cp_key = ?1 THEN c.size ELSE 0 END) FROM template_cps c "
                                "JOIN devices d ON d.template_id = c.template_id WHERE d.id = ?2");
        place.bind(qint64(key)).bind(deviceId);
        // Each failure returns a fixed text instead of bytes, so a comparison with real device
        // bytes would show it.
        if (!place.next())
            return QByteArray("no such property");
        const int offset = int(place.integer(0));
        const int size = int(place.integer(1));
        place.exec();
        const auto endpoint = LonIpDirectory(db).endpoint(deviceId);
        if (!endpoint)
            return QByteArray("not on the channel");
        lontalk::LonIpChannel::Settings settings;
        // The tool channel uses host 3 of the same network, apart from host 1 where the directory
        // points, and the device's domain.
        settings.address = Loopback::host(network, 3);
        settings.domain = endpoint->domain;
        lontalk::LonIpChannel tool(settings);
        if (!tool.open())
            return QByteArray("no tool channel");
        // Reads size bytes from the device's value file at the CP's offset, as a management
        // request to the device's address.
        const auto result =
            tool.transact({endpoint->address, endpoint->port, endpoint->subnet, endpoint->node},
                          lontalk::LonIpChannel::Service::Request,
                          lontalk::ManagementMessage::readMemory(lontalk::ManagementMessage::Absolute,
                                                                 LonIpDevice::valueFileAddress + offset, size)
                              .encode());
        const auto answer = lontalk::ManagementMessage::parse(result.reply.apdu);
        // Only a reply that arrived, parsed, and carries the success code of a memory read gives
        // data.
        if (result.outcome != lontalk::LonIpChannel::Outcome::Answered || !answer ||
            answer->code != lontalk::ManagementMessage::successCode(lontalk::ManagementMessage::ReadMemory))
            return QByteArray("no answer");
        return answer->data;
    }

    // The site is built for the parameter's engine before SetUp runs.
    LnsTestSite site{GetParam().engine};
    // A random loopback network per test object, from which the channel and tool addresses are
    // taken.
    quint32 network = Loopback::randomNetwork();
    QProcess serving;
};

} // namespace

// Three settings: the simulation on each engine and the channel on the embedded file.
INSTANTIATE_TEST_SUITE_P(
    Roads, RoadTest,
    ::testing::Values(RoadSetting{LnsTestSite::Engine::EmbeddedFile, Road::Simulation, "EmbeddedFile"},
                      RoadSetting{LnsTestSite::Engine::SiteServer, Road::Simulation, "SiteServer"},
                      RoadSetting{LnsTestSite::Engine::EmbeddedFile, Road::LonIpChannel, "LonIpChannel"}),
    [](const ::testing::TestParamInfo<RoadSetting> &info) { return std::string(info.param.name); });

// Two sessions on one site read a value and both write it: the second write must be refused with
// the first value kept, both in the database and on the device.
TEST_P(RoadTest, AWriteThatStartedFromAnOlderValueIsRefusedAndTheFirstStays)
{
    // Two technicians' object servers on one site: each reads a value, then both write it. On a channel
    // the refused write never reaches the device either: it keeps the first value.
    auto first = site.open();
    auto second = site.open();
    using Session = LnsTestSite::Session;
    // Returns a function that fetches the named device's CP 30 from any session, so the same point
    // can be read in both.
    const auto deviceCp = [](const char *device) {
        return [device](const Session &s) {
            return s.device(QLatin1String(device))->Interface()->ConfigProperties()->ItemByKey(cpKey(30));
        };
    };
    const auto templateCp = [](const Session &s) {
        return s.system->TemplateLibrary()
            ->deviceTemplates()
            ->Item(QStringLiteral("KELM ZX01"))
            ->Interface()
            ->ConfigProperties()
            ->ItemByKey(cpKey(30));
    };
    const auto mode = [](const Session &s) {
        return s.device(QStringLiteral("Hood7"))
            ->Interface()
            ->NetworkVariables()
            ->ItemByName(QStringLiteral("nviMode"));
    };
    const auto app = [](const Session &s) { return s.system->componentApps()->Item(QStringLiteral("Tool")); };
    first.system->componentApps()->Add(QStringLiteral("Tool"), QStringLiteral("P.T"), 7);
    // Hood8 has a value of its own before anyone reads it; Hood7 starts from the template's default.
    deviceCp("Hood8")(first)->setValue(QStringLiteral("260"));

    struct Point
    {
        const char *what;
        std::function<QString(const Session &)> read;
        std::function<void(const Session &, const QString &)> write;
        QString firstValue;
        QString secondValue;
        // Only the Hood7 point reads the device; the other points compare empty arrays, which
        // always match.
        std::function<QByteArray()> device = [] { return QByteArray(); };
    };
    const QString modeA = QStringLiteral("0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0");
    const QString modeB = QStringLiteral("0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0");
    const Point points[] = {
        {"device CP with a value of its own", [&](const Session &s) { return deviceCp("Hood8")(s)->Value(); },
         [&](const Session &s, const QString &v) { deviceCp("Hood8")(s)->setValue(v); },
         QStringLiteral("400"), QStringLiteral("500")},
        {"device CP still at the template's default",
         [&](const Session &s) { return deviceCp("Hood7")(s)->Value(); },
         [&](const Session &s, const QString &v) { deviceCp("Hood7")(s)->setValue(v); },
         QStringLiteral("410"), QStringLiteral("510"),
         [&] { return onDevice(QStringLiteral("Hood7"), cpKey(30)); }},
        {"input network variable", [&](const Session &s) { return mode(s)->Value(); },
         [&](const Session &s, const QString &v) { mode(s)->setValue(v); }, modeA, modeB},
        {"template default", [&](const Session &s) { return templateCp(s)->Value(); },
         [&](const Session &s, const QString &v) { templateCp(s)->setValue(v); }, QStringLiteral("420"),
         QStringLiteral("520")},
        {"component application", [&](const Session &s) { return app(s)->Description(); },
         [&](const Session &s, const QString &v) { app(s)->setDescription(v); }, QStringLiteral("first"),
         QStringLiteral("second")},
    };
    // The order matters: both read first, then the first writes, so the second's write starts from
    // a value that is no longer stored.
    for (const Point &p : points) {
        p.read(first);
        p.read(second);
        p.write(first, p.firstValue);
        // The device's bytes right after the first write, to check that the refused write leaves
        // them unchanged.
        const QByteArray deviceHas = p.device();
        // The refused write must throw ChangedByAnotherUser and say that another user changed the
        // value.
        const LnsError refused = errorOf([&] { p.write(second, p.secondValue); });
        EXPECT_EQ(refused.number(), errors::ChangedByAnotherUser) << p.what;
        EXPECT_TRUE(refused.description().contains(QStringLiteral("another user changed")))
            << p.what << ": " << qPrintable(refused.description());
        // The text ends with the value now stored, so the user can see what was written.
        EXPECT_TRUE(refused.description().endsWith(p.firstValue))
            << p.what << ": " << qPrintable(refused.description());
        EXPECT_EQ(p.read(first), p.firstValue) << p.what << ": the first write stays";
        // On the channel, the refused write must not reach the device either.
        EXPECT_EQ(p.device(), deviceHas) << p.what << ": the device keeps the first write";
        // Having read the value now, the second technician may write over it.
        EXPECT_EQ(p.read(second), p.firstValue) << p.what;
        p.write(second, p.secondValue);
        EXPECT_EQ(p.read(first), p.secondValue) << p.what;
    }
    // A write that never read the value goes through whatever is stored, as a script's does.
    auto third = site.open();
    // The third session never read the value, so its write is taken over the second's stored 500.
    deviceCp("Hood8")(third)->setValue(QStringLiteral("600"));
    EXPECT_EQ(deviceCp("Hood8")(first)->Value(), QStringLiteral("600"));
}

// Without the resource files only standard types are known, so user-typed CPs are shown and
// written as hex bytes.
TEST(ObjectServerFormats, DeviceTypesNeedTheResourceFiles)
{
    struct Case
    {
        int cpPosition;
        const char *withFiles;
    } cases[] = {{4, "10.00"}, {30, "300"}, {15, "10 0"}, {29, "0.500"}};
    // The same checks run on a site without the resource files and on one with them.
    for (bool withFiles : {false, true}) {
        // This constructor takes whether the site gets the resource files.
        LnsTestSite site(withFiles);
        auto session = site.open();
        const auto interface = session.device(QStringLiteral("Hood7"))->Interface();
        for (const Case &c : cases) {
            // With the files the value is formatted by its type; without them it must be
            // upper-case hex byte pairs separated by single spaces.
            const QString value = interface->ConfigProperties()->ItemByKey(cpKey(c.cpPosition))->Value();
            if (withFiles)
                EXPECT_EQ(value, QLatin1String(c.withFiles)) << c.cpPosition;
            else
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{2}( [0-9A-F]{2})*$"))
                                .match(value)
                                .hasMatch())
                    << c.cpPosition << " " << qPrintable(value);
        }
        // Standard types are known either way.
        EXPECT_EQ(interface->NetworkVariables()->ItemByName(QStringLiteral("nviMode"))->Value(),
                  QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
        // Hex writes are tried only where the type is unknown.
        if (!withFiles) {
            // Raw hex goes back in the same form.
            const auto vmax = interface->ConfigProperties()->ItemByKey(cpKey(30));
            // Two hex bytes, matching the 2-byte property, are taken and read back in the same
            // form.
            vmax->setValue(QStringLiteral("00 FA"));
            EXPECT_EQ(vmax->Value(), QStringLiteral("00 FA"));
            // The hex form must have the property's byte count: three bytes for a 2-byte property
            // are refused and change nothing.
            const LnsError tooLong = errorOf([&] { vmax->setValue(QStringLiteral("00 FA 01")); });
            // Three bytes for a 2-byte property are refused with 4002 and a text giving the
            // expected count, and the stored value stays.
            EXPECT_EQ(tooLong.number(), 4002);
            EXPECT_TRUE(tooLong.description().contains(QStringLiteral("2 hex bytes")))
                << qPrintable(tooLong.description());
            EXPECT_EQ(vmax->Value(), QStringLiteral("00 FA"));
        }
    }
}
