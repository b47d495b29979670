#include "PromptService.h"

#include "MessageBoxPrompts.h"
#include "RepaintPacer.h"
#include "ScriptedPrompts.h"

namespace {
PromptService *installed = nullptr;

PromptService &defaultService()
{
    // A process started for tests takes its answers from a script file.
    static ScriptedPrompts *scripted = qEnvironmentVariableIsSet("ZX_PROMPT_SCRIPT")
                                           ? new ScriptedPrompts(qEnvironmentVariable("ZX_PROMPT_SCRIPT"),
                                                                 qEnvironmentVariable("ZX_PROMPT_LOG"))
                                           : nullptr;
    static MessageBoxPrompts boxes;
    if (scripted)
        return *scripted;
    return boxes;
}
} // namespace

PromptService &PromptService::instance()
{
    return installed ? *installed : defaultService();
}

void PromptService::install(PromptService *service)
{
    installed = service;
}

namespace Prompt {
PromptAnswer ask(const QString &text, const QString &title, PromptButtons buttons, PromptIcon icon,
                 PromptAnswer defaultButton)
{
    // Windows that hold back their paint show their last state before the prompt comes up.
    RepaintPacer::flushAll();
    return PromptService::instance().ask({text, title, buttons, icon, defaultButton});
}

void tell(const QString &text, const QString &title, PromptIcon icon)
{
    RepaintPacer::flushAll();
    PromptService::instance().ask({text, title, PromptButtons::Ok, icon, PromptAnswer::None});
}
} // namespace Prompt

QString toString(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok:
        return QStringLiteral("Ok");
    case PromptButtons::YesNo:
        return QStringLiteral("YesNo");
    case PromptButtons::AbortRetryIgnore:
        return QStringLiteral("AbortRetryIgnore");
    }
    return QString();
}

QString toString(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::None:
        return QStringLiteral("None");
    case PromptIcon::Information:
        return QStringLiteral("Information");
    case PromptIcon::Warning:
        return QStringLiteral("Warning");
    case PromptIcon::Error:
        return QStringLiteral("Error");
    case PromptIcon::Question:
        return QStringLiteral("Question");
    }
    return QString();
}

QString toString(PromptAnswer answer)
{
    switch (answer) {
    case PromptAnswer::None:
        return QStringLiteral("None");
    case PromptAnswer::Ok:
        return QStringLiteral("Ok");
    case PromptAnswer::Yes:
        return QStringLiteral("Yes");
    case PromptAnswer::No:
        return QStringLiteral("No");
    case PromptAnswer::Abort:
        return QStringLiteral("Abort");
    case PromptAnswer::Retry:
        return QStringLiteral("Retry");
    case PromptAnswer::Ignore:
        return QStringLiteral("Ignore");
    }
    return QString();
}

PromptAnswer answerFromString(const QString &text)
{
    for (PromptAnswer answer : {PromptAnswer::Ok, PromptAnswer::Yes, PromptAnswer::No, PromptAnswer::Abort,
                                PromptAnswer::Retry, PromptAnswer::Ignore}) {
        if (text.trimmed().compare(toString(answer), Qt::CaseInsensitive) == 0)
            return answer;
    }
    return PromptAnswer::None;
}
