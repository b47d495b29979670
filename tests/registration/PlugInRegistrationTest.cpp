// Registering and deregistering the plug-in: the registry record, the self-registration run, and the
// removal of its commands from every network.
#include "RegistrationFixture.h"

#include "platform/core/LnsPaths.h"
#include "platform/registry/CRegistry.h"
#include "platform/registry/RegistryStore.h"
#include "registration/ActivationFile.h"
#include "registration/CommandRegistration.h"
#include "registration/PlugInRegistration.h"
#include "tests/support/WaitFor.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <algorithm>
#include <cstdlib>

namespace {

// The record lives under this key of the local-machine hive, and every test below reads or checks
// it there.
const QString kKey = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\KELM Zephyrax01");

// Returns the names of the record's values in the order the store lists them; the unnamed default
// value appears as an empty name.
QStringList recordNames()
{
    QStringList names;
    for (const RegistryStore::Value &value : RegistryStore().values(RegistryStore::LocalMachine, kKey))
        names.append(value.name);
    return names;
}

} // namespace

// registration() builds a new PlugInRegistration over the current context on each call, so a test
// that reads failures() keeps one object for the run it checks.
class PlugInRegistrationTest : public RegistrationFixture
{
protected:
    PlugInRegistration registration() { return PlugInRegistration(*context); }
};

// Every case runs on both roads: showMessages true stands for the window and false for the command
// line. An existing record whose default value is empty counts as absent, whatever its version.
// Otherwise a stored version above 1.0 is left alone, and an equal or lower one is overwritten.
// ParseVersion clamps the stored 99999.0 and 32768.0 to 32767, so both count as newer.
TEST_F(PlugInRegistrationTest, RegistrationOverWhatIsThere)
{
    struct Case
    {
        const char *name;
        std::optional<QString> defaultValue; // nullopt: no record
        QString version;
        // Whether the case expects the full record to be rewritten; if not, the seeded Version
        // must survive untouched.
        bool written;
        const char *message; // window road
        PlugInRegistration::Outcome outcome;
    };
    using Outcome = PlugInRegistration::Outcome;
    for (const bool showMessages : {true, false}) {
        for (const Case &c : {
                 Case{"no record", std::nullopt, QString(), true, "Plug-in registered as ZX01.LNSPlugInAPI",
                      Outcome::Registered},
                 Case{"empty default value", QString(), QStringLiteral("9.9"), true,
                      "Plug-in registered as ZX01.LNSPlugInAPI", Outcome::Registered},
                 Case{"newer 1.5", QStringLiteral("ZX01.LNSPlugInAPI"), QStringLiteral("1.5"), false,
                      "A newer version of this plug-in is already registered",
                      Outcome::NewerVersionRegistered},
                 Case{"older 0.9", QStringLiteral("ZX01.LNSPlugInAPI"), QStringLiteral("0.9"), true,
                      "Updated version of plug-in registered as ZX01.LNSPlugInAPI", Outcome::Updated},
                 Case{"same 1.0", QStringLiteral("ZX01.LNSPlugInAPI"), QStringLiteral("1.0"), true,
                      "Updated version of plug-in registered as ZX01.LNSPlugInAPI", Outcome::Updated},
                 Case{"too large", QStringLiteral("ZX01.LNSPlugInAPI"), QStringLiteral("99999.0"), false,
                      "A newer version of this plug-in is already registered",
                      Outcome::NewerVersionRegistered},
                 Case{"just above 16 bits", QStringLiteral("ZX01.LNSPlugInAPI"), QStringLiteral("32768.0"),
                      false, "A newer version of this plug-in is already registered",
                      Outcome::NewerVersionRegistered},
             }) {
            SCOPED_TRACE(std::string(c.name) + (showMessages ? " (window)" : " (command line)"));
            CRegistry registry;
            // Each case starts from no key, then seeds the default value and Version only when the
            // case has a record.
            registry.DeleteMachineKey(kKey);
            if (c.defaultValue) {
                registry.MachineSetting(kKey, QString(), *c.defaultValue);
                registry.MachineSetting(kKey, QStringLiteral("Version"), c.version);
            }
            // Prompts are cleared so the count below holds only this case's message.
            prompts.clear();

            EXPECT_EQ(registration().RegisterPlugIn(showMessages), c.outcome);

            if (c.written) {
                QStringList names = recordNames();
                // A record that was there keeps the order its values were first written in.
                if (c.defaultValue)
                    std::sort(names.begin(), names.end());
                // The ten value names registration writes, in the order it writes them into a new
                // key.
                QStringList expected({QString(), QStringLiteral("Name"), QStringLiteral("Description"),
                                      QStringLiteral("Scope"), QStringLiteral("ManufacturerName"),
                                      QStringLiteral("Version"), QStringLiteral("LcaVersion"),
                                      QStringLiteral("Prelaunch"), QStringLiteral("MultiObject"),
                                      QStringLiteral("SingleInstance")});
                if (c.defaultValue)
                    std::sort(expected.begin(), expected.end());
                EXPECT_EQ(names, expected);
                EXPECT_EQ(machineValue(kKey, QString()), QStringLiteral("ZX01.LNSPlugInAPI"));
                EXPECT_EQ(machineValue(kKey, QStringLiteral("Description")),
                          QStringLiteral("PlugIn for Zephyrax01"));
                EXPECT_EQ(machineValue(kKey, QStringLiteral("Version")), QStringLiteral("1.0"));
                EXPECT_EQ(machineValue(kKey, QStringLiteral("Scope")), QStringLiteral("2"));
                EXPECT_EQ(machineValue(kKey, QStringLiteral("SingleInstance")), QStringLiteral("-1"));
            } else {
                // A refused registration leaves the seeded Version as it was and writes no Name.
                EXPECT_EQ(machineValue(kKey, QStringLiteral("Version")), c.version);
                EXPECT_EQ(machineValue(kKey, QStringLiteral("Name")), QString());
            }
            // The window road shows exactly one Information prompt titled with the plug-in's name;
            // the command line shows none.
            if (showMessages) {
                ASSERT_EQ(prompts.requests().size(), 1);
                EXPECT_EQ(prompts.requests()[0].text, QLatin1String(c.message));
                EXPECT_EQ(prompts.requests()[0].title, QStringLiteral("KELM Zephyrax01"));
                EXPECT_EQ(prompts.requests()[0].icon, PromptIcon::Information);
            } else {
                EXPECT_TRUE(prompts.requests().isEmpty());
            }
        }
    }
}

// Setting the command line makes RegisterPlugIn run the program for self-registration before it
// writes the record. When that run cannot start, registration returns SelfRegistrationFailed, puts
// the reason in failures() and writes no registry values. Only the window road turns the reason
// into an Error prompt titled "LNS Device Plug-in", after a header and "\r".
TEST_F(PlugInRegistrationTest, SelfRegistrationThatFailsWritesNothingOnEitherRoad)
{
    context->line = QStringLiteral("/regplugin");
    context->program = root.file(QStringLiteral("missing/zx01"));
    const QString reason = QStringLiteral("the automation server could not be registered: the file ") +
                           context->program + QStringLiteral(" was not found");

    PlugInRegistration window = registration();
    EXPECT_EQ(window.RegisterPlugIn(true), PlugInRegistration::Outcome::SelfRegistrationFailed);
    EXPECT_EQ(window.failures(), QStringList({reason}));
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_EQ(prompts.requests()[0].text,
              QStringLiteral("Plug-in ZX01.LNSPlugInAPI registration as COM server failed\r") + reason);
    EXPECT_EQ(prompts.requests()[0].title, QStringLiteral("LNS Device Plug-in"));
    EXPECT_EQ(prompts.requests()[0].icon, PromptIcon::Error);
    EXPECT_TRUE(recordNames().isEmpty());

    prompts.clear();
    PlugInRegistration commandLine = registration();
    EXPECT_EQ(commandLine.RegisterPlugIn(false), PlugInRegistration::Outcome::SelfRegistrationFailed);
    EXPECT_EQ(commandLine.failures(), QStringList({reason}));
    EXPECT_TRUE(prompts.requests().isEmpty());
    EXPECT_TRUE(recordNames().isEmpty());

    // A run that starts but fails gives its own reason.
    context->program = QStringLiteral("/bin/false");
    // The same object is reused, and failures() then holds only this run's reason: the program's
    // file name, its switch and exit code 1.
    EXPECT_EQ(commandLine.RegisterPlugIn(false), PlugInRegistration::Outcome::SelfRegistrationFailed);
    EXPECT_EQ(commandLine.failures(),
              QStringList({QStringLiteral("the automation server could not be registered: false /regserver "
                                          "ended with exit code 1")}));
    EXPECT_TRUE(recordNames().isEmpty());
}

// Beginning a transaction on a second store object holds its write lock, so the record cannot be
// written. The outcome is StoreFailed, and the window prompt puts a header and "\r" before the
// store's reason.
TEST_F(PlugInRegistrationTest, AStoreThatRefusesTheRecordIsReportedOnTheWindowRoad)
{
    RegistryStore holder;
    ASSERT_TRUE(holder.begin());
    PlugInRegistration window = registration();
    EXPECT_EQ(window.RegisterPlugIn(true), PlugInRegistration::Outcome::StoreFailed);
    ASSERT_EQ(window.failures().size(), 1);
    EXPECT_TRUE(window.failures()[0].contains(QStringLiteral("is in use by another program")));
    EXPECT_EQ(promptTexts(),
              QStringList({QStringLiteral("Plug-in ZX01.LNSPlugInAPI could not be registered\r") +
                           window.failures()[0]}));
    // Rolling back releases the lock, and the record is still empty afterwards.
    holder.rollback();
    EXPECT_TRUE(recordNames().isEmpty());
}

// The program points at zx01 in the temporary LNS root's bin folder, so the self-registration run
// can succeed. The first call leaves a record that the second call finds, which is why the second
// reports Updated rather than Registered.
TEST_F(PlugInRegistrationTest, SelfRegistrationWritesTheActivationFile)
{
    // Started only when the process has a command line; the plain start registers itself.
    context->program = QFileInfo(TempLnsRoot::binDir() + QStringLiteral("/zx01")).absoluteFilePath();
    EXPECT_EQ(registration().RegisterPlugIn(false), PlugInRegistration::Outcome::Registered);
    EXPECT_FALSE(QFile::exists(ActivationFile::filePath()));

    // The run is waited for: the file is there when the registration returns.
    context->line = QStringLiteral("/regplugin");
    EXPECT_EQ(registration().RegisterPlugIn(false), PlugInRegistration::Outcome::Updated);
    EXPECT_GT(QFileInfo(ActivationFile::filePath()).size(), 0);
    QFile file(ActivationFile::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll())
                    .contains(QStringLiteral("Exec=") + context->program + QStringLiteral(" -Embedding")));

    // Deregistration runs "/unregserver", which removes it again.
    registration().DeregisterPlugIn(PlugInRegistration::MinimalMode, false);
    EXPECT_FALSE(QFile::exists(ActivationFile::filePath()));
    // After the minimal deregistration the record's default value is gone as well.
    EXPECT_EQ(machineValue(kKey, QString()), QString());
}

// The first call fails because the program is missing: an Error prompt asks the user to check for
// running instances, and the record is kept. With /bin/true the run succeeds. The first call then
// deletes the key and reports it, and the second finds no key and says so in an Information prompt
// titled with the plug-in's name.
TEST_F(PlugInRegistrationTest, RemovingTheRegistrationReportsEachOutcome)
{
    registration().RegisterPlugIn(false);
    context->program = root.file(QStringLiteral("missing/zx01"));
    registration().RemoveWindowsRegistration(true);
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_TRUE(prompts.requests()[0].text.startsWith(QStringLiteral(
        "Plug-in ZX01.LNSPlugInAPI deregistration as COM server failed\rVerify that there are not "
        "instances running\r")))
        << qPrintable(prompts.requests()[0].text);
    EXPECT_EQ(prompts.requests()[0].icon, PromptIcon::Error);
    EXPECT_EQ(machineValue(kKey, QString()), QStringLiteral("ZX01.LNSPlugInAPI")); // left in place

    context->program = QStringLiteral("/bin/true");
    prompts.clear();
    registration().RemoveWindowsRegistration(true);
    registration().RemoveWindowsRegistration(true);
    EXPECT_EQ(promptTexts(), QStringList({QStringLiteral("Plug-in KELM Zephyrax01 deregistered"),
                                          QStringLiteral("Plug-in KELM Zephyrax01 does not exisit in the "
                                                         "Windows registery")}));
    // ASSERT_GE keeps the index below in range if fewer prompts were shown.
    ASSERT_GE(prompts.requests().size(), 2);
    EXPECT_EQ(prompts.requests()[1].title, QStringLiteral("KELM Zephyrax01"));
    EXPECT_EQ(prompts.requests()[1].icon, PromptIcon::Information);
    EXPECT_FALSE(RegistryStore().keyExists(RegistryStore::LocalMachine, kKey));
}

// Both networks of the demo site get the plug-in's command; Lab3 also an entry of ours for command 50 in
// its system and one of another plug-in.
class DeregistrationTest : public PlugInRegistrationTest
{
protected:
    // Registers the commands in Lab2 and then Lab3 with the interface file in the program folder.
    // It then adds two system-level entries for command 50 to the system still open, which is
    // Lab3's. The object server is closed and the recorded sessions and statuses are cleared, so
    // each test sees only what deregistration itself opens and reports. Registering the plug-in
    // and clearing prompts leaves a record to remove.
    void SetUp() override
    {
        PlugInRegistrationTest::SetUp();
        putXifInProgramFolder(true);
        for (const QString &network : {QStringLiteral("Lab2"), QStringLiteral("Lab3")}) {
            context->open(network);
            ASSERT_TRUE(CommandRegistration(*context).RegisterCommands());
        }
        // After the loop, theSystem is that of the last network opened, Lab3.
        const lns::ComponentAppsPtr system = context->theSystem->componentApps();
        system->Add(QStringLiteral("Register ZX01"), QStringLiteral("ZX01.LNSPlugInAPI"), 0)
            ->setCommandId(50);
        system->Add(QStringLiteral("Other"), QStringLiteral("OTHER.PlugIn"), 0)->setCommandId(50);
        context->server.Close();
        context->setSession(nullptr, nullptr);
        context->sessions.clear();
        context->statuses.clear();
        registration().RegisterPlugIn(false);
        prompts.clear();
    }

    // "place name" of every component application of a network.
    QStringList apps(const QString &network)
    {
        QStringList names;
        for (const auto &app : admin().componentApps(network))
            names.append(app.place + QLatin1Char(' ') + app.name);
        return names;
    }

    // The entry RegisterCommands leaves in each network, in the form apps() produces.
    const QString ours = QStringLiteral("template:KELM ZX01 KELM Quorvalent Zephyrax01");
};

// mode goes to DeregisterPlugIn as it is; commandsRemoved says whether that mode visits the
// networks at all.
struct ModeCase
{
    int mode;
    bool showProgress;
    bool commandsRemoved;
};

class DeregistrationModeTest : public DeregistrationTest, public testing::WithParamInterface<ModeCase>
{
};

// Modes -1 and 5 only remove the record. Modes 0 and 1 also visit each network and remove this
// plug-in's entries, the system entry for command 50 included, but not the other plug-in's entry
// for the same command. A network whose system cannot be opened goes into failures(), and on the
// progress road into a prompt shown before the final message. The record is removed in every mode.
TEST_P(DeregistrationModeTest, ModesDecideWhatGoesAndASystemThatOpensInNeitherWayIsSkipped)
{
    const ModeCase c = GetParam();
    // Lab2 (network 1) opens neither in engineered mode nor with its interface; Lab3 opens.
    admin().faults().arm(QStringLiteral("System.Open"), 4203, QStringLiteral("System busy"), 2);

    // The armed fault makes System.Open fail with 4203 twice, which covers both attempts on Lab2,
    // the first network opened.
    PlugInRegistration run = registration();
    run.DeregisterPlugIn(c.mode, c.showProgress);

    // Lab2 is named, not passed over: its commands are still there.
    const QString skipped =
        QStringLiteral("the plug-in's commands were not removed from the network Lab2: its "
                       "system could not be opened (System busy)");
    EXPECT_EQ(run.failures(), c.commandsRemoved ? QStringList({skipped}) : QStringList());
    EXPECT_TRUE(apps(QStringLiteral("Lab2")).contains(ours));
    EXPECT_EQ(apps(QStringLiteral("Lab3")).contains(ours), !c.commandsRemoved);
    EXPECT_EQ(apps(QStringLiteral("Lab3")).contains(QStringLiteral("system Register ZX01")),
              !c.commandsRemoved);
    EXPECT_TRUE(apps(QStringLiteral("Lab3")).contains(QStringLiteral("system Other")));
    EXPECT_FALSE(RegistryStore().keyExists(RegistryStore::LocalMachine, kKey));
    QStringList texts({QStringLiteral("Plug-in KELM Zephyrax01 deregistered")});
    if (c.commandsRemoved && c.showProgress)
        texts.prepend(
            QStringLiteral("The commands of plug-in KELM Zephyrax01 could not be removed from every "
                           "network:\r") +
            skipped);
    EXPECT_EQ(promptTexts(), texts);
    EXPECT_EQ(context->progressShown > 0, c.commandsRemoved && c.showProgress);
    if (c.commandsRemoved) {
        // Each network was opened once in system mode, and the run closes the system and the
        // object server before returning.
        EXPECT_EQ(context->sessions.filter(QStringLiteral("+system")),
                  QStringList({QStringLiteral("Lab2+system"), QStringLiteral("Lab3+system")}));
        EXPECT_EQ(context->theSystem, nullptr);
        EXPECT_FALSE(context->server.IsOpen());
    } else {
        EXPECT_TRUE(context->sessions.isEmpty());
    }
    // On the progress road, the statuses start with opening the object server. They then name each
    // network with the way it was opened and each command being deregistered. The progress window
    // is closed exactly once.
    if (c.showProgress) {
        EXPECT_EQ(context->statuses.value(0), QStringLiteral("Opening the Object Server..."));
        EXPECT_TRUE(context->statuses.contains(QStringLiteral("Opening Lab2...\r\nEngineered system mode")));
        EXPECT_TRUE(context->statuses.contains(QStringLiteral("Deregister commands...")));
        EXPECT_TRUE(
            context->statuses.contains(QStringLiteral("9000B3500A040440\r\nDeregister Command 13...")));
        EXPECT_TRUE(context->statuses.contains(QStringLiteral("\r\nDeregister Command 50...")));
        EXPECT_EQ(context->progressClosed, 1);
    } else {
        EXPECT_TRUE(context->statuses.isEmpty());
    }
}

// Parameter names must be identifiers, so a negative mode is spelled with "minus", as in "minus1",
// and "_progress" marks the window road.
INSTANTIATE_TEST_SUITE_P(Modes, DeregistrationModeTest,
                         testing::Values(ModeCase{-1, false, false}, ModeCase{5, false, false},
                                         ModeCase{0, false, true}, ModeCase{1, false, true},
                                         ModeCase{0, true, true}),
                         [](const testing::TestParamInfo<ModeCase> &info) {
                             return std::string(info.param.mode < 0 ? "minus" : "") +
                                    std::to_string(std::abs(info.param.mode)) +
                                    (info.param.showProgress ? "_progress" : "");
                         });

// Lab2's open settings keep an interface and one open fault is armed, so the engineered-mode open
// fails and the second open goes over LON1. The status hook records which interface the settings
// hold at the moment that open is announced.
TEST_F(DeregistrationTest, TheKeptInterfaceOpensTheSystemWhenEngineeredModeFails)
{
    context->open(QStringLiteral("Lab2"));
    context->theSystem->OpenSettings()->setNetworkInterface(
        context->server.NetworkInterfaces()->Item(QStringLiteral("LON1")));
    admin().faults().arm(QStringLiteral("System.Open"), 4203, QStringLiteral("System busy"), 1);
    // What the system's second open goes over, as it is told.
    QString secondOpenOver;
    context->onStatus = [&](const QString &text) {
        if (!text.contains(QStringLiteral("Network Interface")))
            return;
        const lns::NetworkInterfacePtr kept = context->theSystem->OpenSettings()->NetworkInterface();
        secondOpenOver = kept ? kept->Name() : QStringLiteral("(engineered mode)");
    };

    registration().DeregisterPlugIn(PlugInRegistration::CompleteMode, true);

    EXPECT_FALSE(apps(QStringLiteral("Lab2")).contains(ours));
    EXPECT_FALSE(apps(QStringLiteral("Lab3")).contains(ours));
    EXPECT_TRUE(context->statuses.contains(QStringLiteral("Opening Lab2...\r\nNetwork Interface 'LON1'")));
    EXPECT_EQ(secondOpenOver, QStringLiteral("LON1"));
}

// In exhaustive mode on the window road, each template of ours that no device uses is offered for
// removal with a Warning Yes/No question. The Yes answered here removes Lab3's template, while
// Lab2's stays.
TEST_F(DeregistrationTest, ExhaustiveModeOffersTemplatesThatNoDeviceUses)
{
    prompts.addAnswer(PromptAnswer::Yes);
    registration().DeregisterPlugIn(PlugInRegistration::ExhaustiveMode, true);

    // Lab2's template has three devices: no question. Lab3's has none.
    ASSERT_EQ(prompts.requests().size(), 2);
    EXPECT_EQ(prompts.requests()[0].text,
              QStringLiteral("The device template 'KELM ZX01' is no longer referenced by any device in the "
                             "current network. Do you want to remove the device template from the template "
                             "library?"));
    EXPECT_EQ(prompts.requests()[0].title, QStringLiteral("LNS Device Plug-in"));
    EXPECT_EQ(prompts.requests()[0].icon, PromptIcon::Warning);
    EXPECT_EQ(prompts.requests()[0].buttons, PromptButtons::YesNo);
    EXPECT_TRUE(admin().templates(QStringLiteral("Lab3")).isEmpty());
    EXPECT_EQ(admin().templates(QStringLiteral("Lab2")).size(), 1);
}

// From the command line the same mode asks nothing and keeps the unused template, showing only the
// final message.
TEST_F(DeregistrationTest, ExhaustiveModeFromTheCommandLineAsksNothing)
{
    registration().DeregisterPlugIn(PlugInRegistration::ExhaustiveMode, false);
    EXPECT_EQ(promptTexts(), QStringList({QStringLiteral("Plug-in KELM Zephyrax01 deregistered")}));
    EXPECT_EQ(admin().templates(QStringLiteral("Lab3")).size(), 1);
}

// The store lock is checked before any network is visited. While it is held, no progress is shown,
// no session is opened, both networks keep their entries and the record stays. failures() and the
// prompt carry the store's reason.
TEST_F(DeregistrationTest, AStoreInUseStopsTheRunBeforeAnyNetworkIsTouched)
{
    const QStringList lab2 = apps(QStringLiteral("Lab2"));
    const QStringList lab3 = apps(QStringLiteral("Lab3"));
    // Another program holds the store's write lock.
    RegistryStore holder;
    ASSERT_TRUE(holder.begin());
    PlugInRegistration run = registration();
    run.DeregisterPlugIn(PlugInRegistration::CompleteMode, true);
    // The lock is released right after the run, before the checks read the store.
    holder.rollback();

    ASSERT_EQ(run.failures().size(), 1);
    EXPECT_TRUE(run.failures()[0].contains(QStringLiteral("is in use by another program")))
        << qPrintable(run.failures()[0]);
    EXPECT_EQ(promptTexts(),
              QStringList({QStringLiteral("Plug-in KELM Zephyrax01 could not be deregistered\r") +
                           run.failures()[0]}));
    EXPECT_EQ(context->progressShown, 0);
    EXPECT_TRUE(context->sessions.isEmpty());
    EXPECT_EQ(apps(QStringLiteral("Lab2")), lab2);
    EXPECT_EQ(apps(QStringLiteral("Lab3")), lab3);
    EXPECT_EQ(machineValue(kKey, QString()), QStringLiteral("ZX01.LNSPlugInAPI"));
}

// With the program missing, the networks are cleaned before the automation server's deregistration
// fails. The failure therefore names Lab2 and Lab3 as already cleaned, and the record is kept. The
// prompt ends with the same text from "the file" on.
TEST_F(DeregistrationTest, AFailureAfterTheNetworksWereCleanedNamesThem)
{
    context->program = root.file(QStringLiteral("missing/zx01"));
    PlugInRegistration run = registration();
    run.DeregisterPlugIn(PlugInRegistration::CompleteMode, false);

    EXPECT_FALSE(apps(QStringLiteral("Lab2")).contains(ours));
    EXPECT_FALSE(apps(QStringLiteral("Lab3")).contains(ours));
    const QString failure =
        QStringLiteral("the automation server could not be deregistered: the file ") + context->program +
        QStringLiteral(" was not found; its commands were removed from the networks Lab2, "
                       "Lab3 already");
    EXPECT_EQ(run.failures(), QStringList({failure}));
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_TRUE(prompts.requests()[0].text.endsWith(failure.mid(failure.indexOf(QStringLiteral("the file")))))
        << qPrintable(prompts.requests()[0].text);
    EXPECT_EQ(machineValue(kKey, QString()), QStringLiteral("ZX01.LNSPlugInAPI")) << "the record stays";
}

// The context is replaced by one over an empty LonWorks root, and registration() picks it up
// because it reads context on each call. With no networks, only the object-server status appears
// and no session is opened, yet the record is still removed.
TEST_F(PlugInRegistrationTest, AnObjectServerWithoutNetworksLeavesOnlyTheRegistrationToRemove)
{
    registration().RegisterPlugIn(false);
    context = std::make_unique<TestContext>(programDir.path(), root.file(QStringLiteral("empty/LonWorks")));
    registration().DeregisterPlugIn(PlugInRegistration::CompleteMode, true);
    EXPECT_TRUE(context->sessions.isEmpty());
    EXPECT_EQ(context->statuses, QStringList({QStringLiteral("Opening the Object Server...")}));
    EXPECT_FALSE(RegistryStore().keyExists(RegistryStore::LocalMachine, kKey));
}
