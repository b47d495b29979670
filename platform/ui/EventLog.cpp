#include "EventLog.h"

#include "PromptService.h"
#include "platform/core/AtomicFile.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
}

EventLog::EventLog(QWidget *parent) : QWidget(parent), m_view(new QListWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setObjectName(QStringLiteral("EchLogView"));
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
}

void EventLog::addMessage(const QString &text)
{
    add(text, false);
}

void EventLog::addError(const QString &text)
{
    add(text, true);
}

void EventLog::add(const QString &text, bool error)
{
    const Entry entry{QDateTime::currentDateTime(), error, text};
    m_entries.append(entry);
    auto *item =
        new QListWidgetItem(entry.time.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("  ") + text);
    // A long line is cut at the log's edge; its tooltip holds the whole line, as a saved file has it.
    item->setToolTip(fileLine(entry));
    if (error) {
        item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxCritical));
        item->setForeground(errorColourOn(m_view->palette().color(QPalette::Base)));
    }
    m_view->addItem(item);
    m_view->scrollToBottom();
}

void EventLog::ClearEntries()
{
    m_entries.clear();
    m_view->clear();
}

bool EventLog::SaveEntries()
{
    if (m_lastFile.isEmpty())
        return SaveEntriesAs();
    return saveTo(m_lastFile);
}

bool EventLog::SaveEntriesAs()
{
    const QString folder = m_lastFile.isEmpty() ? QDir::homePath() : QFileInfo(m_lastFile).absolutePath();
    const QString path = PromptService::instance().chooseFile(
        {QStringLiteral("Save Log As"), folder, QStringLiteral("Log files (*.log)"), true});
    if (path.isEmpty())
        return false;
    if (!saveTo(path))
        return false;
    m_lastFile = path;
    return true;
}

QString EventLog::fileLine(const Entry &entry)
{
    return entry.time.toString(kTimeFormat) + QStringLiteral("  ") +
           (entry.error ? QStringLiteral("Error: ") : QString()) + entry.text;
}

bool EventLog::saveTo(const QString &path)
{
    // Written beside and renamed, so a failed save leaves an earlier file whole.
    QString text;
    for (const Entry &entry : m_entries)
        text += fileLine(entry) + QLatin1Char('\n');
    QString error;
    if (AtomicFile::write(path, text.toUtf8(), &error))
        return true;
    Prompt::tell(QStringLiteral("The log could not be saved to ") + path + QStringLiteral(": ") + error,
                 QStringLiteral("Event Log"), PromptIcon::Error);
    return false;
}
