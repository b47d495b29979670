#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A snapshot that cannot be compared: the parameter file is missing or unreadable, is not a text file,
// lacks the section, or the section lacks values. The description says which, naming the file.
class SnapshotError : public std::exception
{
public:
    explicit SnapshotError(QString description);

    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    QByteArray m_what;
};
