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

QString drawingsFolder(const QString &lonWorksPath)
{
    const QString element = QStringLiteral("lonworks");
    const auto isSeparator = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
    for (qsizetype at = 0; at < lonWorksPath.size(); ++at) {
        if (!isSeparator(lonWorksPath.at(at)))
            continue;
        const qsizetype end = at + 1 + element.size();
        if (end > lonWorksPath.size() ||
            QStringView(lonWorksPath).mid(at + 1, element.size()).compare(element, Qt::CaseInsensitive) != 0)
            continue;
        // A whole element only: "/LonWorksData" is not the LonWorks folder.
        if (end < lonWorksPath.size() && !isSeparator(lonWorksPath.at(end)))
            continue;
        QString prefix = lonWorksPath.left(at);
        prefix.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return prefix + QStringLiteral("/Lm/Drawings");
    }
    return QString();
}

} // namespace LnsPaths
