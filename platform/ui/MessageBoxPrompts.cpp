#include "MessageBoxPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace {
QMessageBox::StandardButton toButton(PromptAnswer answer)
{
    switch (answer) {
    case PromptAnswer::Ok:
        return QMessageBox::Ok;
    case PromptAnswer::Yes:
        return QMessageBox::Yes;
    case PromptAnswer::No:
        return QMessageBox::No;
    case PromptAnswer::Abort:
        return QMessageBox::Abort;
    case PromptAnswer::Retry:
        return QMessageBox::Retry;
    case PromptAnswer::Ignore:
        return QMessageBox::Ignore;
    case PromptAnswer::None:
        break;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon toIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Texts break lines with CR, LF or both; a label breaks them at LF only.
QString displayText(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// "Files (*.XIF)" lists upper-case names only on a file system that tells case apart; a pattern is
// offered in both cases, as a Windows dialog would match it.
QString anyCaseFilter(const QString &filter)
{
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return filter;
    QStringList patterns = filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &pattern : QStringList(patterns)) {
        for (const QString &variant : {pattern.toLower(), pattern.toUpper()}) {
            if (!patterns.contains(variant))
                patterns.append(variant);
        }
    }
    return filter.left(open + 1) + patterns.join(QLatin1Char(' ')) + filter.mid(close);
}
} // namespace

PromptAnswer MessageBoxPrompts::ask(const PromptRequest &request)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (request.buttons == PromptButtons::YesNo)
        buttons = QMessageBox::Yes | QMessageBox::No;
    else if (request.buttons == PromptButtons::AbortRetryIgnore)
        buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;

    QMessageBox box(toIcon(request.icon), request.title, displayText(request.text), buttons,
                    QApplication::activeWindow());
    if (request.defaultButton != PromptAnswer::None)
        box.setDefaultButton(toButton(request.defaultButton));
    // Each button has its Alt key (the toolkit gives Abort, Retry and Ignore none); OK is Enter's.
    const std::pair<QMessageBox::StandardButton, const char *> captions[] = {
        {QMessageBox::Yes, "&Yes"},
        {QMessageBox::No, "&No"},
        {QMessageBox::Abort, "&Abort"},
        {QMessageBox::Retry, "&Retry"},
        {QMessageBox::Ignore, "&Ignore"}};
    for (const auto &[button, caption] : captions) {
        if (QAbstractButton *shown = box.button(button))
            shown->setText(QString::fromLatin1(caption));
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    case QMessageBox::Abort:
        return PromptAnswer::Abort;
    case QMessageBox::Retry:
        return PromptAnswer::Retry;
    case QMessageBox::Ignore:
        return PromptAnswer::Ignore;
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    default:
        return PromptAnswer::None;
    }
}

QString MessageBoxPrompts::chooseFile(const FileRequest &request)
{
    if (request.save)
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), request.title, request.folder,
                                            request.filter);
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), request.title, request.folder,
                                        anyCaseFilter(request.filter));
}
