#include "LnsPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace LnsPaths {

QString root()
{
    const QString fromEnvironment = qEnvironmentVariable("LNS_ROOT");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/lns");
}

QString registryFile()
{
    return root() + QStringLiteral("/registry.db");
}

QString defaultLonWorksFolder()
{
    return root() + QStringLiteral("/LonWorks");
}

QString toLocal(const QString &path)
{
    QString unified = path;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool absolute = unified.startsWith(QLatin1Char('/'));
    const QStringList elements = unified.split(QLatin1Char('/'), Qt::SkipEmptyParts);

    QString current = absolute ? QStringLiteral("/") : QString();
    for (const QString &element : elements) {
        QString next = current.isEmpty() || current.endsWith(QLatin1Char('/'))
                           ? current + element
                           : current + QLatin1Char('/') + element;
        if (!QFileInfo::exists(next)) {
            const QDir parent(current.isEmpty() ? QStringLiteral(".") : current);
            const QStringList entries =
                parent.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString &entry : entries) {
                if (entry.compare(element, Qt::CaseInsensitive) == 0) {
                    next = parent.path() == QStringLiteral(".") && current.isEmpty()
                               ? entry
                               : (current.endsWith(QLatin1Char('/')) ? current + entry
                                                                     : current + QLatin1Char('/') + entry);
                    break;
                }
            }
        }
        current = next;
    }
    return current;
}

bool isSafeName(const QString &name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    // Control characters (NUL, tab, line breaks, escape, C1 codes) would end up in folder names and
    // in the line-based listings and files that name them.
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString printableName(const QString &name)
{
    QString shown;
    for (const QChar c : name) {
        if (c.category() != QChar::Other_Control)
            shown += c;
        else if (c.unicode() < 0x100)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return shown;
}

QString childPath(const QString &folder, const QString &name)
{
    if (!isSafeName(name))
        return QString();
    return folder + QLatin1Char('/') + name;
}

} // namespace LnsPaths
