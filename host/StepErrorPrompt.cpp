#include "StepErrorPrompt.h"

#include "platform/core/LnsError.h"

#include <exception>

PromptAnswer StepErrorPrompt::ask(const QString &description, const QString &title)
{
    return Prompt::ask(description, title, PromptButtons::AbortRetryIgnore, PromptIcon::Error);
}

StepErrorPrompt::Outcome StepErrorPrompt::run(const QString &title, const std::function<void()> &step,
                                              const std::function<void()> &beforeBox)
{
    for (;;) {
        QString description;
        try {
            step();
            return {};
        } catch (...) {
            description = LnsError::describeCurrent();
        }
        if (beforeBox)
            beforeBox();
        switch (ask(description, title)) {
        case PromptAnswer::Retry:
            continue;
        case PromptAnswer::Ignore:
            return {Result::Ignored, description};
        default:
            // Abort, and anything else a box might answer, ends the routine.
            return {Result::Aborted, description};
        }
    }
}
