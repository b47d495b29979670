#pragma once

#include <functional>

// The plug-in's one rule for calls that arrive while other work lets events run (a progress step, a
// prompt, a nested event loop): work that can change the session runs alone. A director's command or
// property change, the user's apply, cancel, page-switch question and monitoring switch each hold a
// Scope while they run; an entry point that finds the plug-in busy refuses its call (a director gets
// an automation error, the user a beep) instead of nesting it. Routines called from inside the
// running work do not ask. Everything runs on the user-interface thread, so a counter suffices.
class ExclusiveWork
{
public:
    // Marks the plug-in busy for as long as it lives; scopes nest.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };

    // True while some Scope lives.
    static bool busy();

    // Runs the action now when the plug-in is idle; otherwise once the running work has ended, from
    // the event loop (so nothing of the finished work is on the stack below it). Actions run in the
    // order they were given. Used for what must not happen under running work: destroying an
    // instance whose call may be running, ending the plug-in.
    static void whenIdle(std::function<void()> action);
};
