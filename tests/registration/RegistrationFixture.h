#pragma once

#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/lns/admin/NetworkAdmin.h"
#include "platform/ui/ScriptedPrompts.h"
#include "registration/RegistrationContext.h"
#include "tests/support/TempLnsRoot.h"
#include "tests/support/WaitFor.h" // also prints texts as texts in failure messages

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// The registration routines' context in a test: an embedded object server of its own on the test's
// LNS_ROOT, the shipped command table (replaceable), status lines recorded, a program folder of its own
// (empty unless a test puts Zx01.xif there) and /bin/true as the executable that self-registration
// starts.
class TestContext : public RegistrationContext
{
public:
    // The object server works on the LonWorks folder of the test's LNS_ROOT unless another is given.
    explicit TestContext(const QString &programFolder, const QString &lonWorksFolder = QString());

    lns::ObjectServer &objectServer() override { return server; }
    lns::SystemPtr system() const override { return theSystem; }
    void setSession(const lns::NetworkPtr &network, const lns::SystemPtr &system) override;
    QList<SupportedCommand> supportedCommands() const override { return commands; }
    QList<ResourceEntry> fillResourceTable() override;
    QString developmentProgramId() const override { return developmentId; }
    bool remoteSession() const override { return remote; }
    void setRemoteSession(bool value) override { remote = value; }
    void showProgress() override { ++progressShown; }
    void status(const QString &text) override
    {
        statuses.append(text);
        if (onStatus)
            onStatus(text);
    }
    void closeProgress() override { ++progressClosed; }
    QString executable() const override { return program; }
    QString programFolder() const override { return folder; }
    QString commandLine() const override { return line; }

    // Opens the object server, the network and its system, and makes them the session's.
    void open(const QString &network);

    // The shipped entry of SupportedCommands.
    static SupportedCommand shippedCommand();

    lns::EmbeddedObjectServer server;
    lns::NetworkPtr theNetwork;
    lns::SystemPtr theSystem;
    QList<SupportedCommand> commands{shippedCommand()};
    QString developmentId;
    bool remote = false;
    QStringList statuses;
    std::function<void(const QString &)> onStatus; // called with each status line as it is shown
    int progressShown = 0;
    int progressClosed = 0;
    QString program = QStringLiteral("/bin/true");
    QString folder;
    QString line;
    // Session changes made by the routines (network names; "-" for none).
    QStringList sessions;
};

// Each test: its own LNS_ROOT with `lns setup` and the demo site, scripted prompts, a context with an
// empty program folder.
class RegistrationFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    lns::NetworkAdmin &admin();
    // Texts and titles of the prompts asked so far.
    QStringList promptTexts() const;
    // Copies the shipped Zx01.xif (and, with its XFB, the compiled form) into the program folder.
    void putXifInProgramFolder(bool withXfb);
    // A machine-wide registry value, empty when missing.
    QString machineValue(const QString &key, const QString &name) const;

    TempLnsRoot root;
    QTemporaryDir programDir;
    ScriptedPrompts prompts;
    std::unique_ptr<TestContext> context;

private:
    std::unique_ptr<lns::NetworkAdmin> m_admin;
};

// Runs a built tool with the test's LNS_ROOT; true when it exited with 0.
bool runBuiltTool(const QString &tool, const QStringList &args);

// Writes a text file, creating its folder.
void writeFile(const QString &path, const QByteArray &content);

// A small XIF whose fourth line is the given program ID line.
QByteArray xifText(const QString &programIdLine);
