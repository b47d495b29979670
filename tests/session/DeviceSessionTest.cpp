// Device sessions on the demo site through the real embedded object server, in-process.
#include "host/DeviceSession.h"
#include "SessionFixture.h"
#include "host/CommandDispatch.h"
#include "host/ResourceFiles.h"
#include "host/Session.h"
#include "host/ShutDown.h"
#include "model/FieldTable.h"
#include "model/PlugInSettings.h"
#include "platform/catalog/ResourceCatalog.h"
#include "platform/core/LnsPaths.h"
#include "platform/lns/simulation/SimulationEngine.h"
#include "platform/registry/CRegistry.h"
#include "platform/ui/EventLog.h"
#include "platform/ui/ExclusiveWork.h"
#include "tests/support/WaitFor.h"
#include "window/ApplyCancel.h"
#include "window/DevicePages.h"
#include "window/DeviceWindowBinding.h"
#include "window/Lamp.h"
#include "window/SiteServerWaitIndicator.h"
#include "window/fMain.h"
#include "window/fProgress.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>
#include <functional>
#include <sys/time.h>

namespace {

const QString kHood7 = QStringLiteral("Lab2/Floor3/Hood7");

QStringList nvNames()
{
    QStringList names;
    for (int index = 0; index < NvCpTable::NvCount; ++index)
        names.append(NvCpTable()[index].name);
    return names;
}

class DeviceSessionTest : public SessionFixture
{
protected:
    QLineEdit *nvField(int index) { return theNvCpTable()[index].rawField; }

    // The device's current CP texts through a handle of its own.
    QStringList deviceCpTexts()
    {
        const lns::ConfigPropertiesPtr properties = window().TheDevice->Interface()->ConfigProperties();
        QStringList texts;
        for (int index = NvCpTable::FirstCp; index < NvCpTable::Count; ++index)
            texts.append(properties->ItemByKey(theNvCpTable()[index].lnsKey)->Value());
        return texts;
    }

    QList<int> monitorTags()
    {
        QList<int> tags;
        for (const QString &name : nvNames())
            tags.append(window().DeviceNvs->ItemByName(name)->MonitorTag());
        return tags;
    }

    int countStatuses(const QString &prefix) const
    {
        int count = 0;
        for (const QString &status : statuses)
            count += status.startsWith(prefix) ? 1 : 0;
        return count;
    }

    // A copy of the controller's resource set catalogued as a scope-5 set (manufacturer, device class
    // and usage) beside the scope-3 set that `lns setup` installs.
    void addScope5Set()
    {
        const QString family = LnsPaths::defaultLonWorksFolder() +
                               QStringLiteral("/Types/User/Vorivovi Kelm GmbH/Vorivovi Kelm GmbH");
        const QString usage = family + QStringLiteral("/../Usage");
        ASSERT_TRUE(QDir().mkpath(usage));
        for (const QString &name : {QStringLiteral("Zx01.typ"), QStringLiteral("Zx01.fpt")}) {
            QFile in(family + QLatin1Char('/') + name);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            QByteArray content = in.readAll();
            ASSERT_TRUE(content.contains("Scope = 3"));
            content.replace("Scope = 3", "Scope = 5");
            QFile out(usage + QLatin1Char('/') + name);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        ResourceCatalog::Catalog catalog;
        ASSERT_EQ(ResourceCatalog::OpenCatalog(LnsPaths::defaultLonWorksFolder() + QStringLiteral("/Types"),
                                               ResourceCatalog::ReadWrite, catalog),
                  ResourceCatalog::Ok);
        ASSERT_EQ(ResourceCatalog::RefreshCatalog(catalog), ResourceCatalog::Ok);
        ResourceCatalog::CloseCatalog(catalog);
    }

    void renameTypesFolder()
    {
        const QString types = LnsPaths::defaultLonWorksFolder() + QStringLiteral("/Types");
        ASSERT_TRUE(QDir().rename(types, types + QStringLiteral(".away")));
    }
};

// --- A device configured online ---

TEST_F(DeviceSessionTest, OnlineDeviceIsReadMonitoredAndReceivesUpdates)
{
    startSession();
    fMain &w = window();
    EXPECT_EQ(w.StatusBar1Panel(1)->text(), kHood7);
    EXPECT_EQ(w.StatusBar1Panel(2)->text(), QStringLiteral("Cnfg Online"));
    EXPECT_EQ(w.lblDeviceTemplate()->text(), QStringLiteral("Rede. Kelm GmbH KELM ZX01 (9000B3500A040440)"));
    EXPECT_TRUE(w.ConfiguredOnline);
    EXPECT_TRUE(prompts.requests().isEmpty()) << promptTitles().join(QLatin1Char(',')).toStdString();

    // All 37 configuration properties as the object server formats them, and their last values.
    EXPECT_EQ(cpTexts(), deviceCpTexts());
    for (int index = NvCpTable::FirstCp; index < NvCpTable::Count; ++index)
        EXPECT_EQ(theNvCpTable()[index].lastValue, theNvCpTable()[index].rawField->text()) << index;
    EXPECT_EQ(countStatuses(QStringLiteral("Reading Configuration Property: ")), NvCpTable::CpCount);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Reading Configuration Property: UCPTsetVmax...")));

    // Monitoring: tags 1..16, "&Enabled" checked, NV fields enabled, input fields window-coloured.
    EXPECT_TRUE(w.MonitoringOn);
    EXPECT_TRUE(w.smnuMonitor(0)->isChecked());
    EXPECT_FALSE(w.smnuMonitor(1)->isChecked());
    QList<int> expectedTags;
    for (int tag = 1; tag <= NvCpTable::NvCount; ++tag)
        expectedTags.append(tag);
    EXPECT_EQ(monitorTags(), expectedTags);
    for (int index = 0; index < NvCpTable::NvCount; ++index)
        EXPECT_TRUE(nvField(index)->isEnabled()) << index;
    EXPECT_EQ(nvField(0)->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(fProgress::current(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The LonMark object got the scope of the resource set that describes it.
    EXPECT_EQ(w.TheDevice->Interface()->LonMarkObjects()->Item(1)->Mode(), 3);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Set Monitor mode = 3")));

    // Updates of every network variable land in their raw fields.
    server().simulation().setInterval(10);
    for (int index = 0; index < NvCpTable::NvCount; ++index) {
        const QString initial = theNvCpTable()[index].name + QLatin1Char(':');
        ZX_TRY_VERIFY(nvField(index)->text() != initial, 10000);
    }
    EXPECT_TRUE(w.txtNvo(8)->text().toInt() > 0) << w.txtNvo(8)->text().toStdString();
}

TEST_F(DeviceSessionTest, OfflineDeviceIsReadButNotMonitored)
{
    startSession(QStringLiteral("Lab2/Floor3/Hood8"));
    fMain &w = window();
    EXPECT_EQ(w.StatusBar1Panel(2)->text(), QStringLiteral("Cnfg Offline"));
    EXPECT_FALSE(w.ConfiguredOnline);
    EXPECT_FALSE(w.MonitoringOn);
    EXPECT_FALSE(w.smnuMonitor(0)->isChecked());
    EXPECT_TRUE(w.smnuMonitor(1)->isChecked());
    EXPECT_EQ(cpTexts(), deviceCpTexts());
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    for (int index = 0; index < NvCpTable::NvCount; ++index) {
        EXPECT_FALSE(nvField(index)->isEnabled()) << index;
        if (theNvCpTable()[index].kind == NvCpKind::Nvi) {
            EXPECT_EQ(nvField(index)->palette().color(QPalette::Base), buttonFace) << index;
        }
    }
    for (int tag : monitorTags())
        EXPECT_EQ(tag, 0);
    EXPECT_EQ(countStatuses(QStringLiteral("Enable network variable: ")), 0);

    // Asking for monitoring on an offline device only checks "&Disabled".
    w.smnuMonitor(0)->trigger();
    EXPECT_FALSE(w.MonitoringOn);
    EXPECT_TRUE(w.smnuMonitor(1)->isChecked());
    EXPECT_FALSE(w.smnuMonitor(0)->isChecked());
}

// The object server reports a call waiting for the site server: the window says so after a moment and
// counts as busy until the wait ends (so a director's call is answered busy meanwhile).
TEST_F(DeviceSessionTest, AWaitForTheSiteServerShowsInTheStatusBarAndMakesTheWindowBusy)
{
    startSession(QStringLiteral("Lab2/Floor3/Hood8"));
    lns::EmbeddedObjectServer &os = server();
    QStatusBar *bar = window().statusBar();
    ASSERT_FALSE(ExclusiveWork::busy());
    emit os.siteServerWaiting(true);
    EXPECT_TRUE(ExclusiveWork::busy());
    EXPECT_TRUE(bar->currentMessage().isEmpty()) << "a moment's wait says nothing";
    ZX_TRY_COMPARE(bar->currentMessage(), SiteServerWaitIndicator::text(), 5000);
    emit os.siteServerWaiting(false);
    EXPECT_FALSE(ExclusiveWork::busy());
    ZX_TRY_VERIFY(bar->currentMessage().isEmpty(), 5000);
    EXPECT_EQ(window().StatusBar1Panel(1)->text(), Session::instance().CurrentObjectName);
}

TEST_F(DeviceSessionTest, StateTextsOfTheStatusBar)
{
    ASSERT_FALSE(open());
    const lns::NetworkAdmin::DeviceRef hood7 = admin().findDevice(kHood7);
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        const char *text;
        bool tested; // the device was tested
    };
    const Case cases[] = {
        {"not commissioned", [] {}, "Not Commissioned yet", false},
        {"off-net", [&] { admin().setNetworkMode(QStringLiteral("Lab2"), 1); }, "Offnet", false},
        {"no answer", [&] { admin().setTestAnswers(hood7, false); }, "?", true},
        {"state 5", [&] { admin().setDeviceState(hood7, 5); }, "?", true},
        {"unconfigured", [&] { admin().setDeviceState(hood7, 2); }, "Unconfigured", true},
        {"applicationless", [&] { admin().setDeviceState(hood7, 3); }, "App'less", true},
        {"soft offline", [&] { admin().setDeviceState(hood7, 12); }, "Soft Offline", true},
        {"bypass", [&] { admin().setDeviceState(hood7, 140); }, "Cnfg Bypass", true},
    };
    for (const Case &c : cases) {
        admin().setNetworkMode(QStringLiteral("Lab2"), 0);
        admin().setTestAnswers(hood7, true);
        admin().setDeviceState(hood7, 4);
        c.arrange();
        statuses.clear();
        const bool commissionedCase = QLatin1String(c.name) != QLatin1String("not commissioned");
        ASSERT_FALSE(send(commissionedCase ? kHood7 : QStringLiteral("Lab2/Floor3/Hood9")));
        EXPECT_EQ(window().StatusBar1Panel(2)->text(), QLatin1String(c.text)) << c.name;
        EXPECT_FALSE(window().ConfiguredOnline) << c.name;
        EXPECT_FALSE(window().MonitoringOn) << c.name;
        EXPECT_EQ(statuses.contains(QStringLiteral("Testing the device...")), c.tested) << c.name;
        EXPECT_EQ(cpTexts(), deviceCpTexts()) << c.name;
    }
}

TEST_F(DeviceSessionTest, LonMarkObjectGetsTheNarrowestScopeThatDescribesIt)
{
    // The profile is in the scope-5 set and in the scope-3 set: scope 5 is found first, and 4 and 3
    // are not looked at.
    addScope5Set();
    startSession();
    EXPECT_EQ(window().TheDevice->Interface()->LonMarkObjects()->Item(1)->Mode(), 5);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Set Monitor mode = 5")));
    EXPECT_FALSE(statuses.contains(QStringLiteral("Set Monitor mode = 3")));
}

TEST_F(DeviceSessionTest, ModesAreKeptBetweenSessionsWhileTheResourceFilesRest)
{
    // The resource files and the catalog as an installation has them: written long ago.
    const QString types = LnsPaths::defaultLonWorksFolder() + QStringLiteral("/Types");
    QStringList rested{types};
    for (QDirIterator it(types, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        rested.append(it.next());
    const timeval minuteAgo[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    for (const QString &path : rested)
        ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), minuteAgo), 0) << path.toStdString();

    startSession();
    const lns::LonMarkObjectPtr monitor = window().TheDevice->Interface()->LonMarkObjects()->Item(1);
    EXPECT_EQ(monitor->Mode(), 3);
    // The next session sets the mode it kept, with its status line, without looking it up again.
    monitor->setMode(0);
    statuses.clear();
    startSession();
    EXPECT_EQ(monitor->Mode(), 3);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Set Monitor mode = 3")));
    // Another resource set catalogued: the sources changed, so the scope is looked up again.
    addScope5Set();
    statuses.clear();
    startSession();
    EXPECT_EQ(monitor->Mode(), 5);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Set Monitor mode = 5")));
}

TEST_F(DeviceSessionTest, DeviceIsLookedUpAfterTheColon)
{
    // The look-up of the command road, in-process (the bus tests run it through zx01).
    ASSERT_FALSE(open());
    struct Case
    {
        const char *object;
        const char *device; // "" when not found
    };
    for (const Case &c : {
             Case{"Lab2/Floor3/Hood7", "Hood7"},
             Case{"Lab2/Floor3/x:Hood7", "Hood7"},
             Case{"Lab2/net: Floor3/Hood8", "Hood8"},
             Case{"Lab2/Floor3/Hood7:", ""},
             Case{"Lab2/Floor3/Hood99", ""},
         }) {
        const lns::AppDevicePtr device = CommandDispatch::ResolveTarget(
            Session::instance().TheSystem, CommandDispatch::SplitObjectPath(QLatin1String(c.object)),
            CommandDispatch::AppDeviceClass);
        EXPECT_EQ(device ? device->Name() : QString(), QLatin1String(c.device)) << c.object;
    }
}

// --- Step failures answered in the error box ---

TEST_F(DeviceSessionTest, FailingStateReadAnsweredRetryIgnoreOrAbort)
{
    ASSERT_FALSE(open());
    struct Case
    {
        PromptAnswer answer;
        int times;
        const char *stateText;
        bool configuredOnline;
        bool valuesRead;
    };
    for (const Case &c : {Case{PromptAnswer::Retry, 1, "Cnfg Online", true, true},
                          Case{PromptAnswer::Ignore, -1, "State unreadable", false, true},
                          Case{PromptAnswer::Abort, -1, "", false, false}}) {
        SCOPED_TRACE(toString(c.answer).toStdString());
        window().StatusBar1Panel(2)->clear();
        prompts.clear();
        prompts.addAnswer(c.answer);
        server().faults().arm(QStringLiteral("AppDevice.State"), 4711, QStringLiteral("State unreadable"),
                              c.times);
        EXPECT_FALSE(send(kHood7)) << "the box ends the command quietly";
        server().faults().clear();

        ASSERT_EQ(prompts.requests().size(), 1);
        const PromptRequest &box = prompts.requests()[0];
        EXPECT_EQ(box.title, QStringLiteral("fMain InitDevice"));
        EXPECT_EQ(box.text, QStringLiteral("State unreadable"));
        EXPECT_EQ(box.buttons, PromptButtons::AbortRetryIgnore);
        EXPECT_EQ(box.icon, PromptIcon::Error);
        EXPECT_EQ(window().StatusBar1Panel(2)->text(), QLatin1String(c.stateText));
        EXPECT_EQ(window().ConfiguredOnline, c.configuredOnline);
        // Each command starts with the fields empty of values: a raw field holds its name until read.
        EXPECT_EQ(window().txtCp(0)->text() != QStringLiteral("UCPTconfigDI1:"), c.valuesRead);
        EXPECT_EQ(fProgress::current(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(DeviceSessionTest, IgnoredConditionsShowTheirBranchText)
{
    ASSERT_FALSE(open());
    struct Case
    {
        const char *operation;
        const char *stateText;
    };
    for (const Case &c :
         {Case{"System.NetworkMode", "Offnet"}, Case{"AppDevice.CommissionStatus", "Not Commissioned yet"},
          Case{"AppDevice.Test", "?"}}) {
        prompts.clear();
        prompts.addAnswer(PromptAnswer::Ignore);
        server().faults().arm(QLatin1String(c.operation), 4712, QStringLiteral("No answer"));
        EXPECT_FALSE(send(kHood7)) << c.operation;
        server().faults().clear();
        EXPECT_EQ(promptTitles(), QStringList{QStringLiteral("fMain InitDevice")}) << c.operation;
        EXPECT_EQ(window().StatusBar1Panel(2)->text(), QLatin1String(c.stateText)) << c.operation;
        EXPECT_FALSE(window().ConfiguredOnline) << c.operation;
    }
}

TEST_F(DeviceSessionTest, FailingPropertyReadRetriedOrAborted)
{
    ASSERT_FALSE(open());
    prompts.addAnswer(PromptAnswer::Retry);
    server().faults().arm(QStringLiteral("ConfigProperty.Value"), 4713, QStringLiteral("No value"), 1);
    EXPECT_FALSE(send(kHood7));
    EXPECT_EQ(promptTitles(), QStringList{QStringLiteral("fMain ReadInitValues")});
    EXPECT_EQ(cpTexts(), deviceCpTexts());

    // Abort leaves the rest unread, each raw field with its name; the session ends without a report to
    // the director.
    prompts.clear();
    prompts.addAnswer(PromptAnswer::Abort);
    server().faults().arm(QStringLiteral("ConfigProperty.Value"), 4713, QStringLiteral("No value"));
    EXPECT_FALSE(send(kHood7));
    server().faults().clear();
    EXPECT_EQ(promptTitles(), QStringList{QStringLiteral("fMain ReadInitValues")});
    QStringList names;
    for (int index = NvCpTable::FirstCp; index < NvCpTable::Count; ++index)
        names.append(theNvCpTable()[index].name + QLatin1Char(':'));
    EXPECT_EQ(cpTexts(), names);
    EXPECT_EQ(fProgress::current(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(DeviceSessionTest, AbortedTemplateLabelStopsBeforeTheDevice)
{
    ASSERT_FALSE(open());
    prompts.addAnswer(PromptAnswer::Abort);
    server().faults().arm(QStringLiteral("AppDevice.DeviceTemplate"), 4714, QStringLiteral("No template"));
    EXPECT_FALSE(send(kHood7));
    EXPECT_EQ(promptTitles(), QStringList{QStringLiteral("fMain SetDevTemplateLabel")});
    EXPECT_EQ(window().StatusBar1Panel(1)->text(), QString()) << "InitDevice did not run";
    EXPECT_EQ(window().txtCp(0)->text(), QStringLiteral("UCPTconfigDI1:"));
    EXPECT_EQ(fProgress::current(), nullptr);
}

TEST_F(DeviceSessionTest, AbortedMonitoringKeepsTheMenuAndGoesOnReading)
{
    ASSERT_FALSE(open());
    prompts.addAnswer(PromptAnswer::Abort);
    server().faults().arm(QStringLiteral("NetworkVariable.setMonitorTag"), 4715, QStringLiteral("Busy"));
    EXPECT_FALSE(send(kHood7));
    server().faults().clear();
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_EQ(prompts.requests()[0].title, QStringLiteral("LNS Device Plug-in"));
    EXPECT_EQ(prompts.requests()[0].text, QStringLiteral("Busy"));
    EXPECT_FALSE(window().MonitoringOn);
    EXPECT_TRUE(window().smnuMonitor(1)->isChecked());
    // The tab selection reports success whatever monitoring did, so the values are still read.
    EXPECT_EQ(cpTexts(), deviceCpTexts());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// --- The questions before a session ---

TEST_F(DeviceSessionTest, MissingResourceFilesAskWhetherToGoOn)
{
    ASSERT_FALSE(open());
    renameTypesFolder();
    const QString question = QStringLiteral(
        "The device resource files required for this device are not present in this enviroment. Browsing and "
        "data formating capabilities might be restricted to standard types and standard functional profile "
        "templates therefore. Do you wish to continue?");

    prompts.addAnswer(PromptAnswer::No);
    EXPECT_FALSE(send(kHood7));
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_EQ(prompts.requests()[0].text, question);
    EXPECT_EQ(prompts.requests()[0].title, QStringLiteral("LNS Device Plug-in"));
    EXPECT_EQ(prompts.requests()[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(prompts.requests()[0].icon, PromptIcon::Warning);
    EXPECT_EQ(window().lblDeviceTemplate()->text(), QStringLiteral("Device Template")) << "window unchanged";
    EXPECT_EQ(window().StatusBar1Panel(1)->text(), QString());
    EXPECT_FALSE(ResourceFiles::cached());

    // Yes goes on without the look-up of the LonMark objects.
    prompts.clear();
    prompts.addAnswer(PromptAnswer::Yes);
    statuses.clear();
    EXPECT_FALSE(send(kHood7));
    EXPECT_EQ(prompts.requests().size(), 1);
    EXPECT_FALSE(statuses.contains(QStringLiteral("Complete DRF look-up in progress...")));
    EXPECT_EQ(window().StatusBar1Panel(2)->text(), QStringLiteral("Cnfg Online"));
}

TEST_F(DeviceSessionTest, EmptyLonWorksPathMeansNoResourceFiles)
{
    ASSERT_FALSE(open());
    CRegistry().MachineSetting(QStringLiteral("SOFTWARE\\LonWorks"), QStringLiteral("LonWorks Path"),
                               QString());
    EXPECT_FALSE(ResourceFiles::ResourceFilesPresent());
    EXPECT_FALSE(ResourceFiles::cached());
    EXPECT_TRUE(prompts.requests().isEmpty());
}

TEST_F(DeviceSessionTest, SuccessfulResourceCheckIsNotRepeatedAndFailedLookUpAsks)
{
    startSession();
    EXPECT_TRUE(ResourceFiles::cached());
    // The catalog goes away: the check is not made again, but the look-up of the modes fails.
    renameTypesFolder();
    prompts.addAnswer(PromptAnswer::No);
    window().lblDeviceTemplate()->setText(QStringLiteral("before"));
    EXPECT_FALSE(send(kHood7));
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_EQ(prompts.requests()[0].text,
              QStringLiteral("Unable to set the Mode for the LonMark Objects, do you want to proceed?"));
    EXPECT_EQ(prompts.requests()[0].title, QStringLiteral("LNS Device Plug-in"));
    EXPECT_EQ(prompts.requests()[0].icon, PromptIcon::Warning);
    EXPECT_EQ(window().lblDeviceTemplate()->text(), QStringLiteral("before"));
    EXPECT_EQ(fProgress::current(), nullptr);

    prompts.clear();
    prompts.addAnswer(PromptAnswer::Yes);
    EXPECT_FALSE(send(kHood7));
    EXPECT_EQ(window().lblDeviceTemplate()->text(),
              QStringLiteral("Rede. Kelm GmbH KELM ZX01 (9000B3500A040440)"));
}

TEST_F(DeviceSessionTest, RemoteSessionSkipsTheLookUp)
{
    CommandDispatch::RemoteSession = true;
    startSession();
    CommandDispatch::RemoteSession = false;
    EXPECT_FALSE(statuses.contains(QStringLiteral("Complete DRF look-up in progress...")));
    EXPECT_EQ(window().StatusBar1Panel(2)->text(), QStringLiteral("Cnfg Online"));
}

// --- Monitoring menu and events ---

TEST_F(DeviceSessionTest, DisabledTwiceSwitchesOffOnce)
{
    startSession();
    statuses.clear();
    window().smnuMonitor(1)->trigger();
    EXPECT_EQ(countStatuses(QStringLiteral("Disable network variable: ")), NvCpTable::NvCount);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Disable network variable: nvoV_act")));
    EXPECT_EQ(monitorTags(), QList<int>(NvCpTable::NvCount, 0));
    EXPECT_FALSE(window().MonitoringOn);
    EXPECT_TRUE(window().smnuMonitor(1)->isChecked());
    EXPECT_FALSE(window().smnuMonitor(0)->isChecked());

    statuses.clear();
    window().smnuMonitor(1)->trigger();
    EXPECT_EQ(countStatuses(QStringLiteral("Disable network variable: ")), 0);
    EXPECT_TRUE(window().smnuMonitor(1)->isChecked());

    window().smnuMonitor(0)->trigger();
    EXPECT_EQ(countStatuses(QStringLiteral("Enable network variable: ")), NvCpTable::NvCount);
    EXPECT_TRUE(window().MonitoringOn);
    EXPECT_TRUE(window().smnuMonitor(0)->isChecked());
    EXPECT_EQ(monitorTags().value(11), 12);
}

TEST_F(DeviceSessionTest, NextDeviceDoesNotShowThePreviousDevicesUpdates)
{
    startSession();
    server().simulation().setInterval(10);
    ZX_TRY_VERIFY(window().txtNvo(8)->text() != QStringLiteral("nvoV_act:"), 10000);
    startSession(QStringLiteral("Lab2/Floor3/Hood8"));
    for (int index = 0; index < NvCpTable::NvCount; ++index)
        nvField(index)->setText(QStringLiteral("Hood8"));
    // Hood7 goes on running; its variables are no longer monitored for this window. Twenty ticks
    // include two full refreshes of every monitored variable.
    for (int tick = 0; tick < 20; ++tick) {
        server().simulation().tick();
        QCoreApplication::processEvents();
    }
    for (int index = 0; index < NvCpTable::NvCount; ++index)
        EXPECT_EQ(nvField(index)->text(), QStringLiteral("Hood8")) << index;
}

// A live window moves from the online Hood7 to the offline Hood8: nothing of Hood7 is left to be read
// as Hood8's. Every field that shows a value of the device says "---" until Hood8 gives one, lamps are
// back to yellow, Hood8's configuration values fill the pages although the window is live, and an edit
// made for Hood7 is not left pending for Hood8.
TEST_F(DeviceSessionTest, AnotherDeviceNeverShowsThePreviousDevicesValues)
{
    startSession();
    api().setVisible(true);
    ZX_TRY_VERIFY(window().WindowLive, 10000);
    DevicePages *pages = window().SSTab1();
    const QColor yellow(255, 255, 128);
    server().simulation().setInterval(10);
    // Hood7's live values have arrived: flows, state texts and lamps.
    ZX_TRY_VERIFY(pages->txtMyNVCP(0)->text() != QStringLiteral("---") &&
                      pages->lblState(0)->text() != QStringLiteral("---") &&
                      pages->shapeAlarm()->color() != yellow,
                  10000);
    const lns::AppDevicePtr hood8 = Session::instance()
                                        .TheSystem->Subsystems()
                                        ->ItemByName(QStringLiteral("Floor3"))
                                        ->AppDevices()
                                        ->ItemByName(QStringLiteral("Hood8"));
    const int setVmax = NvCpTable::indexOfCp(30);
    const QString hood7Vmax = window().txtCp(30)->text();
    const QString hood8Vmax = QString::number(hood7Vmax.toInt() - 50);
    hood8->Interface()->ConfigProperties()->ItemByKey(theNvCpTable()[setVmax].lnsKey)->setValue(hood8Vmax);
    // An edit for Hood7, not yet applied.
    pages->txtMyNVCP(FieldTable::fieldOfDataPoint(NvCpTable::indexOfCp(31)))->setText(QStringLiteral("123"));
    ASSERT_TRUE(window().binding().applyCancel().ChangesPending());
    window().addErrorListLine(QStringLiteral("Nv update error: nvoV_act"));

    startSession(QStringLiteral("Lab2/Floor3/Hood8"));
    server().simulation().tick();
    QCoreApplication::processEvents();

    // Hood7's error line stays and names its device.
    ASSERT_GE(window().lst_Errors()->count(), 1);
    EXPECT_EQ(window().lst_Errors()->item(0)->text(),
              QStringLiteral("Lab2/Floor3/Hood7: Nv update error: nvoV_act"));

    EXPECT_EQ(window().StatusBar1Panel(2)->text(), QStringLiteral("Cnfg Offline"));
    EXPECT_FALSE(window().binding().applyCancel().ChangesPending());
    EXPECT_FALSE(window().cmdApply()->isEnabled());
    QStringList cpFields;
    for (int index = NvCpTable::FirstCp; index < NvCpTable::Count; ++index) {
        const int field = FieldTable::fieldOfDataPoint(index);
        if (field < 0)
            continue;
        cpFields.append(QString::number(field));
        const NvCpRecord &record = theNvCpTable()[index];
        EXPECT_FALSE(ApplyCancel::showsMark(record.rawField)) << qPrintable(record.name);
        EXPECT_EQ(pages->txtMyNVCP(field)->text(),
                  FieldTable::fieldTextFromRaw(field, record.rawField->text(), window().FlowUnit)
                      .value_or(QString()))
            << qPrintable(record.name);
    }
    EXPECT_EQ(window().txtCp(30)->text(), hood8Vmax);
    for (int field = 0; field < DevicePages::FieldCount; ++field) {
        if (!cpFields.contains(QString::number(field))) {
            EXPECT_EQ(pages->txtMyNVCP(field)->text(), QStringLiteral("---")) << "field " << field;
        }
    }
    for (int index = 0; index < NvCpTable::NvCount; ++index)
        EXPECT_EQ(nvField(index)->text(), theNvCpTable()[index].name + QLatin1Char(':'));
    for (int i = 0; i < DevicePages::StateCount; ++i) {
        EXPECT_EQ(pages->lblState(i)->text(), QStringLiteral("---")) << i;
        EXPECT_EQ(pages->shapeState(i)->color(), yellow) << i;
    }
    EXPECT_EQ(pages->shapeAlarm()->color(), yellow);
    for (int r = 0; r < DevicePages::ModeChangeCount; ++r)
        EXPECT_EQ(pages->modeLabel(r)->palette().color(QPalette::Window),
                  pages->modeLabel(r)->palette().color(QPalette::Button))
            << r;
}

TEST_F(DeviceSessionTest, ADeviceWhoseReadFailsShowsNothingOfThePreviousDevice)
{
    DevicePages *pages = window().SSTab1();
    // The bit controls that show a value: an option chosen, a mode row picked, a box checked or clear.
    const auto controlsWithAValue = [pages] {
        QStringList shown;
        for (QButtonGroup *group : {pages->groupDi1(), pages->groupDi2()}) {
            if (group->checkedButton())
                shown.append(group->checkedButton()->objectName());
        }
        for (int r = 0; r < DevicePages::ModeChangeCount; ++r) {
            if (pages->comModeChange(r)->currentIndex() >= 0)
                shown.append(pages->comModeChange(r)->objectName());
        }
        QList<QCheckBox *> boxes = {pages->chkAutomatic(), pages->check_LockAO()};
        for (int j = 0; j < DevicePages::AlarmTransCount; ++j)
            boxes.append(pages->chkAlarmTrans(j));
        for (int j = 0; j < DevicePages::ObserveCount; ++j)
            boxes.append(pages->chkObserve(j));
        for (QCheckBox *box : std::as_const(boxes)) {
            if (box->checkState() != Qt::PartiallyChecked)
                shown.append(box->objectName());
        }
        return shown;
    };
    startSession();
    const QString hood7Vmax = window().txtCp(30)->text();
    ASSERT_FALSE(controlsWithAValue().isEmpty()) << "Hood7's bit fields set the controls";

    // Hood8's first property read fails and the user aborts: nothing of Hood8 is read.
    prompts.addAnswer(PromptAnswer::Abort);
    server().faults().arm(QStringLiteral("ConfigProperty.Value"), 4713, QStringLiteral("No value"));
    EXPECT_FALSE(send(QStringLiteral("Lab2/Floor3/Hood8")));
    server().faults().clear();
    const QStringList kept = controlsWithAValue();
    EXPECT_TRUE(kept.isEmpty()) << "still showing a value: " << qPrintable(kept.join(QStringLiteral(", ")));

    // An edit cancelled goes back to what Hood8 gave, which is nothing: never Hood7's value.
    QTest::keyClick(window().txtCp(30), Qt::Key_5);
    ASSERT_TRUE(window().cmdCancel()->isEnabled());
    window().cmdCancel()->click();
    EXPECT_NE(window().txtCp(30)->text(), hood7Vmax) << qPrintable(hood7Vmax);
    EXPECT_NE(pages->txtMyNVCP(FieldTable::fieldOfDataPoint(NvCpTable::indexOfCp(30)))->text(), hood7Vmax)
        << qPrintable(hood7Vmax);
}

TEST_F(DeviceSessionTest, AStoredFlowUnitWithoutANameShowsLitresPerSecondAndSaysSo)
{
    // The test executable's own INI file stands in for the plug-in's.
    const QString ini = IniFileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ini).path()));
    {
        QFile out(ini);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[main]\nunit=7\n");
    }
    loadStartupSettings();
    QFile::remove(ini);
    const auto restore = qScopeGuard([] { loadStartupSettings(); });

    startSession();
    const DevicePages *pages = window().SSTab1();
    for (const QLabel *label : pages->flowUnitLabels())
        EXPECT_EQ(label->text(), QStringLiteral("l/s"));
    const int vmaxField = FieldTable::fieldOfDataPoint(NvCpTable::indexOfCp(30));
    EXPECT_EQ(pages->txtMyNVCP(vmaxField)->text(), window().txtCp(30)->text());
    QStringList lines;
    for (const EventLog::Entry &entry : window().EchLog()->entries())
        lines.append(entry.text);
    EXPECT_TRUE(lines.contains(flowUnitNote())) << qPrintable(lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(flowUnitNote().startsWith(QStringLiteral("The flow unit 7 in ")))
        << qPrintable(flowUnitNote());
}

TEST_F(DeviceSessionTest, UpdatesGoToTheRawFieldOfTheirTag)
{
    startSession(QStringLiteral("Lab2/Floor3/Hood8")); // offline: no simulated updates interfere
    lns::EmbeddedObjectServer &os = server();
    emit os.OnNvUpdate(4, QStringLiteral("0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0"), QStringLiteral("Monitor"));
    EXPECT_EQ(window().txtNvo(0)->text(), QStringLiteral("0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
    emit os.OnNvUpdate(12, QStringLiteral("350"), QString());
    EXPECT_EQ(window().txtNvo(8)->text(), QStringLiteral("350"));

    QStringList before;
    for (const NvCpRecord &record : theNvCpTable())
        before.append(record.rawField->text());
    for (int tag : {0, -1, 54, 1000}) {
        emit os.OnNvUpdate(tag, QStringLiteral("stray"), QString());
    }
    QStringList after;
    for (const NvCpRecord &record : theNvCpTable())
        after.append(record.rawField->text());
    EXPECT_EQ(after, before);
}

class UpdateErrorTest : public DeviceSessionTest
{
protected:
    QStringList listLines()
    {
        QStringList lines;
        for (int row = 0; row < window().lst_Errors()->count(); ++row)
            lines.append(window().lst_Errors()->item(row)->text());
        return lines;
    }

    QStringList logErrors()
    {
        QStringList lines;
        for (const EventLog::Entry &entry : window().EchLog()->entries()) {
            if (entry.error)
                lines.append(entry.text);
        }
        return lines;
    }
};

TEST_F(UpdateErrorTest, ErrorsGoToTheListInFullModeOnly)
{
    struct Case
    {
        const char *marker;
        bool toList;
    };
    for (const Case &c : {Case{"qk", true}, Case{"tamaril", false}, Case{"", false}}) {
        useMarker(c.marker);
        startSession(QStringLiteral("Lab2/Floor3/Hood8"));
        emit server().OnNvUpdateError(15, 4241);
        emit server().OnNvUpdateError(99, 4241); // no record has this tag
        // The line also names the caption the user knows the variable by.
        const QString line = QStringLiteral("Nv update error: nvoVeloc_act (\"actual face velocity :\")");
        EXPECT_EQ(logErrors(), QStringList{line}) << c.marker;
        EXPECT_EQ(listLines(), c.toList ? QStringList{line} : QStringList()) << c.marker;
        TearDown();
        SetUp();
    }
}

TEST_F(UpdateErrorTest, ListKeepsTheLatest151Lines)
{
    useMarker("qk");
    startSession(QStringLiteral("Lab2/Floor3/Hood8"));
    for (int error = 0; error < 152; ++error)
        emit server().OnNvUpdateError(1 + error % NvCpTable::NvCount, 4241);
    const QStringList lines = listLines();
    ASSERT_EQ(lines.size(), 151);
    EXPECT_EQ(lines.first(),
              QStringLiteral("Nv update error: nviMode_prio (\"Priority (digital input / LON)\")"))
        << "the first error went";
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Nv update error: ") + theNvCpTable()[151 % 16].name +
                                        QStringLiteral(" (")));
    EXPECT_EQ(window().lst_Errors()->currentRow(), 150);
    EXPECT_EQ(logErrors().size(), 152);
}

TEST_F(UpdateErrorTest, FailingSensorOfALiveDeviceIsLogged)
{
    useMarker("qk");
    startSession();
    server().simulation().setInterval(10);
    admin().setInput(admin().findDevice(kHood7), QStringLiteral("velocity-sensor"), true);
    const QString line = QStringLiteral("Nv update error: nvoVeloc_act (\"actual face velocity :\")");
    ZX_TRY_VERIFY(logErrors().contains(line), 10000);
    EXPECT_TRUE(listLines().contains(line));
}

// --- Opening the network ---

TEST_F(DeviceSessionTest, InterfaceNamesDecideTheAccessBits)
{
    struct Case
    {
        const char *interfaceName;
        bool remoteBefore;
        int flagsBefore;
        int flagsAfter;
        const char *active; // "" when none was made active
    };
    for (const Case &c : {Case{"Internet", true, 0x21, 0x11, ""}, Case{"LON1", true, 0x11, 0x21, "LON1"},
                          Case{"LON1", false, 0x11, 0x11, "LON1"}}) {
        SCOPED_TRACE(c.interfaceName);
        SCOPED_TRACE(c.remoteBefore);
        lns::EmbeddedObjectServer &os = server();
        os.setAccessFlags(c.flagsBefore);
        api().setRemote(c.remoteBefore);
        api().setNetworkInterfaceName(QLatin1String(c.interfaceName));
        ASSERT_FALSE(open());
        EXPECT_TRUE(os.RemoteFlag());
        EXPECT_TRUE(os.IsOpen());
        EXPECT_EQ(os.AccessFlags(), c.flagsAfter);
        const lns::NetworkInterfacePtr active = os.ActiveNetworkInterface();
        EXPECT_EQ(active ? active->Name() : QString(), QLatin1String(c.active));
        EXPECT_EQ(Session::instance().CurrentNetworkName, QStringLiteral("Lab2"));
        TearDown();
        SetUp();
    }
}

TEST_F(DeviceSessionTest, InterfaceGivenWhileLocalReopensTheServer)
{
    ASSERT_FALSE(open(QStringLiteral("Lab3")));
    const lns::NetworkPtr lab3 = Session::instance().TheNetwork;
    server().setAccessFlags(0x01);
    api().setNetworkInterfaceName(QStringLiteral("LON1"));
    ASSERT_FALSE(open());
    EXPECT_TRUE(server().RemoteFlag());
    EXPECT_TRUE(server().IsOpen());
    EXPECT_FALSE(lab3->IsOpen()) << "closing the server closed what was open";
    EXPECT_EQ(server().AccessFlags(), 0x01);
}

TEST_F(DeviceSessionTest, SameNetworkTwiceOpensOnceAndAFailedOpenIsTriedAgain)
{
    ASSERT_FALSE(open());
    server().faults().arm(QStringLiteral("Network.Open"), 4716, QStringLiteral("Locked"));
    EXPECT_FALSE(open()) << "the open network is not opened again";
    const std::optional<LnsError> failed = open(QStringLiteral("Lab3"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->number(), 20006);
    EXPECT_EQ(failed->description(), QStringLiteral("Cannot open the network Lab3"));
    EXPECT_EQ(api().networkName(), QString());
    server().faults().clear();
    EXPECT_FALSE(open(QStringLiteral("Lab3")));
    EXPECT_EQ(api().networkName(), QStringLiteral("Lab3"));
}

// --- Shutdown with a live session ---

TEST_F(DeviceSessionTest, EndPlugInReleasesTheLiveSession)
{
    startSession();
    Session &s = Session::instance();
    const std::weak_ptr<lns::AppDevice> device = window().TheDevice;
    const std::weak_ptr<lns::NetworkVariables> nvs = window().DeviceNvs;
    const std::weak_ptr<lns::System> system = s.TheSystem;
    const std::weak_ptr<lns::Network> network = s.TheNetwork;
    QPointer<lns::EmbeddedObjectServer> os = &server();
    const lns::SystemPtr systemHandle = s.TheSystem; // to ask IsOpen after the session let it go
    const lns::NetworkPtr networkHandle = s.TheNetwork;

    ShutDown::EndPlugIn();
    EXPECT_FALSE(systemHandle->IsOpen());
    EXPECT_FALSE(networkHandle->IsOpen());
    ASSERT_FALSE(os.isNull());
    EXPECT_FALSE(os->IsOpen());
    EXPECT_TRUE(device.expired());
    EXPECT_TRUE(nvs.expired());
    EXPECT_EQ(s.TheSystem, nullptr);
    EXPECT_EQ(s.TheNetwork, nullptr);
    EXPECT_FALSE(s.ObjectServerOpen);
    EXPECT_FALSE(s.NetworkOpen);
    EXPECT_EQ(processEnds, 1);
    // Before the window is deleted: a session that still held it would be left with a dangling object
    // server, and the fixture's clean-up would crash on it instead of this test failing.
    ASSERT_EQ(s.existingMainWindow(), nullptr);
    (void)system;
    (void)network;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(os.isNull()) << "the object server went with the window";
}

} // namespace

// Another user applies a configuration property while the window shows the device: the window shows the
// new value as the device's (no pending mark), and a value this user is editing stays as typed.
TEST_F(DeviceSessionTest, AValueAnotherUserAppliedIsShownAndAnEditInProgressIsKept)
{
    startSession();
    api().setVisible(true);
    ZX_TRY_VERIFY(window().WindowLive, 10000);
    server().simulation().setInterval(10);
    // The monitoring runs: its ticks find other processes' changes from the version the last one saw.
    ASSERT_TRUE(window().MonitoringOn);
    server().simulation().tick();
    constexpr int VminField = 41; // "volume flow min :"
    constexpr int VmaxField = 42; // "volume flow max :"
    QLineEdit *vmin = window().SSTab1()->txtMyNVCP(VminField);
    QLineEdit *vmax = window().SSTab1()->txtMyNVCP(VmaxField);
    ASSERT_EQ(vmax->text(), QStringLiteral("300"));
    const ApplyCancel &pending = window().binding().applyCancel();
    const int setVmax = NvCpTable::indexOfCp(30);
    const int setVmin = NvCpTable::indexOfCp(31);
    vmin->setText(QStringLiteral("120"));
    ASSERT_TRUE(pending.isMarked(setVmin));

    ASSERT_TRUE(
        runTool(QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("value"), QStringLiteral("set"),
                                        kHood7, QStringLiteral("UCPTsetVmax"), QStringLiteral("450")}));
    ASSERT_TRUE(
        runTool(QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("value"), QStringLiteral("set"),
                                        kHood7, QStringLiteral("UCPTsetVmin"), QStringLiteral("90")}));
    ZX_TRY_COMPARE(vmax->text(), QStringLiteral("450"), 10000);
    EXPECT_EQ(window().txtCp(30)->text(), QStringLiteral("450"));
    EXPECT_FALSE(pending.isMarked(setVmax)) << "the device's value, not an edit";
    EXPECT_EQ(vmin->text(), QStringLiteral("120")) << "the edit in progress stays";
    EXPECT_TRUE(pending.isMarked(setVmin));
}

// What the window shows after a write that did not go through is what the device holds: a value another
// user changed meanwhile, whether the user answers the refusal with Ignore or Abort, and after a write
// whose answer never came (the server may have saved it or not), the value read again once the server
// answers. None of them stays pending, so each follows later changes.
TEST_F(DeviceSessionTest, AfterARefusedOrUnansweredWriteTheFieldShowsWhatTheDeviceHoldsAndFollowsIt)
{
    startSession();
    api().setVisible(true);
    ZX_TRY_VERIFY(window().WindowLive, 10000);
    server().simulation().setInterval(10);
    ASSERT_TRUE(window().MonitoringOn);
    server().simulation().tick();
    constexpr int VmaxField = 42; // "volume flow max :"
    QLineEdit *vmax = window().SSTab1()->txtMyNVCP(VmaxField);
    const ApplyCancel &pending = window().binding().applyCancel();
    const int setVmax = NvCpTable::indexOfCp(30);
    const auto otherUserSets = [](const QString &value) {
        return runTool(QStringLiteral("lns"),
                       {QStringLiteral("db"), QStringLiteral("value"), QStringLiteral("set"), kHood7,
                        QStringLiteral("UCPTsetVmax"), value});
    };

    struct Case
    {
        const char *name;
        PromptAnswer answer;
        bool unanswered; // the write's answer is lost, else another user changed the value first
        QString shown;   // what the field shows afterwards
    };
    const Case cases[] = {
        {"refused, ignored", PromptAnswer::Ignore, false, QStringLiteral("410")},
        {"refused, aborted", PromptAnswer::Abort, false, QStringLiteral("420")},
        {"unanswered, aborted", PromptAnswer::Abort, true, QStringLiteral("420")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.unanswered)
            server().faults().arm(
                QStringLiteral("ConfigProperty.setValue"), 4290,
                QStringLiteral("Network database error: the connection to the site server was "
                               "lost before it answered; the change may or may not have "
                               "been saved (no answer within 20 s)"),
                1);
        else
            ASSERT_TRUE(otherUserSets(c.shown));
        vmax->setText(QStringLiteral("455"));
        ASSERT_TRUE(pending.isMarked(setVmax));
        prompts.addAnswer(c.answer);
        window().cmdApply()->click();
        if (c.unanswered)
            emit server().OnRefresh(); // as when the connection is back
        ZX_TRY_COMPARE(vmax->text(), c.shown, 10000);
        EXPECT_FALSE(pending.isMarked(setVmax));
        EXPECT_FALSE(pending.ChangesPending());
        EXPECT_FALSE(window().cmdApply()->isEnabled());
    }
    // Nothing of it pending, the field follows the next change.
    ASSERT_TRUE(otherUserSets(QStringLiteral("430")));
    ZX_TRY_COMPARE(vmax->text(), QStringLiteral("430"), 10000);
}
