#pragma once

#include <QString>
#include <exception>

// An error raised by a platform operation or by the plug-in towards a director: a number, a description
// and the name of its source, as automation errors carry them.
class LnsError : public std::exception
{
public:
    LnsError(int number, QString description, QString source = defaultSource());

    int number() const { return m_number; }
    const QString &description() const { return m_description; }
    const QString &source() const { return m_source; }
    const char *what() const noexcept override { return m_what.constData(); }

    static QString defaultSource() { return QStringLiteral("LNS Object Server"); }

    // Longest outside name (a network, an object path, a property) that an error text repeats whole.
    static constexpr int MaxNameInText = 256;
    // The name as an error text shows it: unchanged up to MaxNameInText characters, else its first
    // MaxNameInText characters marked as cut, so a huge name never makes a huge error reply.
    static QString nameInText(const QString &name);

    // Longest name (a network, an object path, a property, an interface) the program takes from
    // outside. A longer one is refused where it comes in, before anything copies or searches it.
    static constexpr int MaxName = 4096;
    // The refusal of such a name: its length, never the name itself.
    static QString nameTooLongText(qsizetype length);

    // Inside a catch block: the description of the exception being handled, whatever its type.
    static QString describeCurrent();

private:
    int m_number;
    QString m_description;
    QString m_source;
    QByteArray m_what;
};
