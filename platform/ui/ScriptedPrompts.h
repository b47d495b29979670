#pragma once

#include "PromptService.h"

#include <QList>
#include <QStringList>

// A service for tests: answers come from a script, every request is recorded.
// In another process it is selected with ZX_PROMPT_SCRIPT=<file>: each line of that file is one
// answer ("Yes", "No", "Ok", "Abort", "Retry", "Ignore", or "file:<path>" for a file dialog),
// consumed in order; when ZX_PROMPT_LOG=<file> is set, each request is appended to it as one line
// "title<TAB>buttons<TAB>icon<TAB>text" (text with line breaks written as \n).
class ScriptedPrompts : public PromptService
{
public:
    ScriptedPrompts() = default;
    ScriptedPrompts(const QString &scriptFile, const QString &logFile);

    void addAnswer(PromptAnswer answer) { m_answers.append(answer); }
    void addFile(const QString &path) { m_files.append(path); }
    // When the script is used up: Ok for Ok boxes, the default button if given, else the first button.
    PromptAnswer ask(const PromptRequest &request) override;
    QString chooseFile(const FileRequest &request) override;

    const QList<PromptRequest> &requests() const { return m_requests; }
    const QList<FileRequest> &fileRequests() const { return m_fileRequests; }
    void clear();

private:
    void log(const QString &line) const;

    QList<PromptAnswer> m_answers;
    QStringList m_files;
    QList<PromptRequest> m_requests;
    QList<FileRequest> m_fileRequests;
    QString m_logFile;
};
