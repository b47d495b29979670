/*
 * Writes and deletes the session bus activation file for the automation server. servicesFolder and
 * filePath build the location from the user's generic data folder and the program identifier.
 * content builds the service text, passing the executable's absolute path through execArgument.
 * write creates the folder first and then replaces the file atomically. remove deletes the file
 * only when it exists. Each failure returns false and puts a readable reason in the caller's
 * string.
 */
#include "ActivationFile.h"

#include "RegistrationTexts.h"
#include "platform/core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The bus splits the Exec line like a shell: a path with blanks or quoting characters is given in
// double quotes, with the characters that stay special inside them escaped.
QString execArgument(const QString &path)
{
    // These characters never need quoting; any other character, such as a blank, a quote or a
    // non-ASCII letter, makes the whole path quoted.
    static const QString plain =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:@%");
    // An empty path is quoted too, which yields "" so the Exec line still carries an argument.
    bool quote = path.isEmpty();
    for (const QChar c : path)
        quote = quote || !plain.contains(c);
    if (!quote)
        return path;
    QString escaped;
    for (const QChar c : path) {
        // Only these four characters are escaped. For example, /opt/my app/$x becomes "/opt/my
        // app/\$x".
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('$') || c == QLatin1Char('`'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

QString ActivationFile::servicesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/dbus-1/services");
}

QString ActivationFile::filePath()
{
    return servicesFolder() + QLatin1Char('/') + RegistrationTexts::programIdentifier() +
           QStringLiteral(".service");
}

QString ActivationFile::content(const QString &executable)
{
    return QStringLiteral("[D-BUS Service]\nName=") + RegistrationTexts::programIdentifier() +
           QStringLiteral("\nExec=") + execArgument(QFileInfo(executable).absoluteFilePath()) +
           QStringLiteral(" -Embedding\n");
}

bool ActivationFile::write(const QString &executable, QString &error)
{
    if (!QDir().mkpath(servicesFolder())) {
        error = QStringLiteral("cannot create the folder ") + servicesFolder();
        return false;
    }
    QString reason;
    if (!AtomicFile::write(filePath(), content(executable).toUtf8(), &reason)) {
        error = QStringLiteral("cannot write ") + filePath() + QStringLiteral(": ") + reason;
        return false;
    }
    return true;
}

bool ActivationFile::remove(QString &error)
{
    QFile file(filePath());
    if (!file.exists())
        return true;
    if (!file.remove()) {
        error = QStringLiteral("cannot remove ") + filePath() + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}
