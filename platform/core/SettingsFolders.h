#pragma once

#include <QString>
#include <QStringList>

// Where the plug-in keeps what a user or a site chooses, as Linux programs do: each user's settings in
// $XDG_CONFIG_HOME/zx01 (default ~/.config/zx01), written by the program; the site's defaults in
// /etc/zx01 (a conffile of the package, changed by the administrator only). The program's own folder
// is never written: installed it belongs to root and is shared by every user.
namespace SettingsFolders {

// The user's settings folder, $XDG_CONFIG_HOME/zx01 (whether it exists or not).
QString userFolder();
// The site's settings folder, /etc/zx01 unless the build chose another (ZX_SITE_SETTINGS_DIR).
QString siteFolder();
// Makes the user's settings folder when it does not exist; false with the reason when it cannot be.
bool makeUserFolder(QString *error);
// The first "<folder>/<name>" of the folders that is a file; empty when none is.
QString findFile(const QStringList &folders, const QString &name);
// Where a marker file is looked for, in this order: the program's own folder (a copy run from a folder,
// such as the demo's, carries its marker beside it), the user's settings folder, the site's.
QStringList markerFolders(const QString &programFolder);

} // namespace SettingsFolders
