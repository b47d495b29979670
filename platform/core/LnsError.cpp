#include "LnsError.h"

LnsError::LnsError(int number, QString description, QString source)
    : m_number(number), m_description(std::move(description)), m_source(std::move(source)),
      m_what(QStringLiteral("error %1 (%2): %3").arg(m_number).arg(m_source, m_description).toUtf8())
{}

QString LnsError::nameInText(const QString &name)
{
    if (name.size() <= MaxNameInText)
        return name;
    return name.left(MaxNameInText) + QStringLiteral("... (cut, %1 characters in all)").arg(name.size());
}

QString LnsError::nameTooLongText(qsizetype length)
{
    return QStringLiteral("Invalid procedure call or argument: a name of %1 characters (at most %2)")
        .arg(length)
        .arg(MaxName);
}

QString LnsError::describeCurrent()
{
    try {
        throw;
    } catch (const LnsError &error) {
        return error.description();
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
