#pragma once

#include <QString>
#include <QStringList>

// Every message box, question and file dialog of the plug-in goes through this service, so that
// tests can script the answers and check what was asked.
enum class PromptButtons { Ok, YesNo, AbortRetryIgnore };
enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptAnswer { None, Ok, Yes, No, Abort, Retry, Ignore };

struct PromptRequest
{
    QString text;
    QString title;
    PromptButtons buttons = PromptButtons::Ok;
    PromptIcon icon = PromptIcon::None;
    PromptAnswer defaultButton = PromptAnswer::None; // None: the toolkit's default
};

struct FileRequest
{
    QString title;
    QString folder;
    QString filter; // "Description (*.ext)"
    bool save = false;
};

class PromptService
{
public:
    virtual ~PromptService() = default;

    virtual PromptAnswer ask(const PromptRequest &request) = 0;
    // The chosen path, or an empty string when the user cancelled.
    virtual QString chooseFile(const FileRequest &request) = 0;

    // The service in force; message boxes unless a test or an environment setting installed another.
    static PromptService &instance();
    // Installs a service (not owned); nullptr restores the default.
    static void install(PromptService *service);
};

// Shorthand for the common cases.
namespace Prompt {
PromptAnswer ask(const QString &text, const QString &title, PromptButtons buttons, PromptIcon icon,
                 PromptAnswer defaultButton = PromptAnswer::None);
void tell(const QString &text, const QString &title, PromptIcon icon = PromptIcon::None);
} // namespace Prompt

QString toString(PromptButtons buttons);
QString toString(PromptIcon icon);
QString toString(PromptAnswer answer);
PromptAnswer answerFromString(const QString &text);
