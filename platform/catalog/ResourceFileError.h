#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A resource file (type file, functional profile file) or catalog index that cannot be read:
// which file, which line (0 when not tied to a line) and why.
class ResourceFileError : public std::exception
{
public:
    ResourceFileError(QString file, int line, QString reason);

    const QString &file() const { return m_file; }
    int line() const { return m_line; }
    const QString &reason() const { return m_reason; }
    QString message() const; // "<file>:<line>: <reason>"
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_file;
    int m_line;
    QString m_reason;
    QByteArray m_what;
};
