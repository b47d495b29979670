// Calls that arrive while a command, an apply or a monitoring switch lets events run: they are refused
// instead of running inside it, and a session that fails half-way leaves a truthful window.
#include "SessionFixture.h"
#include "host/DeviceSession.h"
#include "host/Session.h"
#include "host/ShutDown.h"
#include "platform/ui/ExclusiveWork.h"
#include "window/ApplyCancel.h"
#include "window/DeviceWindowBinding.h"
#include "window/fMain.h"
#include "window/fProgress.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace {

const QString kHood7 = QStringLiteral("Lab2/Floor3/Hood7");
const QString kHood8 = QStringLiteral("Lab2/Floor3/Hood8");
const QString kBusy = QStringLiteral("Plug-in is busy; try again when the current work has finished");
constexpr int SetVmax = 30; // txtCp position of "UCPTsetVmax"

// The error a call raised, if any.
std::optional<LnsError> errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const LnsError &error) {
        return error;
    }
    return std::nullopt;
}

// Answers from the script, but first runs a hook inside the box, as a nested event loop would let a
// director's call or a click run there.
class PromptsWithHook : public ScriptedPrompts
{
public:
    PromptAnswer ask(const PromptRequest &request) override
    {
        if (hook)
            hook();
        return ScriptedPrompts::ask(request);
    }
    std::function<void()> hook;
};

class ReentryTest : public SessionFixture
{
protected:
    // Runs `action` once, when the session shows the given status line (each status step lets events
    // run, so a call from outside can arrive exactly there).
    void atStatus(const QString &status, std::function<void()> action)
    {
        auto done = std::make_shared<bool>(false);
        QObject::connect(&session(), &DeviceSession::statusDisplayed, &session(),
                         [status, action, done](const QString &text) {
                             if (*done || text != status)
                                 return;
                             *done = true;
                             action();
                         });
    }

    lns::AppDevicePtr device(const QString &name)
    {
        return Session::instance()
            .TheSystem->Subsystems()
            ->ItemByName(QStringLiteral("Floor3"))
            ->AppDevices()
            ->ItemByName(name);
    }

    QString cpValue(const QString &deviceName, int position)
    {
        return device(deviceName)
            ->Interface()
            ->ConfigProperties()
            ->ItemByKey(theNvCpTable()[NvCpTable::indexOfCp(position)].lnsKey)
            ->Value();
    }

    void setCpValue(const QString &deviceName, int position, const QString &value)
    {
        device(deviceName)
            ->Interface()
            ->ConfigProperties()
            ->ItemByKey(theNvCpTable()[NvCpTable::indexOfCp(position)].lnsKey)
            ->setValue(value);
    }

    PromptsWithHook hooked;
};

// --- One piece of work at a time ---

TEST_F(ReentryTest, CallsOfAnotherDirectorDuringACommandAreAnsweredBusy)
{
    ASSERT_FALSE(open());
    LNSPlugInAPI other;
    struct Case
    {
        const char *call;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"SendCommand", [&] { other.SendCommand(13, 7, kHood8); }},
        {"networkName", [&] { other.setNetworkName(QStringLiteral("Lab3")); }},
        {"Remote", [&] { other.setRemote(true); }},
        {"Visible", [&] { other.setVisible(true); }},
        {"NetworkInterfaceName", [&] { other.setNetworkInterfaceName(QStringLiteral("LON1")); }},
        {"DevelopmentProgramId", [&] { other.setDevelopmentProgramId(QStringLiteral("9000B3500A040440")); }},
        {"Left", [&] { other.setLeft(10); }},
    };
    QStringList answers;
    QString readDuringCommand;
    atStatus(QStringLiteral("Reading Configuration Property: UCPTsetVmax..."), [&] {
        for (const Case &c : cases) {
            const std::optional<LnsError> error = errorOf(c.run);
            answers.append(QLatin1String(c.call) + QStringLiteral(": ") +
                           (error ? QString::number(error->number()) + QLatin1Char(' ') + error->description()
                                  : QStringLiteral("done")));
        }
        readDuringCommand = other.networkName(); // reads are answered
    });
    ASSERT_FALSE(send(kHood7));

    QStringList expected;
    for (const Case &c : cases)
        expected.append(QLatin1String(c.call) + QStringLiteral(": 20007 ") + kBusy);
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(readDuringCommand, QStringLiteral("Lab2"));

    // The command ran on as if alone: Hood7 in the window, every value Hood7's, the network unchanged.
    EXPECT_EQ(window().StatusBar1Panel(1)->text(), kHood7);
    EXPECT_EQ(window().StatusBar1Panel(2)->text(), QStringLiteral("Cnfg Online"));
    EXPECT_EQ(window().TheDevice->Name(), QStringLiteral("Hood7"));
    EXPECT_EQ(cpTexts().at(SetVmax), cpValue(QStringLiteral("Hood7"), SetVmax));
    EXPECT_EQ(api().networkName(), QStringLiteral("Lab2"));
    EXPECT_TRUE(server().IsOpen());
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(prompts.requests().isEmpty());
    EXPECT_FALSE(ExclusiveWork::busy());

    // Once the command has ended, the same calls are served.
    EXPECT_FALSE(errorOf([&] { other.SendCommand(13, 7, kHood8); }));
    EXPECT_EQ(window().StatusBar1Panel(1)->text(), kHood8);
}

TEST_F(ReentryTest, CommandArrivingWhileTheProgressWindowFirstLetsEventsRunIsBusy)
{
    ASSERT_FALSE(open());
    LNSPlugInAPI other;
    std::optional<LnsError> nested;
    bool ran = false;
    // Queued before the command: it runs at the command's first step, while the progress window is new.
    QTimer::singleShot(0, [&] {
        ran = true;
        nested = errorOf([&] { other.SendCommand(13, 7, kHood8); });
    });
    ASSERT_FALSE(send(kHood7));
    ASSERT_TRUE(ran);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->number(), 20007);
    EXPECT_EQ(nested->description(), kBusy);
    EXPECT_EQ(window().StatusBar1Panel(1)->text(), kHood7);
    EXPECT_EQ(fProgress::current(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ReentryTest, ProgressWindowClosedByANestedRoutineOutlivesItsCaller)
{
    // A routine nested in a status step closes the progress window; the step that let it run is still
    // inside that window.
    QPointer<fProgress> progress = &fProgress::window();
    QTimer::singleShot(0, [] { fProgress::closeWindow(); });
    progress->DisplayStatus(QStringLiteral("Reading the device state..."));
    ASSERT_FALSE(progress.isNull()) << "destroyed under its caller";
    EXPECT_EQ(fProgress::current(), nullptr);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(progress.isNull()) << "kept for the next routine";
    EXPECT_EQ(&fProgress::window(), progress.data());
    EXPECT_EQ(progress->statusLine(), QString::fromLatin1(fProgress::InitialStatus)) << "opened afresh";
    fProgress::closeWindow();
}

TEST_F(ReentryTest, CommandDuringAnApplyErrorBoxIsBusyAndTheApplyWritesTheDeviceItWasFor)
{
    PromptService::install(&hooked);
    startSession();
    fMain &w = window();
    w.show(); // the first activation: edits now go to the raw fields
    const QString hood8Vmax = cpValue(QStringLiteral("Hood8"), SetVmax);

    LNSPlugInAPI other;
    std::optional<LnsError> nested;
    bool monitoringSwitched = false;
    hooked.hook = [&] {
        nested = errorOf([&] { other.SendCommand(13, 7, kHood8); });
        // The user's monitoring switch does not start inside the apply either.
        const bool before = w.MonitoringOn;
        w.smnuMonitor(1)->trigger();
        monitoringSwitched = w.MonitoringOn != before;
    };
    hooked.addAnswer(PromptAnswer::Ignore);
    w.txtCp(SetVmax)->setText(QStringLiteral("abc")); // the object server rejects it
    w.binding().applyCancel().MarkPending(SetVmax);
    w.cmdApply()->click();

    ASSERT_EQ(hooked.requests().size(), 1);
    EXPECT_EQ(hooked.requests()[0].title, QStringLiteral("fMain cmdApply_Click"));
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->number(), 20007);
    EXPECT_EQ(nested->description(), kBusy);
    EXPECT_FALSE(monitoringSwitched);
    EXPECT_TRUE(w.MonitoringOn);
    EXPECT_EQ(w.TheDevice->Name(), QStringLiteral("Hood7"));
    EXPECT_EQ(cpValue(QStringLiteral("Hood8"), SetVmax), hood8Vmax) << "nothing reached the other device";
    EXPECT_TRUE(w.binding().applyCancel().ChangesPending()) << "the refused value stays pending";
}

TEST_F(ReentryTest, ApplyAndMonitoringClicksDuringACommandWaitForIt)
{
    startSession();
    fMain &w = window();
    w.show();
    const QString before = cpValue(QStringLiteral("Hood7"), SetVmax);
    w.txtCp(SetVmax)->setText(QStringLiteral("301"));
    w.binding().applyCancel().MarkPending(SetVmax);

    atStatus(QStringLiteral("Reading Configuration Property: UCPTconfigDI1..."), [&] {
        w.cmdApply()->click();
        w.cmdCancel()->click();
        w.smnuMonitor(1)->trigger();
    });
    statuses.clear();
    ASSERT_FALSE(send(kHood7));
    EXPECT_EQ(cpValue(QStringLiteral("Hood7"), SetVmax), before)
        << "the apply did not run inside the command";
    // The command read the device afresh: an edit made before it is not left pending over the values
    // it read.
    EXPECT_FALSE(w.binding().applyCancel().ChangesPending());
    EXPECT_EQ(w.txtCp(SetVmax)->text(), before);
    EXPECT_TRUE(w.MonitoringOn) << "the monitoring switch did not run inside the command";
    EXPECT_FALSE(statuses.contains(QStringLiteral("Disable network variable: nviMode")));

    // Afterwards the buttons work as ever.
    w.txtCp(SetVmax)->setText(QStringLiteral("301"));
    w.binding().applyCancel().MarkPending(SetVmax);
    w.cmdApply()->click();
    EXPECT_EQ(cpValue(QStringLiteral("Hood7"), SetVmax), QStringLiteral("301"));
    EXPECT_FALSE(w.binding().applyCancel().ChangesPending());
}

TEST_F(ReentryTest, EndChosenDuringACommandFollowsWhenTheCommandHasEnded)
{
    ASSERT_FALSE(open());
    atStatus(QStringLiteral("Reading Configuration Property: UCPTsetVmax..."), [] { ShutDown::EndPlugIn(); });
    ASSERT_FALSE(send(kHood7));
    EXPECT_TRUE(prompts.requests().isEmpty()) << "the command ran to its end on an open session";
    EXPECT_EQ(cpTexts().at(SetVmax), cpValue(QStringLiteral("Hood7"), SetVmax));
    EXPECT_EQ(processEnds, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(processEnds, 1);
    EXPECT_EQ(Session::instance().existingMainWindow(), nullptr);
}

// --- The values read belong to the device in the window ---

TEST_F(ReentryTest, ConfigurationPropertiesAreReadFromTheWindowsDevice)
{
    ASSERT_FALSE(open());
    setCpValue(QStringLiteral("Hood8"), SetVmax, QStringLiteral("250"));
    ASSERT_EQ(cpValue(QStringLiteral("Hood7"), SetVmax), QStringLiteral("300"));
    // The window's device changes while the properties are read (index 45 comes before 46).
    atStatus(QStringLiteral("Reading Configuration Property: UCPTsetVeloc..."),
             [&] { window().TheDevice = device(QStringLiteral("Hood8")); });
    ASSERT_FALSE(send(kHood7));
    EXPECT_EQ(window().txtCp(SetVmax)->text(), QStringLiteral("250"));
    EXPECT_EQ(theNvCpTable()[NvCpTable::indexOfCp(SetVmax)].lastValue, QStringLiteral("250"));
}

// --- Sessions that fail half-way ---

TEST_F(ReentryTest, AbortedSecondSessionShowsNoMonitoringOfThePreviousDevice)
{
    startSession();
    fMain &w = window();
    ASSERT_TRUE(w.MonitoringOn);
    const lns::NetworkVariablesPtr hood7Nvs = w.DeviceNvs;

    prompts.addAnswer(PromptAnswer::Abort);
    server().faults().arm(QStringLiteral("AppDevice.State"), 4711, QStringLiteral("State unreadable"));
    EXPECT_FALSE(send(kHood8));
    server().faults().clear();
    ASSERT_EQ(promptTitles(), QStringList{QStringLiteral("fMain InitDevice")});

    // Hood7 is no longer monitored, and the window says so.
    for (int index = 0; index < NvCpTable::NvCount; ++index)
        EXPECT_EQ(hood7Nvs->ItemByName(theNvCpTable()[index].name)->MonitorTag(), 0) << index;
    EXPECT_FALSE(w.MonitoringOn);
    EXPECT_FALSE(w.smnuMonitor(0)->isChecked());
    EXPECT_TRUE(w.smnuMonitor(1)->isChecked());
    EXPECT_EQ(w.StatusBar1Panel(2)->text(), QString()) << "no state of the previous device";
    EXPECT_EQ(w.StatusBar1Panel(1)->text(), kHood8);
}

TEST_F(ReentryTest, IgnoredCollectionReadLeavesItsTextAsStateAndMonitorsNothing)
{
    ASSERT_FALSE(open());
    prompts.addAnswer(PromptAnswer::Ignore);
    server().faults().arm(QStringLiteral("Interface.NetworkVariables"), 4717,
                          QStringLiteral("Network variables unreadable"));
    EXPECT_FALSE(send(kHood7));
    server().faults().clear();
    EXPECT_EQ(promptTitles(), QStringList{QStringLiteral("fMain InitDevice")})
        << "one box, no box per variable";
    EXPECT_EQ(window().StatusBar1Panel(2)->text(), QStringLiteral("Network variables unreadable"));
    EXPECT_FALSE(window().ConfiguredOnline);
    EXPECT_FALSE(window().MonitoringOn);
    EXPECT_TRUE(window().smnuMonitor(1)->isChecked());
    EXPECT_EQ(cpTexts().at(SetVmax), cpValue(QStringLiteral("Hood7"), SetVmax))
        << "the values are still read";
}

TEST_F(ReentryTest, RemoteAfterOpenReopensTheNetworkWhenItIsNamedAgain)
{
    ASSERT_FALSE(open());
    api().setRemote(true);
    EXPECT_TRUE(server().IsOpen());
    EXPECT_EQ(api().networkName(), QString()) << "closing the object server closed the network";
    ASSERT_FALSE(open());
    EXPECT_EQ(api().networkName(), QStringLiteral("Lab2"));
    EXPECT_TRUE(Session::instance().TheSystem->IsOpen());
    const std::optional<LnsError> sent = send(kHood7);
    EXPECT_FALSE(sent) << sent->number() << " " << sent->description().toStdString();
    EXPECT_EQ(window().StatusBar1Panel(1)->text(), kHood7);
}

TEST_F(ReentryTest, ARemoteSetThatChangesNothingLeavesAnotherDirectorsNetworkOpen)
{
    // Director A works on Lab2; director B, with an instance of its own, sets Remote to what it is.
    ASSERT_FALSE(open());
    ASSERT_FALSE(send(kHood7));
    LNSPlugInAPI other;
    other.setRemote(false);
    EXPECT_EQ(api().networkName(), QStringLiteral("Lab2"));
    const std::optional<LnsError> again = send(kHood7);
    EXPECT_FALSE(again) << again->number() << " " << again->description().toStdString();

    // A set that changes the access closes the network: A's next command says so, not that the device
    // is missing.
    other.setRemote(true);
    const std::optional<LnsError> closed = send(kHood7);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->number(), 91);
    EXPECT_EQ(closed->description(), QStringLiteral("No network is open; set networkName first"));
}

TEST_F(ReentryTest, FailedReopenInRemoteLeavesTheServerToBeOpenedByTheNextNetworkName)
{
    ASSERT_FALSE(open());
    server().faults().arm(QStringLiteral("ObjectServer.Open"), 4718, QStringLiteral("Server busy"), 1);
    const std::optional<LnsError> failed = errorOf([&] { api().setRemote(true); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->description(), QStringLiteral("Server busy"));
    EXPECT_FALSE(server().IsOpen());
    EXPECT_FALSE(Session::instance().ObjectServerOpen);
    EXPECT_EQ(api().networkName(), QString());

    ASSERT_FALSE(open());
    EXPECT_TRUE(server().IsOpen());
    EXPECT_EQ(api().networkName(), QStringLiteral("Lab2"));
    EXPECT_FALSE(send(kHood7));
}

} // namespace
