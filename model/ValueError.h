#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A value text that a transform cannot work on (a tolerance without its second part, a bit list too
// short for the item to be replaced). The window shows the description in its error message box.
class ValueError : public std::exception
{
public:
    explicit ValueError(QString description);

    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    QByteArray m_what;
};
