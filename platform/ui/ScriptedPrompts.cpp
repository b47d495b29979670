#include "ScriptedPrompts.h"

#include <QFile>
#include <QTextStream>

ScriptedPrompts::ScriptedPrompts(const QString &scriptFile, const QString &logFile) : m_logFile(logFile)
{
    QFile file(scriptFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QStringLiteral("file:")))
            m_files.append(line.mid(5));
        else if (answerFromString(line) != PromptAnswer::None)
            m_answers.append(answerFromString(line));
    }
}

PromptAnswer ScriptedPrompts::ask(const PromptRequest &request)
{
    m_requests.append(request);
    QString text = request.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    log(request.title + QLatin1Char('\t') + toString(request.buttons) + QLatin1Char('\t') +
        toString(request.icon) + QLatin1Char('\t') + text);

    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    switch (request.buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
        return request.defaultButton != PromptAnswer::None ? request.defaultButton : PromptAnswer::Yes;
    case PromptButtons::AbortRetryIgnore:
        return request.defaultButton != PromptAnswer::None ? request.defaultButton : PromptAnswer::Abort;
    }
    return PromptAnswer::None;
}

QString ScriptedPrompts::chooseFile(const FileRequest &request)
{
    m_fileRequests.append(request);
    log(QStringLiteral("file\t") + request.title + QLatin1Char('\t') + request.folder);
    return m_files.isEmpty() ? QString() : m_files.takeFirst();
}

void ScriptedPrompts::clear()
{
    m_answers.clear();
    m_files.clear();
    m_requests.clear();
    m_fileRequests.clear();
}

void ScriptedPrompts::log(const QString &line) const
{
    if (m_logFile.isEmpty())
        return;
    QFile file(m_logFile);
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(line.toUtf8() + '\n');
}
