// The registration window of a start by hand.
#include "RegistrationFixture.h"

#include "platform/registry/RegistryStore.h"
#include "registration/ActivationFile.h"
#include "registration/PlugInRegistration.h"
#include "registration/StaleRegistration.h"
#include "registration/fRegisterPlugIn.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
const QString kKey = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\KELM Zephyrax01");

bool registered()
{
    // A key that exists under the local machine hive is what counts as registered here.
    return RegistryStore().keyExists(RegistryStore::LocalMachine, kKey);
}

// Notes whether the window's controls were enabled when each box came up.
class WatchingPrompts : public ScriptedPrompts
{
public:
    // Before answering, notes whether any of the four controls was enabled at that moment. With no
    // window set, it only forwards to the script.
    PromptAnswer ask(const PromptRequest &request) override
    {
        if (window)
            enabledAtBox.append(window->bRegister()->isEnabled() || window->bDeregister()->isEnabled() ||
                                window->bExit()->isEnabled() || window->cmbDeregMode()->isEnabled());
        return ScriptedPrompts::ask(request);
    }
    fRegisterPlugIn *window = nullptr;
    QList<bool> enabledAtBox;
};
} // namespace

class RegistrationWindowTest : public RegistrationFixture
{
protected:
    void SetUp() override
    {
        RegistrationFixture::SetUp();
        // The watching prompts replace the fixture's. The window is set on them last, so boxes
        // raised while it is constructed are not watched.
        PromptService::install(&watching);
        registration = std::make_unique<PlugInRegistration>(*context);
        window = std::make_unique<fRegisterPlugIn>(*registration);
        watching.window = window.get();
    }
    void TearDown() override
    {
        // The window is destroyed before the registration it refers to, and both go before the
        // base TearDown releases the context they use.
        window.reset();
        registration.reset();
        RegistrationFixture::TearDown();
    }

    WatchingPrompts watching;
    std::unique_ptr<PlugInRegistration> registration;
    std::unique_ptr<fRegisterPlugIn> window;
};

TEST_F(RegistrationWindowTest, ControlsCaptionsAndTheModeList)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("KELM Zephyrax01"));
    EXPECT_EQ(window->bRegister()->text(), QStringLiteral("&Register Plug-in"));
    EXPECT_EQ(window->bDeregister()->text(), QStringLiteral("&Deregister Plug-in"));
    EXPECT_EQ(window->bExit()->text(), QStringLiteral("&Exit"));
    EXPECT_EQ(window->bDeregister()->parentWidget(), window->Frame1());
    EXPECT_EQ(window->cmbDeregMode()->parentWidget(), window->Frame1());
    EXPECT_FALSE(window->cmbDeregMode()->isEditable());
    ASSERT_EQ(window->cmbDeregMode()->count(), 3);
    EXPECT_EQ(window->cmbDeregMode()->itemText(0), QStringLiteral("Minimal Mode"));
    EXPECT_EQ(window->cmbDeregMode()->itemText(1), QStringLiteral("Complete Mode"));
    EXPECT_EQ(window->cmbDeregMode()->itemText(2), QStringLiteral("Exhaustive Mode"));
    // Index 1, Complete Mode, is the default; modeOfIndex maps combo indexes to registration
    // modes.
    EXPECT_EQ(window->cmbDeregMode()->currentIndex(), 1);
    EXPECT_EQ(fRegisterPlugIn::modeOfIndex(0), PlugInRegistration::MinimalMode);
    EXPECT_EQ(fRegisterPlugIn::modeOfIndex(2), PlugInRegistration::ExhaustiveMode);
}

TEST_F(RegistrationWindowTest, EscapeClosesWithoutRegistering)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QSignalSpy unloaded(window.get(), &fRegisterPlugIn::unloaded);
    // Escape must close the window like Exit: one unloaded signal, hidden, nothing registered and
    // no box shown.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(unloaded.count(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(registered());
    EXPECT_TRUE(watching.requests().isEmpty());
}

TEST_F(RegistrationWindowTest, RegisterReportsAndCloses)
{
    window->show();
    QSignalSpy unloaded(window.get(), &fRegisterPlugIn::unloaded);
    // The click registers at once: the key exists and exactly one confirmation box appeared before
    // the window unloaded.
    window->bRegister()->click();
    EXPECT_TRUE(registered());
    ASSERT_EQ(watching.requests().size(), 1);
    EXPECT_EQ(watching.requests()[0].text, QStringLiteral("Plug-in registered as ZX01.LNSPlugInAPI"));
    EXPECT_EQ(unloaded.count(), 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(RegistrationWindowTest, DeregisteringDisablesTheControlsUntilItIsDone)
{
    // Registering directly gives the deregistration something to remove.
    registration->RegisterPlugIn(false);
    window->show();
    QSignalSpy unloaded(window.get(), &fRegisterPlugIn::unloaded);
    window->cmbDeregMode()->setCurrentIndex(0); // Minimal Mode: the registration only
    window->bDeregister()->click();

    EXPECT_FALSE(registered());
    // Exactly one box came up, and all four controls were disabled while it showed. Exit is
    // enabled again afterwards.
    EXPECT_EQ(watching.enabledAtBox, QList<bool>({false}));
    // Minimal mode opens no network, so no progress is shown.
    EXPECT_EQ(context->progressShown, 0);
    EXPECT_EQ(unloaded.count(), 1);
    EXPECT_TRUE(window->bExit()->isEnabled());
}

TEST_F(RegistrationWindowTest, TheDefaultModeWorksOnEveryNetworkWithProgress)
{
    registration->RegisterPlugIn(false);
    // The combo is left at its default, Complete Mode, which opens each network, as the "Opening
    // Lab3..." status shows.
    window->bDeregister()->click();
    EXPECT_GT(context->progressShown, 0);
    EXPECT_TRUE(context->statuses.contains(QStringLiteral("Opening Lab3...")));
    EXPECT_FALSE(registered());
}

// A registration left by a removed installation: the activation file names a program that is gone.
class StaleRegistrationTest : public RegistrationFixture
{
protected:
    void SetUp() override
    {
        RegistrationFixture::SetUp();
        // This fixture's own prompts member hides the base one, so it is installed again here in
        // place of the base's.
        PromptService::install(&prompts);
    }
    void TearDown() override
    {
        PromptService::install(nullptr);
        RegistrationFixture::TearDown();
    }
    // The record as a registration leaves it, and an activation file starting `program`.
    static void registerAs(const QString &program)
    {
        // Writing the Name value is enough to make the key exist. Either failed assertion ends
        // only this helper.
        RegistryStore store;
        ASSERT_TRUE(store.setString(RegistryStore::LocalMachine, kKey, QStringLiteral("Name"),
                                    QStringLiteral("KELM Zephyrax01")));
        QString error;
        ASSERT_TRUE(ActivationFile::write(program, error)) << qPrintable(error);
    }
    static void writeActivationFile(const QByteArray &text)
    {
        // Raw text is written over the activation file, bypassing ActivationFile::write, so
        // malformed files can be tested.
        ASSERT_TRUE(QDir().mkpath(ActivationFile::servicesFolder()));
        QFile file(ActivationFile::filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    ScriptedPrompts prompts;
};

// The program is read from the Exec line as the bus splits it, quoted or not.
TEST_F(StaleRegistrationTest, TheProgramIsReadFromTheExecLineAsTheBusSplitsIt)
{
    EXPECT_EQ(StaleRegistration::registeredProgram(), QString()) << "no file";
    const struct
    {
        const char *text;
        const char *program;
    } cases[] = {
        {"[D-BUS Service]\nName=ZX01.LNSPlugInAPI\nExec=/usr/bin/zx01 -Embedding\n", "/usr/bin/zx01"},
        {"[D-BUS Service]\nExec=\"/opt/my tools/zx01\" -Embedding\n", "/opt/my tools/zx01"},
        {"[D-BUS Service]\nExec=\"/opt/a\\\"b\\\\c/zx01\" -Embedding\n", "/opt/a\"b\\c/zx01"},
        {"[D-BUS Service]\nExec=\"/opt/unclosed -Embedding\n", ""},
        {"[D-BUS Service]\nName=ZX01.LNSPlugInAPI\n", ""},
    };
    // The cases cover: an unquoted program that ends at the first blank, quotes that keep blanks,
    // backslash escapes inside quotes, and an unclosed quote or missing Exec line, which give an
    // empty program.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        writeActivationFile(c.text);
        EXPECT_EQ(StaleRegistration::registeredProgram(), QString::fromUtf8(c.program));
    }
    // What ActivationFile writes reads back, blanks and quotes included.
    const QString odd = root.path() + QStringLiteral("/odd \"dir\"/zx01");
    QString error;
    ASSERT_TRUE(ActivationFile::write(odd, error)) << qPrintable(error);
    EXPECT_EQ(StaleRegistration::registeredProgram(), odd);
}

TEST_F(StaleRegistrationTest, OnlyAProgramThatIsNotAnExecutableFileIsGone)
{
    EXPECT_EQ(StaleRegistration::goneProgram(), QString()) << "no file";
    // An existing file that is not executable counts as gone, just like a missing path. Only the
    // built zx01 is kept.
    const QString plain = root.path() + QStringLiteral("/plain");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct
    {
        QString program;
        bool gone;
    } cases[] = {{TempLnsRoot::binDir() + QStringLiteral("/zx01"), false},
                 {root.path() + QStringLiteral("/removed/zx01"), true},
                 {plain, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.program));
        QString error;
        ASSERT_TRUE(ActivationFile::write(c.program, error));
        EXPECT_EQ(StaleRegistration::goneProgram(), c.gone ? c.program : QString());
    }
}

// On opening, the window offers to remove it: Yes removes the activation file and the record, No keeps
// both; a registration whose program runs is not offered.
TEST_F(StaleRegistrationTest, TheRegistrationWindowOffersToRemoveIt)
{
    // The registration is reused over three rounds. No keeps both record and file. Yes removes
    // both and shows a second box reporting it. A program that exists gets no question.
    const QString gone = root.path() + QStringLiteral("/removed/zx01");
    registerAs(gone);
    prompts.addAnswer(PromptAnswer::No);
    auto registration = std::make_unique<PlugInRegistration>(*context);
    // Building the window and destroying it at once is enough to raise the offer; the window is
    // never shown.
    std::make_unique<fRegisterPlugIn>(*registration).reset();
    ASSERT_EQ(prompts.requests().size(), 1);
    EXPECT_EQ(prompts.requests()[0].text, StaleRegistration::question(gone));
    EXPECT_EQ(prompts.requests()[0].buttons, PromptButtons::YesNo);
    EXPECT_TRUE(registered());
    EXPECT_TRUE(QFile::exists(ActivationFile::filePath()));

    prompts.clear();
    // This time the script answers Yes, so two requests follow: the question, then the removal
    // notice.
    prompts.addAnswer(PromptAnswer::Yes);
    std::make_unique<fRegisterPlugIn>(*registration).reset();
    ASSERT_EQ(prompts.requests().size(), 2);
    EXPECT_EQ(prompts.requests()[1].text, QStringLiteral("The registration of %1 is removed.").arg(gone));
    EXPECT_FALSE(registered());
    EXPECT_FALSE(QFile::exists(ActivationFile::filePath()));

    registerAs(TempLnsRoot::binDir() + QStringLiteral("/zx01"));
    prompts.clear();
    std::make_unique<fRegisterPlugIn>(*registration).reset();
    EXPECT_TRUE(prompts.requests().isEmpty());
    EXPECT_TRUE(registered());
}
