// The technician's checks on a live device of the demo site: a value the device refused stays pending and
// never reaches a snapshot; a saved snapshot compared with the device, in the window and by
// `zx01 --compare` with its exit status.
#include "SessionFixture.h"
#include "model/PlugInSettings.h"
#include "model/TextContrast.h"
#include "platform/core/LnsPaths.h"
#include "platform/lns/simulation/SimulationEngine.h"
#include "platform/profile/ProfileFile.h"
#include "tests/support/Loopback.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WaitFor.h"
#include "tools/ParameterFileTool.h"
#include "tools/ToolWindows.h"
#include "tools/fCompare.h"
#include "tools/fLupe.h"
#include "window/ApplyCancel.h"
#include "window/DevicePages.h"
#include "window/PendingFrame.h"
#include "window/fMain.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <functional>

namespace {
// Device path used in three ways: the session target, the lookup key for admin().findDevice, and
// the NETWORK/SUBSYSTEM/DEVICE argument of the command.
const QString kHood7 = QStringLiteral("Lab2/Floor3/Hood7");
// The page index and the raw index of the same value differ, 42 here against 30 below, so vmax()
// and txtCp(VmaxRaw) reach two widgets that hold one value.
constexpr int VmaxField = 42; // "volume flow max :"
constexpr int VmaxRaw = 30;   // txtCp(30), "UCPTsetVmax"

// Each test runs against the fixture's simulated server and session window, with prompt answers
// queued through prompts before the action that raises them.
class SnapshotCompareSessionTest : public SessionFixture
{
protected:
    // The marker is chosen only after the base fixture has set up its environment.
    void SetUp() override
    {
        SessionFixture::SetUp();
        useMarker("tamaril");
    }
    // Resets the flow unit to 0 after the base teardown, so a test that switched to unit 1 does
    // not carry it into the next one.
    void TearDown() override
    {
        SessionFixture::TearDown();
        setFlowUnit(0);
    }
    // Polls the simulation every 10 ms, opens the Hood7 session and waits up to 10 s for the
    // window to go live.
    void liveOn()
    {
        server().simulation().setInterval(10);
        startSession(kHood7);
        api().setVisible(true);
        ZX_TRY_VERIFY(window().WindowLive, 10000);
        // The input variables' values have arrived, as they have when a technician saves.
        ZX_TRY_VERIFY(window().txtNvi(2)->text() != QStringLiteral("nviSimultan_lev:"), 10000);
    }
    // Dereferences the ToolWindows of the main window without a null check, so the window must
    // already have one.
    ToolWindows &tools() { return *ToolWindows::of(window()); }
    // The file the snapshot of Hood7 is written to, under the LNS root. Tests assert its existence
    // after saving.
    QString hood7() const
    {
        return LnsPaths::root() + QStringLiteral("/Lm/Drawings/Lab2/Lab2_Floor3_Hood7_1_12.txt");
    }
    QLineEdit *vmax() { return window().SSTab1()->txtMyNVCP(VmaxField); }
    // Save asks a question, so the Yes answer is queued before the click. Otherwise the prompt
    // would have no answer.
    void saveVmaxSnapshot()
    {
        prompts.addAnswer(PromptAnswer::Yes);
        window().cmdSave(0)->click();
        ASSERT_TRUE(QFile::exists(hood7()));
    }
    // Every call puts --compare first, so the arguments after it are FILE SECTION DEVICE,
    // optionally led by --any-device.
    static ToolRun compare(const QStringList &args)
    {
        return ToolRun::run(QStringLiteral("zx01"), QStringList{QStringLiteral("--compare")} + args);
    }
};
} // namespace

// Applies an invalid entry and checks that the window, a snapshot and Cancel all keep the device's
// value.
TEST_F(SnapshotCompareSessionTest, AValueTheDeviceRefusedStaysPendingAndNeverReachesASnapshot)
{
    liveOn();
    // The raw value before the edit. It is the reference that the snapshot and the restored fields
    // are compared with.
    const QString held = window().txtCp(VmaxRaw)->text();
    ASSERT_FALSE(held.isEmpty());
    vmax()->setText(QStringLiteral("abc"));
    // Applying "abc" raises one prompt. Ignore is queued so the click returns, and the test then
    // checks that exactly one prompt with the cmdApply title was asked.
    prompts.addAnswer(PromptAnswer::Ignore);
    window().cmdApply()->click();
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_EQ(prompts.requests().first().title, QStringLiteral("fMain cmdApply_Click"));

    // The window does not show "abc" as set: the edit stays pending and marked, Save waits for it.
    EXPECT_TRUE(ApplyCancel::showsMark(window().txtCp(VmaxRaw)));
    // The rejected edit keeps its pending frame and Cancel stays enabled, while Save is disabled
    // until the edit is resolved.
    EXPECT_TRUE(PendingFrame::shows(vmax()));
    EXPECT_TRUE(window().cmdCancel()->isEnabled());
    EXPECT_FALSE(window().cmdSave(0)->isEnabled());
    // Disabled on its light red, its caption still reads.
    const QPalette save = window().cmdSave(0)->palette();
    // Save carries the parameter tool's empty colour as its button colour, and the disabled text
    // on that colour must reach at least TextContrast::Legible.
    EXPECT_EQ(save.color(QPalette::Button), ParameterFileTool::emptyColour());
    const QColor text = save.color(QPalette::Disabled, QPalette::ButtonText);
    const QColor ground = save.color(QPalette::Disabled, QPalette::Button);
    // ratio takes two RGB triples, text first and background second.
    EXPECT_GE(TextContrast::ratio({text.red(), text.green(), text.blue()},
                                  {ground.red(), ground.green(), ground.blue()}),
              TextContrast::Legible);
    // Every snapshot holds what the device holds, also one taken without the button.
    tools().parameterFile().saveSnapshot(0);
    // The default is an empty string, and held was asserted non-empty. A snapshot missing
    // UCPTsetVmax therefore fails here instead of matching.
    EXPECT_EQ(ProfileFile::readString(hood7(), QStringLiteral("---VMAX---"), QStringLiteral("UCPTsetVmax"),
                                      QString()),
              held);

    // Cancel brings the device's value back.
    window().cmdCancel()->click();
    // After Cancel both the raw field and the page field show the device's value again, the frame
    // is gone and Save is enabled.
    EXPECT_EQ(window().txtCp(VmaxRaw)->text(), held);
    EXPECT_EQ(vmax()->text(), held);
    EXPECT_FALSE(PendingFrame::shows(vmax()));
    EXPECT_TRUE(window().cmdSave(0)->isEnabled());
}

TEST_F(SnapshotCompareSessionTest, ASnapshotComparedWithTheLiveDeviceInTheWindowAndByTheCommand)
{
    // The unit is set before the session starts, so the summary at the end names m³/h.
    setFlowUnit(1); // m³/h
    liveOn();
    // Snapshot taken while live, so the first comparison has nothing to differ on.
    saveVmaxSnapshot();

    // Right after the save nothing differs: the command exits 0.
    ToolRun same = compare({hood7(), QStringLiteral("VMAX"), kHood7});
    // Exit 0 means no difference. The output counts the 40 values compared.
    EXPECT_EQ(same.exitCode, 0) << same.errText().toStdString();
    EXPECT_TRUE(same.outText().contains(QStringLiteral("No value differs (40 compared)")))
        << same.outText().toStdString();

    // The sash goes up (outputs change, never counted) and "volume flow max :" is raised and applied.
    admin().setInput(admin().findDevice(kHood7), QStringLiteral("sash"), true);
    // The difference is a fixed +72. For example, a snapshot value of 500 and a device value of
    // 572 give "+72" in column 5.
    const int before = vmax()->text().toInt();
    vmax()->setText(QString::number(before + 72));
    window().cmdApply()->click();
    // A disabled Apply after the click shows that the device accepted the raised value and nothing
    // is pending.
    ASSERT_FALSE(window().cmdApply()->isEnabled());

    // The menu opens the comparison window. It picks the snapshot's section itself.
    window().mnuCompare()->trigger();
    fCompare *comparison = tools().comparison();
    ASSERT_NE(comparison, nullptr);
    EXPECT_TRUE(comparison->isVisible());
    EXPECT_EQ(comparison->section(), QStringLiteral("---VMAX---")) << "the section that holds a snapshot";
    EXPECT_EQ(comparison->lblSummary()->text(),
              QStringLiteral("1 of 40 values differ (volume flows in m\u00B3/h)"));
    // Values are grouped under top-level items. Columns 1, 3, 4 and 5 of the first entry hold the
    // name, the snapshot value, the device value and the signed difference.
    ASSERT_GT(comparison->lstValues()->topLevelItemCount(), 0);
    ASSERT_GT(comparison->lstValues()->topLevelItem(0)->childCount(), 0);
    const QTreeWidgetItem *first = comparison->lstValues()->topLevelItem(0)->child(0);
    EXPECT_EQ(first->text(1), QStringLiteral("UCPTsetVmax"));
    EXPECT_EQ(first->text(3), QString::number(before));
    EXPECT_EQ(first->text(4), QString::number(before + 72));
    EXPECT_EQ(first->text(5), QStringLiteral("+72"));
    // The button reuses the window the menu opened, so the pointer stays the same.
    window().cmdCompare()->click();
    EXPECT_EQ(tools().comparison(), comparison) << "brought to the front, not opened twice";

    // The command sees the same difference: exit 1.
    ToolRun differs = compare({hood7(), QStringLiteral("---vmax---"), kHood7});
    // The section is given as "---vmax---" and still matches. Exit 1 means at least one value
    // differs, and the differing line is marked with "* ".
    EXPECT_EQ(differs.exitCode, 1) << differs.errText().toStdString();
    EXPECT_TRUE(differs.outText().contains(QStringLiteral("\n* UCPTsetVmax ")))
        << differs.outText().toStdString();
    EXPECT_TRUE(differs.outText().contains(QStringLiteral("1 of 40 values differ")));
}

TEST_F(SnapshotCompareSessionTest, TheCommandSaysWhyItCannotCompare)
{
    liveOn();
    saveVmaxSnapshot();
    // Each case is an argument list and a piece of the standard-error text it must produce.
    const struct
    {
        QStringList args;
        const char *says;
    } cases[] = {
        {{}, "usage: zx01 --compare [--any-device] FILE SECTION NETWORK/SUBSYSTEM/DEVICE"},
        {{hood7(), QStringLiteral("VMAX")}, "usage: zx01 --compare"},
        {{hood7(), QStringLiteral("VMIN"), kHood7}, "has no section [---VMIN---] (it holds [---VMAX---])"},
        {{hood7(), QStringLiteral("DEVICE"), kHood7}, "\"DEVICE\" is not a snapshot section"},
        {{hood7() + QStringLiteral(".absent"), QStringLiteral("VMAX"), kHood7}, ": no such file"},
        {{hood7(), QStringLiteral("VMAX"), QStringLiteral("Lab2/Floor3/Hood99")},
         "Lab2/Floor3/Hood99: no such device"},
        {{hood7(), QStringLiteral("VMAX"), QStringLiteral("Lab9/Floor3/Hood7")}, "error "},
        {{hood7(), QStringLiteral("VMAX"), QStringLiteral("Hood7")},
         "does not name a device as NETWORK/SUBSYSTEM/DEVICE"},
    };
    // Every refusal exits 2, explains itself on standard error and writes nothing to standard
    // output. This includes the unknown network Lab9, which only has to mention "error ".
    for (const auto &c : cases) {
        const ToolRun run = compare(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_TRUE(run.errText().contains(QString::fromUtf8(c.says))) << run.errText().toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << c.says;
    }
}

TEST_F(SnapshotCompareSessionTest, TheCommandNamesTheDeviceAndComparesAWrongFileOrADeadHoodOnlyWhenAsked)
{
    // Hood7 is configured online, Hood8 configured offline, Hood9 never commissioned.
    const QString ofHood7 =
        TempLnsRoot::sourceDir() + QStringLiteral("/tests/fixtures/parameters/Lab2_Floor3_Hood7_1_12.txt");
    // The Hood7 fixture snapshot is read unchanged for some cases. A copy renamed to Hood8 makes a
    // snapshot whose saved-from device is Hood8.
    QFile fixture(ofHood7);
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QString ofHood8 = root.file(QStringLiteral("Lab2_Floor3_Hood8_1_13.txt"));
    QFile copy(ofHood8);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(fixture.readAll().replace("Name=Hood7", "Name=Hood8"));
    copy.close();

    const QString notOnline =
        QStringLiteral(", not configured online: its values are not what the device holds");
    // Covers both conditions: a snapshot naming another device, and a target not configured
    // online. Each one refuses alone and both appear together, unless --any-device is given.
    const struct
    {
        QString file;
        const char *device;
        bool anyDevice;
        QString says; // exit 2: the one line on standard error; else a line of the output
    } cases[] = {
        {ofHood7, "Lab2/Floor3/Hood7", false,
         QStringLiteral("Compared with: Lab2/Floor3/Hood7 (Cnfg Online)")},
        {ofHood7, "Lab2/Floor3/Hood8", false,
         QStringLiteral("zx01 --compare: not compared: the snapshot was saved from Hood7, not from "
                        "Lab2/Floor3/Hood8; Lab2/Floor3/Hood8 is Cnfg Offline") +
             notOnline + QStringLiteral(" (--any-device compares anyway)")},
        {ofHood8, "Lab2/Floor3/Hood8", false,
         QStringLiteral("zx01 --compare: not compared: Lab2/Floor3/Hood8 is Cnfg Offline") + notOnline +
             QStringLiteral(" (--any-device compares anyway)")},
        {ofHood7, "Lab2/Floor3/Hood9", false,
         QStringLiteral("zx01 --compare: not compared: the snapshot was saved from Hood7, not from "
                        "Lab2/Floor3/Hood9; Lab2/Floor3/Hood9 is Unconfigured") +
             notOnline + QStringLiteral(" (--any-device compares anyway)")},
        {ofHood8, "Lab2/Floor3/Hood7", false,
         QStringLiteral("zx01 --compare: not compared: the snapshot was saved from Hood8, not from "
                        "Lab2/Floor3/Hood7 (--any-device compares anyway)")},
        {ofHood8, "Lab2/Floor3/Hood8", true,
         QStringLiteral("Compared although Lab2/Floor3/Hood8 is Cnfg Offline") + notOnline},
        {ofHood7, "Lab2/Floor3/Hood8", true,
         QStringLiteral("Compared with: Lab2/Floor3/Hood8 (Cnfg Offline)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says.toStdString());
        QStringList args{c.file, QStringLiteral("VMAX"), QString::fromUtf8(c.device)};
        // The option goes before FILE, ahead of the three positional arguments.
        if (c.anyDevice)
            args.prepend(QStringLiteral("--any-device"));
        const ToolRun run = compare(args);
        // A case counts as a refusal only when --any-device is absent and the expected text is the
        // command's own "zx01 " line. For example, "Compared with: ..." is checked in the output
        // instead.
        const bool refused = !c.anyDevice && c.says.startsWith(QStringLiteral("zx01 "));
        if (refused) {
            EXPECT_EQ(run.exitCode, 2);
            // The refusal is the whole of standard error: exactly one line ending in a newline.
            EXPECT_EQ(run.errText(), c.says + QLatin1Char('\n'));
            EXPECT_TRUE(run.out.isEmpty());
        } else {
            // A comparison that runs may find differences, so either 0 or 1 is accepted. The
            // expected text must be one complete output line.
            EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.errText().toStdString();
            EXPECT_TRUE(run.outText().split(QLatin1Char('\n')).contains(c.says))
                << run.outText().toStdString();
        }
    }
}

TEST_F(SnapshotCompareSessionTest, AnOutputTheDeviceCannotReadIsShownAndTheRestDecides)
{
    // Lab2's hoods answer over a LonTalk/IP channel, as devices of their own: a device whose velocity
    // sensor fails answers the poll of nvoVeloc_act without a value, and every other value as before.
    const quint32 network = Loopback::randomNetwork();
    ASSERT_TRUE(runTool(QStringLiteral("lns"),
                        {QStringLiteral("db"), QStringLiteral("channel"), QStringLiteral("Lab2"),
                         QStringLiteral("lonip"), QStringLiteral("--address"),
                         Loopback::host(network, 1).toString(), QStringLiteral("--devices"),
                         Loopback::prefix(network), QStringLiteral("--budget"), QStringLiteral("1000")}));
    QProcess serving;
    // The simulator serves Lab2's devices for 120 seconds. The first output it writes within 30 s
    // shows it is up.
    serving.start(ToolRun::program(QStringLiteral("lns")),
                  {QStringLiteral("sim"), QStringLiteral("serve"), QStringLiteral("Lab2"),
                   QStringLiteral("--seconds"), QStringLiteral("120")});
    ASSERT_TRUE(serving.waitForReadyRead(30000)) << serving.readAllStandardError().toStdString();
    // Stops the simulator when the test leaves, including on a failed assertion.
    const auto stopServing = qScopeGuard([&serving] {
        serving.terminate();
        serving.waitForFinished(10000);
    });
    server().channelMonitoring().setInterval(50);
    liveOn();
    saveVmaxSnapshot();

    // Fails the velocity sensor of Hood7 in the simulator.
    ASSERT_TRUE(runTool(QStringLiteral("lns"), {QStringLiteral("sim"), QStringLiteral("set"), kHood7,
                                                QStringLiteral("velocity-sensor"), QStringLiteral("1")}));
    const lns::NetworkVariablePtr velocity = window().DeviceNvs->ItemByName(QStringLiteral("nvoVeloc_act"));
    // The output counts as unreadable while reading its value throws LnsError. The test waits up
    // to 10 s for that.
    const auto unreadable = [&] {
        try {
            velocity->Value();
        } catch (const LnsError &) {
            return true;
        }
        return false;
    };
    ZX_TRY_VERIFY(unreadable(), 10000);

    const ToolRun run = compare({hood7(), QStringLiteral("VMAX"), kHood7});
    // An unreadable value is not counted as a difference, so the command still exits 0 with no
    // value differing.
    EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_TRUE(run.outText().contains(QStringLiteral("No value differs ("))) << run.outText().toStdString();
    const QStringList lines = run.outText().split(QLatin1Char('\n'));
    // The output must still contain a line for nvoVeloc_act, marked as not read.
    const auto shown = std::find_if(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.contains(QStringLiteral("nvoVeloc_act"));
    });
    ASSERT_NE(shown, lines.cend()) << run.outText().toStdString();
    EXPECT_TRUE(shown->contains(QStringLiteral("(not read: "))) << shown->toStdString();
}

TEST_F(SnapshotCompareSessionTest, AMinimisedToolWindowComesBackFromItsButtonOrMenu)
{
    liveOn();
    window().show();
    // Each tool is reached through its own button or menu item. The comparison window is tried
    // from both.
    const struct
    {
        const char *tool;
        std::function<void()> use; // the button or menu item that opens the tool window
        std::function<QWidget *()> shown;
    } cases[] = {
        {"diagram", [this] { window().cmdDiagramm()->click(); }, [this] { return tools().diagram(); }},
        {"lens", [this] { window().mnuLense()->trigger(); },
         [this] { return static_cast<QWidget *>(tools().lens()); }},
        {"comparison (button)", [this] { window().cmdCompare()->click(); },
         [this] { return static_cast<QWidget *>(tools().comparison()); }},
        {"comparison (menu)", [this] { window().mnuCompare()->trigger(); },
         [this] { return static_cast<QWidget *>(tools().comparison()); }},
    };
    // Open, minimise, wait up to 5 s for the minimised state, then open again. The same window
    // must come back restored and visible.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tool);
        c.use();
        QWidget *tool = c.shown();
        ASSERT_NE(tool, nullptr);
        tool->showMinimized();
        ZX_TRY_VERIFY(tool->isMinimized(), 5000);
        c.use();
        EXPECT_EQ(c.shown(), tool) << "the same window, not a second one";
        EXPECT_FALSE(tool->isMinimized());
        EXPECT_TRUE(tool->isVisible());
    }
}

TEST_F(SnapshotCompareSessionTest, TheFieldsTellTheRangesOfTheDevicesResourceSet)
{
    // With unit 1 the tooltip states the unit and range in m³/h. The session does not need to be
    // live for this.
    setFlowUnit(1);
    startSession(kHood7);
    // "UCPTsetVmax" is a type of the controller's own resource set, found through the catalog.
    EXPECT_EQ(vmax()->toolTip(),
              QStringLiteral("volume flow max :\ndata point: UCPTsetVmax\nunit: m\u00B3/h\n"
                             "allowed range: from 0 to 7200 m\u00B3/h"));
    // Index 30 on the page is a different field from txtCp(30). Its range is in volts, written
    // with two decimals.
    EXPECT_TRUE(window().SSTab1()->txtMyNVCP(30)->toolTip().endsWith(QStringLiteral("from 0.00 to 10.00 V")));
}
