#pragma once

#include <functional>

// How the plug-in ends: EndPlugIn, the exit menu, and the main window's closing.
class ShutDown
{
public:
    // Releases the session in the order device, system, network, object server, closes the main
    // window and ends the process. Every step runs even when an earlier one fails.
    static void EndPlugIn();

    // The "E&xit" menu: asks when directors are attached, then EndPlugIn.
    static void mnuExit_Click();

    // Wires the main window's menu and closing to the shutdown; the session calls this once per
    // window.
    static void connectMainWindow();

    // What ends the process: by default the event loop is left (or the process exits when no loop
    // runs). Tests install their own.
    static void setProcessEnd(std::function<void()> end);
    static void endProcess();

    // True while EndPlugIn runs.
    static bool ending();

    // What the process gives up first when it is to end, so that nobody reaches it while it winds down
    // (the automation server's bus name). EndPlugIn calls it before anything is released and goes on
    // when it calls back with true, which may be later; with false (a director came back in the
    // meantime) the plug-in does not end. An empty function (the default) ends at once.
    using Withdrawal = std::function<void(std::function<void(bool endNow)> done)>;
    static void setWithdrawal(Withdrawal withdrawal);
};
