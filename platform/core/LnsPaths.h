#pragma once

#include <QString>

// Where the platform keeps its state, and how the Windows-style paths that the plug-in builds
// ("<LonWorks Path>\types\User\...") become Linux paths.
namespace LnsPaths {

// $LNS_ROOT, or $XDG_DATA_HOME/lns when it is unset.
QString root();
// The registry store, $LNS_ROOT/registry.db.
QString registryFile();
// The LonWorks folder that `lns setup` creates and records as "LonWorks Path".
QString defaultLonWorksFolder();

// Turns a path written with "\" or "/" separators into a local path. Elements that do not exist
// with their exact spelling are looked up in their parent folder without regard to case, so
// "<LonWorks>\types" finds "<LonWorks>/Types". Elements that exist in no spelling are kept as written.
QString toLocal(const QString &path);

// A file or folder name from outside (network, device, file name) that may be joined to a folder:
// not empty, not "." or "..", and without separators or control characters (NUL, tab, CR, LF, ...).
bool isSafeName(const QString &name);

// The name for a message: control characters shown as "\xNN" (or "\uNNNN"), so a refused name cannot
// break the message's line or steer the terminal that shows it.
QString printableName(const QString &name);

// folder + "/" + name when the name is safe; an empty string otherwise.
QString childPath(const QString &folder, const QString &name);

// The folder of the parameter files (one subfolder per network): the "LonWorks Path" up to its first
// "LonWorks" element (found without regard to case, "/" or "\" before and after it) followed by
// "/Lm/Drawings", with "/" separators. Empty when the path has no such element. For example
// "/srv/lns/LonWorks" gives "/srv/lns/Lm/Drawings", "D:\Tools\lonworks\" gives "D:/Tools/Lm/Drawings".
QString drawingsFolder(const QString &lonWorksPath);

} // namespace LnsPaths
