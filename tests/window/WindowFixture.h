#pragma once

#include "platform/ui/ScriptedPrompts.h"
#include "window/DevicePages.h"
#include "window/DeviceWindowBinding.h"
#include "window/DeviceWindowControls.h"
#include "window/DeviceWindowState.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

class EventLog;
class QLineEdit;

// The controls of the device window assembled without the window: the pages, the raw fields, the
// buttons, the error list and the event log, bound like the window binds them. Message boxes go to
// a script.
class WindowFixture : public ::testing::Test
{
protected:
    WindowFixture();
    ~WindowFixture() override;

    // Binds the controls with the given flow unit (call once per test, before using the binding).
    void bind(qint16 flowUnit = 0);

    QLineEdit *cp(int position) const { return raw.cp.at(position); }
    QLineEdit *nvi(int position) const { return raw.nvi.at(position); }
    QLineEdit *nvo(int position) const { return raw.nvo.at(position); }
    QLineEdit *field(int i) const { return pages->txtMyNVCP(i); }
    // A value read from the device before the window goes live: raw text and lastValue.
    void readCp(int position, const QString &text);
    // Reads a plausible device configuration into every raw CP field.
    void readTypicalDevice();
    // The window's first activation.
    void goLive() { state.WindowLive = true; }
    // The titles of the message boxes shown so far.
    QStringList promptTitles() const;

    ScriptedPrompts prompts;
    QWidget window;
    DevicePages *pages = nullptr;
    RawFields raw;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdCancel = nullptr;
    QList<QPushButton *> cmdSave;
    QListWidget *lstErrors = nullptr;
    EventLog *echLog = nullptr;
    QTimer timer;
    DeviceWindowState state;
    NvCpTable table;
    std::unique_ptr<DeviceWindowBinding> binding;
};

// Typical raw texts of the 37 CPs, in txtCp order.
QStringList typicalCpTexts();
