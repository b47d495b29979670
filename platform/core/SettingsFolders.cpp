#include "SettingsFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef ZX_SITE_SETTINGS_DIR
#error "ZX_SITE_SETTINGS_DIR is set by the build"
#endif

namespace SettingsFolders {

QString userFolder()
{
    // Honours XDG_CONFIG_HOME and falls back to ~/.config when it is unset or empty.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/zx01");
}

QString siteFolder()
{
    return QStringLiteral(ZX_SITE_SETTINGS_DIR);
}

bool makeUserFolder(QString *error)
{
    const QString folder = userFolder();
    if (QFileInfo(folder).isDir())
        return true;
    if (QDir().mkpath(folder))
        return true;
    if (error) {
        // mkpath gives no reason; the nearest existing parent tells whether it is a file or not writable.
        QString parent = folder;
        while (!parent.isEmpty() && !QFileInfo::exists(parent))
            parent = QFileInfo(parent).path();
        const QFileInfo blocking(parent);
        *error = blocking.isDir() ? QStringLiteral("the folder %1 cannot be made: %2 is not writable")
                                        .arg(folder, QDir::toNativeSeparators(parent))
                                  : QStringLiteral("the folder %1 cannot be made: %2 is not a folder")
                                        .arg(folder, QDir::toNativeSeparators(parent));
    }
    return false;
}

QString findFile(const QStringList &folders, const QString &name)
{
    for (const QString &folder : folders) {
        const QString path = folder + QLatin1Char('/') + name;
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QStringList markerFolders(const QString &programFolder)
{
    return {programFolder, userFolder(), siteFolder()};
}

} // namespace SettingsFolders
