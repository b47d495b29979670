#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Where the programs find the files that come with them (the controller's interface file and its
// compiled form): beside the executable, as in the build tree or a copy such as the demo's, else in the
// program's data folder. An installation puts that folder at "<bindir>/../share/zx01"; it is found from
// the executable's own folder, so a package unpacked anywhere works as well as one installed in /usr.
namespace ProgramFolders {

// The data folder that belongs to a program folder (cleaned, whether it exists or not).
QString dataFolder(const QString &programFolder);
// The first of "<programFolder>/<name>" and "<dataFolder>/<name>" that is a file; empty when neither is.
QString findFile(const QString &programFolder, const QString &name);
// The same for the running program's folder.
QString findFile(const QString &name);
// Where the running program looks for a module it loads when first needed: the installed modules'
// folder ("<bindir>/../lib/<arch>/zx01"), the build tree's lib/zx01 and the program's own folder (a
// copy such as the demo's), each once, in this order.
QStringList moduleFolders();
// The addresses of the symbols in the first module of that file name in moduleFolders() that exports
// them all, loaded for good (never unloaded: what it makes may live until the process ends). Empty with
// the reason (each file tried and why, or the folders looked in) when none does.
QList<QFunctionPointer> resolveInModule(const QString &fileName, const QList<const char *> &symbols,
                                        QString *reason);

} // namespace ProgramFolders
