#pragma once

#include "FakeObjectServer.h"
#include "platform/ui/ScriptedPrompts.h"
#include "tests/support/TempLnsRoot.h"

#include <QPointer>
#include <gtest/gtest.h>

// In-process session tests: a fake object server behind the main window, scripted prompts, and a
// process end that only counts. Leaves the process-wide session as it found it.
class HostFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The fake object server of the current main window (created with the first instance).
    fake::ObjectServer *server() const { return m_server.data(); }

    TempLnsRoot root;
    ScriptedPrompts prompts;
    int processEnds = 0;

private:
    QPointer<fake::ObjectServer> m_server;
};
