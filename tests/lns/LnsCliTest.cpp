/*
 * Runs the lns command-line tool as a separate process against a temporary root and checks its
 * effects by opening the same database in this process through NetworkAdmin or
 * EmbeddedObjectServer. The tests cover: building the demo site, per-network drawings folders,
 * exit codes and messages for refused input, the component application listing, device and network
 * settings, faults armed by the tool, changes to a running simulation, and two tool processes
 * writing alongside this one. Most tests first run demo, because the other commands need its
 * networks and devices.
 */
#include "LnsTestSite.h"
#include "tests/support/ToolRun.h"

#include "platform/core/LnsPaths.h"
#include "platform/lns/simulation/ControllerModel.h"
#include "platform/lns/simulation/SimulationEngine.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace lns;

namespace {

// Runs the built lns tool as a child process and captures its exit code and both output streams.
ToolRun runLns(const QStringList &args)
{
    return ToolRun::run(QStringLiteral("lns"), args);
}

// Arguments for the demo command, which builds the sample site from the Zx01 interface file in the
// source tree.
QStringList demoArgs()
{
    return {QStringLiteral("db"), QStringLiteral("demo"), QStringLiteral("--xif"),
            TempLnsRoot::sourceDir() + QStringLiteral("/resources/Zx01.xif")};
}

} // namespace

TEST(LnsCliTest, DemoCreatesTheSiteAndIsIdempotent)
{
    TempLnsRoot root;
    // demo must succeed both times and leave the same site, with no networks or devices duplicated
    // by the second run.
    for (int run = 0; run < 2; ++run) {
        const ToolRun demo = runLns(demoArgs());
        ASSERT_EQ(demo.exitCode, 0) << qPrintable(demo.errText());
    }
    NetworkAdmin admin(LnsPaths::defaultLonWorksFolder());
    EXPECT_EQ(admin.networks(), QStringList({QStringLiteral("Lab2"), QStringLiteral("Lab3")}));
    EXPECT_EQ(admin.networkInterfaces(), QStringList({QStringLiteral("LON1"), QStringLiteral("Internet")}));
    const auto devices = admin.devices(QStringLiteral("Lab2"));
    ASSERT_EQ(devices.size(), 3);
    EXPECT_EQ(devices[0].name, QStringLiteral("Hood7"));
    // Hood7 is in state 4 on subnet 1, node 12. The second device is in state 6 and the third is
    // not commissioned.
    EXPECT_EQ(devices[0].state, 4);
    EXPECT_EQ(devices[0].subnetId, 1);
    EXPECT_EQ(devices[0].nodeId, 12);
    EXPECT_EQ(devices[1].state, 6);
    EXPECT_FALSE(devices[2].commissioned);
    ASSERT_EQ(admin.templates(QStringLiteral("Lab2")).size(), 1);
    // Lab2's single template carries 37 configuration properties, and Lab3 gets no template.
    EXPECT_EQ(admin.templates(QStringLiteral("Lab2"))[0].cpCount, 37);
    EXPECT_TRUE(admin.templates(QStringLiteral("Lab3")).isEmpty());

    const ToolRun list = runLns(
        {QStringLiteral("db"), QStringLiteral("device"), QStringLiteral("list"), QStringLiteral("Lab2")});
    EXPECT_EQ(list.exitCode, 0);
    // The listing is read back by a fresh tool run from the database that demo wrote.
    EXPECT_TRUE(list.outText().contains(QStringLiteral("Hood8")));
}

TEST(LnsCliTest, NetworksGetTheirDrawingsFolderBesideTheLonWorksFolder)
{
    TempLnsRoot root;
    // Drawings folders sit under Lm/Drawings in the root, one per network name.
    const QString drawings = LnsPaths::root() + QStringLiteral("/Lm/Drawings/");
    ASSERT_EQ(runLns(demoArgs()).exitCode, 0);
    EXPECT_TRUE(QFileInfo(drawings + QStringLiteral("Lab2")).isDir());
    EXPECT_TRUE(QFileInfo(drawings + QStringLiteral("Lab3")).isDir());

    const QStringList add = {QStringLiteral("db"), QStringLiteral("network"), QStringLiteral("add"),
                             QStringLiteral("Lab5")};
    ASSERT_EQ(runLns(add).exitCode, 0);
    ASSERT_TRUE(QFileInfo(drawings + QStringLiteral("Lab5")).isDir());
    // Made again for a network that has lost it, and kept with what it holds.
    ASSERT_TRUE(QDir(drawings + QStringLiteral("Lab5")).removeRecursively());
    // A file placed in Lab2's folder lets the later demo run show that an existing folder keeps
    // its contents.
    QFile note(drawings + QStringLiteral("Lab2/Lab2_Floor3_Hood7_1_12.txt"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    // Adding Lab5 a second time exits 0 even though the network exists, and its missing folder is
    // created again.
    ASSERT_EQ(runLns(add).exitCode, 0);
    EXPECT_TRUE(QFileInfo(drawings + QStringLiteral("Lab5")).isDir());
    ASSERT_EQ(runLns(demoArgs()).exitCode, 0);
    EXPECT_TRUE(note.exists());
}

TEST(LnsCliTest, BadInputGivesAMessageAndANonZeroExit)
{
    TempLnsRoot root;
    ASSERT_EQ(runLns(demoArgs()).exitCode, 0);
    // Exit code 2 marks a malformed command or argument: a missing subcommand, an unknown word, a
    // non-numeric state or fault number, or an unknown sim field. Exit code 1 marks a well-formed
    // command whose name is refused or whose network, device or file is not found.
    struct Case
    {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{QStringLiteral("db")}, 2},
        {{QStringLiteral("db"), QStringLiteral("frobnicate")}, 2},
        {{QStringLiteral("db"), QStringLiteral("network"), QStringLiteral("add"), QStringLiteral("..")}, 1},
        {{QStringLiteral("db"), QStringLiteral("network"), QStringLiteral("add"), QStringLiteral("a/b")}, 1},
        // Control characters are refused like separators: they would break listings and folder names.
        {{QStringLiteral("db"), QStringLiteral("network"), QStringLiteral("add"),
          QStringLiteral("Lab\nFake")},
         1},
        {{QStringLiteral("db"), QStringLiteral("subsystem"), QStringLiteral("add"), QStringLiteral("Lab2"),
          QStringLiteral("Floor\t4")},
         1},
        {{QStringLiteral("db"), QStringLiteral("device"), QStringLiteral("add"),
          QStringLiteral("Lab2/Floor3/Hood\x1b[2J")},
         1},
        {{QStringLiteral("db"), QStringLiteral("device"), QStringLiteral("list"), QStringLiteral("Lab9")}, 1},
        {{QStringLiteral("db"), QStringLiteral("device"), QStringLiteral("set"),
          QStringLiteral("Lab2/Floor3/Hood7"), QStringLiteral("state"), QStringLiteral("four")},
         2},
        {{QStringLiteral("db"), QStringLiteral("fault"), QStringLiteral("System.Open"), QStringLiteral("x"),
          QStringLiteral("d")},
         2},
        {{QStringLiteral("sim")}, 2},
        {{QStringLiteral("sim"), QStringLiteral("set"), QStringLiteral("Lab2/Floor3/Hood7"),
          QStringLiteral("window"), QStringLiteral("1")},
         2},
        {{QStringLiteral("sim"), QStringLiteral("set"), QStringLiteral("Lab2/Floor3/Hood1"),
          QStringLiteral("sash"), QStringLiteral("1")},
         1},
        {{QStringLiteral("db"), QStringLiteral("template"), QStringLiteral("import"), QStringLiteral("Lab3"),
          QStringLiteral("T"), QStringLiteral("/nonexistent/Zx01.xif")},
         1},
    };
    // Every refusal must also write a message to standard error, not only return a code.
    for (const Case &c : cases) {
        const ToolRun result = runLns(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << qPrintable(c.args.join(QLatin1Char(' ')));
        EXPECT_FALSE(result.errText().isEmpty()) << qPrintable(c.args.join(QLatin1Char(' ')));
    }
    // A refused name is shown with its control characters spelled out.
    const ToolRun refused = runLns({QStringLiteral("db"), QStringLiteral("network"), QStringLiteral("add"),
                                    QStringLiteral("Lab\nFake")});
    // The newline is spelled out as \x0a, so the message stays on one line.
    EXPECT_TRUE(refused.errText().contains(QStringLiteral("'Lab\\x0aFake' cannot be used as a network name")))
        << qPrintable(refused.errText());
    // Nothing was created by the refused commands.
    NetworkAdmin admin(LnsPaths::defaultLonWorksFolder());
    // Only the two demo networks remain, so none of the refused commands created anything.
    EXPECT_EQ(admin.networks().size(), 2);
}

TEST(LnsCliTest, NetworksGetTheirParameterFileFolderAndListTheirComponentApplications)
{
    TempLnsRoot root;
    ASSERT_EQ(runLns(demoArgs()).exitCode, 0);
    ASSERT_EQ(runLns({QStringLiteral("db"), QStringLiteral("network"), QStringLiteral("add"),
                      QStringLiteral("Lab4")})
                  .exitCode,
              0);
    // Lab4, added after demo, gets its folder just like the demo networks.
    for (const char *network : {"Lab2", "Lab3", "Lab4"})
        EXPECT_TRUE(
            QFileInfo(LnsPaths::root() + QStringLiteral("/Lm/Drawings/") + QLatin1String(network)).isDir())
            << network;

    // One line per application, server first, then the system's, the templates' and the objects'.
    {
        // The server is closed inside this block before the tool runs, so the listing reads the
        // applications added here.
        EmbeddedObjectServer server(LnsPaths::defaultLonWorksFolder());
        server.Open();
        const NetworkPtr network = server.Networks()->Item(QStringLiteral("Lab2"));
        network->Open();
        const SystemPtr system = network->Systems()->Item(1);
        system->Open();
        const DeviceTemplatePtr zx01 =
            system->TemplateLibrary()->deviceTemplates()->Item(QStringLiteral("KELM ZX01"));
        // Application D goes on the template's first LonMark object, with 28 as the third
        // argument.
        zx01->Interface()->LonMarkObjects()->Item(1)->componentApps()->Add(QStringLiteral("D"),
                                                                           QStringLiteral("P.D"), 28);
        // The third argument of Add appears in the object class column: 7 here, 3 for B and 0 for
        // A. The command 13 is set separately.
        const ComponentAppPtr c = zx01->componentApps()->Add(QStringLiteral("C"), QStringLiteral("P.C"), 7);
        c->setCommandId(13);
        c->setDescription(QStringLiteral("Configure"));
        c->setVersion(QStringLiteral("2.1"));
        c->setManufacturerId(QStringLiteral("179"));
        c->setDefaultAction(true);
        system->componentApps()->Add(QStringLiteral("B"), QStringLiteral("P.B"), 3);
        server.componentApps()->Add(QStringLiteral("A"), QStringLiteral("P.A"), 0);
        server.Close();
    }
    const ToolRun list =
        runLns({QStringLiteral("db"), QStringLiteral("app"), QStringLiteral("list"), QStringLiteral("Lab2")});
    ASSERT_EQ(list.exitCode, 0) << qPrintable(list.errText());
    const QStringList lines = list.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A header plus one line each for A, B, C and D.
    ASSERT_EQ(lines.size(), 5) << qPrintable(list.outText());
    EXPECT_EQ(lines[0], QStringLiteral("place\tname\tprogram identifier\tcommand\tobject class\tdescription\t"
                                       "version\tmanufacturer ID\tdefault action"));
    // Unset description, version and manufacturer give empty columns, and the default action
    // prints as yes or no.
    EXPECT_EQ(lines[1], QStringLiteral("server\tA\tP.A\t0\t0\t\t\t\tno"));
    EXPECT_EQ(lines[2], QStringLiteral("system\tB\tP.B\t0\t3\t\t\t\tno"));
    EXPECT_EQ(lines[3], QStringLiteral("template:KELM ZX01\tC\tP.C\t13\t7\tConfigure\t2.1\t179\tyes"));
    // Only the start of the object line is checked.
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("object:KELM ZX01/"))) << qPrintable(lines[4]);
    // The server's applications belong to every network; Lab3 has nothing else.
    const ToolRun lab3 =
        runLns({QStringLiteral("db"), QStringLiteral("app"), QStringLiteral("list"), QStringLiteral("Lab3")});
    // Two newlines: the header and the server's A line.
    EXPECT_EQ(lab3.outText().count(QLatin1Char('\n')), 2);
    EXPECT_EQ(
        runLns({QStringLiteral("db"), QStringLiteral("app"), QStringLiteral("list"), QStringLiteral("Lab9")})
            .exitCode,
        1);
}

TEST(LnsCliTest, DeviceStateCommissionAndNetworkModeReachTheServer)
{
    TempLnsRoot root;
    ASSERT_EQ(runLns(demoArgs()).exitCode, 0);
    const QString hood9 = QStringLiteral("Lab2/Floor3/Hood9");
    // Each setting is a separate tool run, and each must exit 0.
    EXPECT_EQ(runLns({QStringLiteral("db"), QStringLiteral("device"), QStringLiteral("set"), hood9,
                      QStringLiteral("state"), QStringLiteral("4")})
                  .exitCode,
              0);
    EXPECT_EQ(runLns({QStringLiteral("db"), QStringLiteral("device"), QStringLiteral("set"), hood9,
                      QStringLiteral("commission"), QStringLiteral("yes")})
                  .exitCode,
              0);
    EXPECT_EQ(runLns({QStringLiteral("db"), QStringLiteral("device"), QStringLiteral("set"), hood9,
                      QStringLiteral("test"), QStringLiteral("no")})
                  .exitCode,
              0);
    EXPECT_EQ(runLns({QStringLiteral("db"), QStringLiteral("network"), QStringLiteral("mode"),
                      QStringLiteral("Lab2"), QStringLiteral("1")})
                  .exitCode,
              0);

    // Opened only after the tool runs, so the server reads what the tool wrote.
    EmbeddedObjectServer server(LnsPaths::defaultLonWorksFolder());
    server.Open();
    const auto network = server.Networks()->Item(QStringLiteral("Lab2"));
    network->Open();
    const auto system = network->Systems()->Item(1);
    system->Open();
    const auto device = system->Subsystems()
                            ->ItemByName(QStringLiteral("Floor3"))
                            ->AppDevices()
                            ->ItemByName(QStringLiteral("Hood9"));
    EXPECT_EQ(device->State(), 4);
    EXPECT_TRUE(device->CommissionStatus());
    // After test is set to no, Test returns a nonzero value.
    EXPECT_NE(device->Test(), 0);
    EXPECT_EQ(system->NetworkMode(), 1);
}

TEST(LnsCliTest, FaultArmedByTheToolMakesTheServerFail)
{
    TempLnsRoot root;
    ASSERT_EQ(runLns(demoArgs()).exitCode, 0);
    // The server and network are open before the tool arms the fault, so the fault must reach a
    // connection that already exists.
    EmbeddedObjectServer server(LnsPaths::defaultLonWorksFolder());
    server.Open();
    const auto network = server.Networks()->Item(QStringLiteral("Lab2"));
    network->Open();

    // --times 1 limits the fault to a single failure.
    const ToolRun arm = runLns({QStringLiteral("db"), QStringLiteral("fault"), QStringLiteral("System.Open"),
                                QStringLiteral("4711"), QStringLiteral("Injected by a test"),
                                QStringLiteral("--times"), QStringLiteral("1")});
    ASSERT_EQ(arm.exitCode, 0) << qPrintable(arm.errText());
    const auto system = network->Systems()->Item(1);
    try {
        system->Open();
        ADD_FAILURE() << "System.Open did not fail";
    } catch (const LnsError &e) {
        EXPECT_EQ(e.number(), 4711);
        EXPECT_EQ(e.description(), QStringLiteral("Injected by a test"));
    }
    system->Open(); // it fired once

    // Armed without --times, this fault stays until it is cleared.
    ASSERT_EQ(runLns({QStringLiteral("db"), QStringLiteral("fault"), QStringLiteral("AppDevice.Test"),
                      QStringLiteral("9"), QStringLiteral("x")})
                  .exitCode,
              0);
    EXPECT_TRUE(runLns({QStringLiteral("db"), QStringLiteral("fault"), QStringLiteral("list")})
                    .outText()
                    .contains(QStringLiteral("AppDevice.Test")));
    // clear without a name removes every fault, so Test on Hood7 answers 0 again.
    ASSERT_EQ(runLns({QStringLiteral("db"), QStringLiteral("fault"), QStringLiteral("clear")}).exitCode, 0);
    EXPECT_EQ(system->Subsystems()
                  ->ItemByName(QStringLiteral("Floor3"))
                  ->AppDevices()
                  ->ItemByName(QStringLiteral("Hood7"))
                  ->Test(),
              0);
}

TEST(LnsCliTest, SimSetReachesARunningSimulationAndShowPrintsIt)
{
    LnsTestSite site;
    auto session = site.open();
    // A short interval lets the running simulation pick up the tool's change quickly.
    session.server->simulation().setInterval(10);
    QSignalSpy spy(session.server.get(), &ObjectServer::OnNvUpdate);
    const auto nv = session.device(QStringLiteral("Hood7"))
                        ->Interface()
                        ->NetworkVariables()
                        ->ItemByName(QStringLiteral("nvoState"));
    // Tag 6 marks nvoState in the monitor updates, and the spy records the value as the signal's
    // second argument.
    nv->setMonitorTag(6);
    nv->setMonitorSwitch(true);

    const ToolRun set =
        runLns({QStringLiteral("sim"), QStringLiteral("set"), QStringLiteral("Lab2/Floor3/Hood7"),
                QStringLiteral("sash"), QStringLiteral("1")});
    ASSERT_EQ(set.exitCode, 0) << qPrintable(set.errText());
    // Waits, up to the 5000 limit, for an nvoState update with item 1 set, produced by the sash
    // change made from the other process.
    ZX_TRY_VERIFY(!spy.isEmpty() && ControllerModel::itemSet(spy.last().value(1).toString(), 1), 5000);

    const ToolRun show =
        runLns({QStringLiteral("sim"), QStringLiteral("show"), QStringLiteral("Lab2/Floor3/Hood7")});
    ASSERT_EQ(show.exitCode, 0) << qPrintable(show.errText());
    // show must list the sash input as 1, the nvoState text starting with 1, and the UCPTsetVmax
    // property at 300.
    EXPECT_TRUE(show.outText().contains(QRegularExpression(QStringLiteral("sash +1\\n"))))
        << qPrintable(show.outText());
    EXPECT_TRUE(show.outText().contains(QRegularExpression(QStringLiteral("nvoState +1,[01],"))))
        << qPrintable(show.outText());
    EXPECT_TRUE(show.outText().contains(QRegularExpression(QStringLiteral("UCPTsetVmax +300\\n"))))
        << qPrintable(show.outText());
}

TEST(LnsCliTest, TwoProcessesOnOneDatabaseLoseNothing)
{
    LnsTestSite site;
    auto session = site.open();
    // This process keeps writing a configuration property on Hood7 while the two tools add
    // devices.
    const auto cp =
        session.device(QStringLiteral("Hood7"))->Interface()->ConfigProperties()->ItemByKey(0x1000001e);

    // Two tools, each adding devices one run after the other, while this process writes and reads values.
    struct Tool
    {
        // tool is the index used in device names, and next counts the runs started so far.
        int tool = 0;
        int next = 0;
        QProcess process;
    };
    const int runsPerTool = 15;
    Tool tools[2];
    // Starts the next add for a tool. The T<tool>D<n> names keep the two tools' devices distinct.
    const auto startNext = [](Tool &t) {
        t.process.start(TempLnsRoot::binDir() + QStringLiteral("/lns"),
                        {QStringLiteral("db"), QStringLiteral("device"), QStringLiteral("add"),
                         QStringLiteral("Lab2/Floor3/T%1D%2").arg(t.tool).arg(t.next),
                         QStringLiteral("--program-id"), QStringLiteral("9000B3500A040440"),
                         QStringLiteral("--state"), QStringLiteral("4")});
        ++t.next;
    };
    for (int i = 0; i < 2; ++i) {
        tools[i].tool = i;
        startNext(tools[i]);
    }
    int round = 0;
    bool running = true;
    while (running) {
        // Values cycle from 100 to 299, and each write is read back at once.
        const QString value = QString::number(100 + round % 200);
        cp->setValue(value);
        EXPECT_EQ(cp->Value(), value);
        ++round;
        running = false;
        for (Tool &t : tools) {
            // A tool not finished within 5 ms keeps the loop going. A finished one is checked and,
            // while it has started fewer than 15 runs, started again.
            if (t.process.state() != QProcess::NotRunning && !t.process.waitForFinished(5)) {
                running = true;
                continue;
            }
            // A tool whose runs are all done is checked again each round, and its last exit code
            // stays 0.
            EXPECT_EQ(t.process.exitCode(), 0) << t.process.readAllStandardError().constData();
            if (t.next < runsPerTool) {
                startNext(t);
                running = true;
            }
        }
    }
    EXPECT_GT(round, 0);
    // Three demo devices plus 15 from each tool, so no add was lost.
    EXPECT_EQ(session.system->Subsystems()->ItemByName(QStringLiteral("Floor3"))->AppDevices()->Count(),
              3 + 30);
    // SQLite's integrity check on the shared database must report ok.
    auto check = site.admin().db().prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.text(0), QStringLiteral("ok"));
}
