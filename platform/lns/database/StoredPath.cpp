#include "StoredPath.h"

#include "platform/core/LnsPaths.h"

#include <QDir>

namespace lns {

namespace {

QString rootFolder()
{
    QString root = QDir::fromNativeSeparators(LnsPaths::root());
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

// A relative path of ours: not empty, not from the root ("/..."), and not of a Windows drive ("C:...",
// "\\server\...") that a plug-in may have written.
bool isOurs(const QString &path)
{
    return !path.isEmpty() && !path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1Char('\\')) &&
           !(path.size() > 1 && path.at(1) == QLatin1Char(':'));
}

} // namespace

QString StoredPath::stored(const QString &path)
{
    const QString root = rootFolder();
    const QString local = QDir::fromNativeSeparators(path);
    if (root.isEmpty() || root == QStringLiteral("/") || !local.startsWith(root + QLatin1Char('/')))
        return path;
    const QString relative = local.mid(root.size() + 1);
    return isOurs(relative) ? relative : path;
}

QString StoredPath::resolved(const QString &stored)
{
    if (!isOurs(stored))
        return stored;
    return rootFolder() + QLatin1Char('/') + stored;
}

} // namespace lns
