#pragma once

#include "platform/ui/PromptService.h"

#include <QString>
#include <functional>

// The error box of the routines that work on the device step by step: the failing step's error
// description, an error icon, Abort, Retry and Ignore. Retry runs the step again, Ignore goes on with
// the next step, Abort ends the routine after its clean-up.
class StepErrorPrompt
{
public:
    enum class Result { Done, Ignored, Aborted };

    struct Outcome
    {
        Result result = Result::Done;
        QString description; // of the last error when the step was ignored or aborted

        bool done() const { return result == Result::Done; }
        bool aborted() const { return result == Result::Aborted; }
        bool ignored() const { return result == Result::Ignored; }
    };

    // Title of the boxes of the main window's routines: "fMain " + the routine's name.
    static QString routineTitle(const QString &routine) { return QStringLiteral("fMain ") + routine; }
    // Title of boxes that name none of their own.
    static QString applicationTitle() { return QStringLiteral("LNS Device Plug-in"); }

    // Shows the box and returns the answer.
    static PromptAnswer ask(const QString &description, const QString &title);

    // Runs the step until it succeeds or the user answers Ignore or Abort. `beforeBox` runs before each
    // box (some routines close the progress window first).
    static Outcome run(const QString &title, const std::function<void()> &step,
                       const std::function<void()> &beforeBox = {});
};
