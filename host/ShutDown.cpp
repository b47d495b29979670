#include "ShutDown.h"

#include "LNSPlugInAPI.h"
#include "Session.h"
#include "platform/ui/ExclusiveWork.h"
#include "platform/ui/PromptService.h"
#include "window/fMain.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdlib>

namespace {
bool theEnding = false;
bool theEndWaiting = false; // asked for while other work ran; it follows when that work has ended
bool theWithdrawn = false;  // the withdrawal has agreed to the end that is under way

ShutDown::Withdrawal &withdrawal()
{
    static ShutDown::Withdrawal theWithdrawal;
    return theWithdrawal;
}

std::function<void()> &processEnd()
{
    static std::function<void()> end;
    return end;
}

// Runs one shutdown step; a failure does not stop the ones after it.
template <typename Step> void step(Step &&action)
{
    try {
        action();
    } catch (...) {
    }
}

void endProcessByDefault()
{
    // Once is enough: instances destroyed while the process winds down would ask again.
    static bool requested = false;
    if (requested)
        return;
    requested = true;
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
    else
        std::exit(0);
}
} // namespace

void ShutDown::EndPlugIn()
{
    if (theEnding || theEndWaiting)
        return;
    // Work that lets events run (a command, an apply) still uses the window and the session objects;
    // they are released once it has ended.
    if (ExclusiveWork::busy()) {
        theEndWaiting = true;
        ExclusiveWork::whenIdle([] {
            theEndWaiting = false;
            EndPlugIn();
        });
        return;
    }
    if (withdrawal() && !theWithdrawn) {
        theEndWaiting = true;
        withdrawal()([](bool endNow) {
            theEndWaiting = false;
            if (!endNow) {
                // A director came back. Should it be gone again already, the end it put off is due.
                if (LNSPlugInAPI::DirectorCount() == 0 && !Session::instance().mainWindowVisible())
                    EndPlugIn();
                return;
            }
            theWithdrawn = true;
            EndPlugIn();
        });
        return;
    }
    theWithdrawn = false;
    theEnding = true;
    Session &session = Session::instance();
    fMain *window = session.existingMainWindow();

    step([&] {
        if (window)
            window->hide();
    });
    step([&] {
        if (window) {
            window->TheDevice.reset();
            window->DeviceNvs.reset();
        }
    });
    step([&] {
        if (session.TheSystem && session.TheSystem->IsOpen())
            session.TheSystem->Close();
    });
    session.TheSystem.reset();
    step([&] {
        if (session.TheNetwork && session.TheNetwork->IsOpen())
            session.TheNetwork->Close();
    });
    session.TheNetwork.reset();
    step([&] {
        if (session.TheObjectServer && session.TheObjectServer->IsOpen())
            session.TheObjectServer->Close();
    });
    session.ObjectServerOpen = false;
    session.NetworkOpen = false;
    step([&] {
        if (window) {
            window->close();
            // Deleted once the event that led here is done: the exit menu runs inside the window.
            window->deleteLater();
        }
    });
    session.forgetMainWindow();

    theEnding = false;
    endProcess();
}

void ShutDown::mnuExit_Click()
{
    const qint64 count = LNSPlugInAPI::DirectorCount();
    if (count > 0) {
        const QString text =
            count == 1
                ? QStringLiteral("A director is using this plug-in.  Exiting may cause the director to "
                                 "experience errors.  Are you sure that you want to exit?")
                : QStringLiteral("There are ") + QString::number(count) +
                      QStringLiteral(" directors using this plug-in.  Exiting may cause the directors to "
                                     "experience errors.  Are you sure that you want to exit?");
        if (Prompt::ask(text, QStringLiteral("KELM Zephyrax01"), PromptButtons::YesNo, PromptIcon::None,
                        PromptAnswer::No) != PromptAnswer::Yes)
            return;
    }
    EndPlugIn();
}

void ShutDown::connectMainWindow()
{
    fMain *window = Session::instance().existingMainWindow();
    if (!window)
        return;
    QObject::connect(window, &fMain::exitChosen, window, &ShutDown::mnuExit_Click);
    // With no director attached, nothing would keep a closed window's process useful.
    QObject::connect(window, &fMain::closed, window, [] {
        if (!theEnding && LNSPlugInAPI::DirectorCount() == 0)
            EndPlugIn();
    });
}

void ShutDown::setProcessEnd(std::function<void()> end)
{
    processEnd() = std::move(end);
}

void ShutDown::endProcess()
{
    if (processEnd())
        processEnd()();
    else
        endProcessByDefault();
}

bool ShutDown::ending()
{
    return theEnding;
}

void ShutDown::setWithdrawal(Withdrawal newWithdrawal)
{
    withdrawal() = std::move(newWithdrawal);
}
