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
};
