#include "FileError.h"

FileError::FileError(QString file, int line, QString reason)
    : m_file(std::move(file)), m_line(line), m_reason(std::move(reason)), m_what(message().toUtf8())
{}

QString FileError::message() const
{
    return QStringLiteral("%1:%2: %3").arg(m_file).arg(m_line).arg(m_reason);
}
