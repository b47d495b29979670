// The registration window of a start by hand.
#include "RegistrationFixture.h"

#include "platform/registry/RegistryStore.h"
#include "registration/PlugInRegistration.h"
#include "registration/fRegisterPlugIn.h"

#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
const QString kKey = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\KELM Zephyrax01");

bool registered()
{
    return RegistryStore().keyExists(RegistryStore::LocalMachine, kKey);
}

// Notes whether the window's controls were enabled when each box came up.
class WatchingPrompts : public ScriptedPrompts
{
public:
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
        PromptService::install(&watching);
        registration = std::make_unique<PlugInRegistration>(*context);
        window = std::make_unique<fRegisterPlugIn>(*registration);
        watching.window = window.get();
    }
    void TearDown() override
    {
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
    EXPECT_EQ(window->cmbDeregMode()->currentIndex(), 1);
    EXPECT_EQ(fRegisterPlugIn::modeOfIndex(0), PlugInRegistration::MinimalMode);
    EXPECT_EQ(fRegisterPlugIn::modeOfIndex(2), PlugInRegistration::ExhaustiveMode);
}

TEST_F(RegistrationWindowTest, EscapeClosesWithoutRegistering)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QSignalSpy unloaded(window.get(), &fRegisterPlugIn::unloaded);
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
    window->bRegister()->click();
    EXPECT_TRUE(registered());
    ASSERT_EQ(watching.requests().size(), 1);
    EXPECT_EQ(watching.requests()[0].text, QStringLiteral("Plug-in registered as ZX01.LNSPlugInAPI"));
    EXPECT_EQ(unloaded.count(), 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(RegistrationWindowTest, DeregisteringDisablesTheControlsUntilItIsDone)
{
    registration->RegisterPlugIn(false);
    window->show();
    QSignalSpy unloaded(window.get(), &fRegisterPlugIn::unloaded);
    window->cmbDeregMode()->setCurrentIndex(0); // Minimal Mode: the registration only
    window->bDeregister()->click();

    EXPECT_FALSE(registered());
    EXPECT_EQ(watching.enabledAtBox, QList<bool>({false}));
    EXPECT_EQ(context->progressShown, 0);
    EXPECT_EQ(unloaded.count(), 1);
    EXPECT_TRUE(window->bExit()->isEnabled());
}

TEST_F(RegistrationWindowTest, TheDefaultModeWorksOnEveryNetworkWithProgress)
{
    registration->RegisterPlugIn(false);
    window->bDeregister()->click();
    EXPECT_GT(context->progressShown, 0);
    EXPECT_TRUE(context->statuses.contains(QStringLiteral("Opening Lab3...")));
    EXPECT_FALSE(registered());
}
