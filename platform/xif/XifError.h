#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A device interface file (or its compiled form) that cannot be read: which file, which line
// (0 when the problem is not tied to a line) and why.
class XifError : public std::exception
{
public:
    XifError(QString file, int line, QString reason);

    const QString &file() const { return m_file; }
    int line() const { return m_line; }
    const QString &reason() const { return m_reason; }
    // "<file>:<line>: <reason>", the form XIF32BIN prints.
    QString message() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_file;
    int m_line;
    QString m_reason;
    QByteArray m_what;
};
