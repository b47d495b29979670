#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The content of one INI ("profile") file held in memory, read and changed by the rules ProfileFile
// describes. Many writes into one file cost one read and one write of the file this way: a snapshot
// of a device writes 64 keys, and each single profile write would read and replace the whole file.
class ProfileText
{
public:
    explicit ProfileText(const QByteArray &bytes = QByteArray());

    // The value of the key as ProfileFile::readString gives it (bufferSize characters with the
    // terminating zero).
    QString read(const QString &section, const QString &key, const QString &defaultValue,
                 int bufferSize = 255) const;
    // Replaces the key's value in place or adds the key (and its section) as ProfileFile::writeString
    // does; false, with nothing changed, for a name or value it refuses.
    bool write(const QString &section, const QString &key, const QString &value);

    // The file's bytes: every line not written keeps its bytes.
    QByteArray bytes() const;

    // One line of the file: its bytes as they were (ending included) and what the reader sees in it.
    struct Line
    {
        enum Kind { Section, Key, Other };
        QByteArray raw;
        QByteArray ending;
        Kind kind = Other;
        QString name;  // section or key name, trimmed
        QString value; // key lines: the value, trimmed
    };

private:
    QList<Line> m_lines;
};
