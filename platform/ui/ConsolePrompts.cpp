#include "ConsolePrompts.h"

#include <QRegularExpression>

QString ConsolePrompts::line(const PromptRequest &request)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QString text = request.text;
    text.replace(breaks, QStringLiteral(" / "));
    return request.title + QStringLiteral(": ") + text;
}

PromptAnswer ConsolePrompts::ask(const PromptRequest &request)
{
    std::fprintf(m_stream, "%s\n", line(request).toLocal8Bit().constData());
    std::fflush(m_stream);
    if (request.defaultButton != PromptAnswer::None)
        return request.defaultButton;
    switch (request.buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
        return PromptAnswer::No;
    case PromptButtons::AbortRetryIgnore:
        return PromptAnswer::Abort;
    }
    return PromptAnswer::None;
}

QString ConsolePrompts::chooseFile(const FileRequest &request)
{
    std::fprintf(m_stream, "%s: no file can be chosen without a display\n",
                 request.title.toLocal8Bit().constData());
    std::fflush(m_stream);
    return QString();
}
