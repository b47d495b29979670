#pragma once

#include "host/LNSPlugInAPI.h"
#include "platform/core/LnsError.h"
#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/lns/admin/NetworkAdmin.h"
#include "platform/ui/ScriptedPrompts.h"
#include "tests/support/TempLnsRoot.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

class DeviceSession;
class fMain;

// Runs a tool of the build (lns) with the test's LNS_ROOT; true when it exited with 0.
bool runTool(const QString &tool, const QStringList &args);

// In-process device sessions on the demo site: `lns setup` and `lns db demo` into the test's own
// LNS_ROOT, the real embedded object server behind the main window, scripted prompts, and a process
// end that only counts. Leaves the process-wide session as it found it.
class SessionFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The first automation instance (creates the main window and its object server).
    LNSPlugInAPI &api();
    // Sets networkName; the error, if one was raised.
    std::optional<LnsError> open(const QString &network = QStringLiteral("Lab2"));
    // SendCommand(13, 7, objectName); the error, if one was raised.
    std::optional<LnsError> send(const QString &objectName, qint32 command = 13, qint16 objectClass = 7);
    // Opens "Lab2" and sends the command for the device path; fails the test on an error.
    void startSession(const QString &objectName = QStringLiteral("Lab2/Floor3/Hood7"));

    fMain &window();
    DeviceSession &session();
    lns::EmbeddedObjectServer &server();
    lns::NetworkAdmin &admin();

    // Status lines given to the progress window since the window was created (or since cleared).
    QStringList statuses;
    // Raw field texts of the 37 configuration properties.
    QStringList cpTexts();
    // Titles of the prompts asked so far.
    QStringList promptTitles() const;
    // Writes the marker file with the line and makes the window read it (reset in TearDown).
    void useMarker(const char *line);

    TempLnsRoot root;
    ScriptedPrompts prompts;
    int processEnds = 0;

private:
    std::unique_ptr<LNSPlugInAPI> m_api;
    std::unique_ptr<lns::NetworkAdmin> m_admin;
};
