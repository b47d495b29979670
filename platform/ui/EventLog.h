#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

class QListWidget;

// The event log of the device window: timestamped message and error lines that the user can clear
// and save to a file. Error lines show an error icon in red and carry "Error: " in saved files. Each
// line's tooltip holds it whole.
class EventLog : public QWidget
{
    Q_OBJECT
public:
    struct Entry
    {
        QDateTime time;
        bool error = false;
        QString text;
    };

    explicit EventLog(QWidget *parent = nullptr);

    // The text colour of error lines: a red dark enough to read on the log's white ground.
    static QColor errorColour() { return QColor(192, 0, 0); }
    // The red of error lines on the given ground: errorColour() on a light one, a light red on a dark one
    // (a dark desktop palette), where the dark red would not read.
    static QColor errorColourOn(const QColor &ground)
    {
        return ground.lightness() >= 128 ? errorColour() : QColor(255, 140, 140);
    }

    void addMessage(const QString &text);
    void addError(const QString &text);

    void ClearEntries();
    // Saves to the file of the last save; asks for a file the first time. False when the user
    // cancelled or the file could not be written (that is reported to the user).
    bool SaveEntries();
    // Always asks for the file.
    bool SaveEntriesAs();

    const QList<Entry> &entries() const { return m_entries; }
    QString lastFile() const { return m_lastFile; }
    // One line of a saved file.
    static QString fileLine(const Entry &entry);

private:
    void add(const QString &text, bool error);
    bool saveTo(const QString &path);

    QListWidget *m_view;
    QList<Entry> m_entries;
    QString m_lastFile;
};
