#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A file from outside that cannot be read: which file, which line (0 when the problem is not tied
// to a line) and why. Each file kind derives its own error type, so callers catch just the kind
// they expect.
class FileError : public std::exception
{
public:
    FileError(QString file, int line, QString reason);

    const QString &file() const { return m_file; }
    int line() const { return m_line; }
    const QString &reason() const { return m_reason; }
    // "<file>:<line>: <reason>", the form the command-line tools print.
    QString message() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_file;
    int m_line;
    QString m_reason;
    QByteArray m_what;
};
