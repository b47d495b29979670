#include "StaleRegistration.h"

#include "ActivationFile.h"
#include "PlugInRegistration.h"
#include "platform/registry/CRegistry.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The first argument of an Exec line as the bus splits it: a word up to a blank, or a double-quoted
// text in which a backslash takes the next character as it is (the form ActivationFile writes).
QString firstArgument(const QString &exec)
{
    const QString text = exec.trimmed();
    if (!text.startsWith(QLatin1Char('"')))
        return text.section(QLatin1Char(' '), 0, 0);
    QString argument;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"'))
            return argument;
        if (c == QLatin1Char('\\') && i + 1 < text.size())
            argument += text.at(++i);
        else
            argument += c;
    }
    return QString(); // an unclosed quote starts nothing
}

} // namespace

QString StaleRegistration::registeredProgram()
{
    QFile file(ActivationFile::filePath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // A service file is a few lines; more than this is not one of ours.
    const QStringList lines = QString::fromUtf8(file.read(64 * 1024)).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("Exec=")))
            return firstArgument(line.mid(5));
    }
    return QString();
}

QString StaleRegistration::goneProgram()
{
    const QString program = registeredProgram();
    if (program.isEmpty())
        return QString();
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable() ? QString() : program;
}

bool StaleRegistration::remove(QString &error)
{
    // The record first: an activation file without a record is what a director never reaches, while a
    // record without its file would name a plug-in that cannot start.
    CRegistry registry;
    if (!registry.beginUpdate()) {
        error = QStringLiteral("the registry store cannot be written: ") + registry.errorText();
        return false;
    }
    const bool deleted = registry.DeleteMachineKey(PlugInRegistration::plugInKey());
    if (!deleted && registry.deletionFailed()) {
        error = QStringLiteral("the plug-in's record cannot be removed: ") + registry.errorText();
        registry.cancelUpdate();
        return false;
    }
    if (!registry.commitUpdate()) {
        error = QStringLiteral("the plug-in's record cannot be removed: ") + registry.errorText();
        return false;
    }
    return ActivationFile::remove(error);
}

QString StaleRegistration::question(const QString &program)
{
    return QStringLiteral(
               "The plug-in is registered for this user as %1, which is gone (removed without "
               "deregistering). Remove that registration (the activation file %2 and the plug-in's "
               "record)?")
        .arg(program, ActivationFile::filePath());
}
