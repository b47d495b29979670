/*
 * Prepares LNS_ROOT for `lns setup`. runSetup accepts only `--server CONNECTION` or
 * `--remove-stale`, then runs four steps in a fixed order: the folders, the "LonWorks Path"
 * registry value, the resource files and the converter. The first step that returns false ends the
 * command with exit 1. Each step compares what exists with what it wants, then prints "exists",
 * "unchanged" or what it did on the standard output, and any error on the standard error. After
 * "setup done", it may record a site server, then offers to remove a stale registration and to
 * register the plug-in. It asks only when both stdin and stdout are terminals.
 */
#include "LnsCommands.h"

#include "platform/catalog/ResourceInstaller.h"
#include "platform/core/LnsError.h"
#include "platform/core/LnsPaths.h"
#include "platform/core/ProgramFolders.h"
#include "platform/lns/database/DatabaseLocation.h"
#include "platform/lns/database/NetworkDatabase.h"
#include "platform/registry/RegistryStore.h"
#include "registration/PlugInRegistration.h"
#include "registration/StaleRegistration.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <functional>
#include <unistd.h>
#include <vector>

// `lns setup`: prepares LNS_ROOT as an LNS installation would leave a machine. Every step checks what is
// there first, so running it again changes nothing and says so.

namespace {

// The same key and value name are used to read the current value, to write it and to show it in
// messages.
const QString LonWorksKey = QStringLiteral("SOFTWARE\\LonWorks");
const QString LonWorksPathValue = QStringLiteral("LonWorks Path");

// One step: prints what it did; false stops the setup.
using SetupStep = std::function<bool(QTextStream &out, QTextStream &err)>;

bool ensureFolder(const QString &path, QTextStream &out, QTextStream &err)
{
    if (QFileInfo(path).isDir()) {
        out << "folder exists: " << path << '\n';
        return true;
    }
    if (!QDir().mkpath(path)) {
        err << "lns setup: cannot create the folder " << path << '\n';
        return false;
    }
    out << "created folder: " << path << '\n';
    return true;
}

// Each folder is checked on its own, parents before children, so every folder gets its own
// "exists" or "created" line. The first failure stops the step.
bool createFolders(QTextStream &out, QTextStream &err)
{
    const QString lonWorks = LnsPaths::defaultLonWorksFolder();
    const QStringList folders = {
        LnsPaths::root(),
        lonWorks,
        lonWorks + QStringLiteral("/Types"),
        lonWorks + QStringLiteral("/bin"),
        lonWorks + QStringLiteral("/ObjectServer"),
        lonWorks + QStringLiteral("/Database"),
        LnsPaths::root() + QStringLiteral("/Lm/Drawings"),
    };
    for (const QString &folder : folders) {
        if (!ensureFolder(folder, out, err))
            return false;
    }
    return true;
}

// Counts as unchanged only when the value exists, is a string and its bytes equal the folder in
// UTF-8. A number, or a different path, is overwritten.
bool recordLonWorksPath(QTextStream &out, QTextStream &err)
{
    const QString folder = LnsPaths::defaultLonWorksFolder();
    const QString shown = QStringLiteral("HKLM\\") + LonWorksKey + QStringLiteral(" \"") + LonWorksPathValue +
                          QStringLiteral("\" = ") + folder;
    RegistryStore store;
    if (!store.isOpen()) {
        err << "lns setup: cannot open the registry store: " << store.errorText() << '\n';
        return false;
    }
    const std::optional<RegistryStore::Value> current =
        store.value(RegistryStore::LocalMachine, LonWorksKey, LonWorksPathValue);
    if (current && current->type == RegistryStore::Type::String && current->data == folder.toUtf8()) {
        out << "value unchanged: " << shown << '\n';
        return true;
    }
    if (!store.setString(RegistryStore::LocalMachine, LonWorksKey, LonWorksPathValue, folder)) {
        err << "lns setup: cannot write " << shown << ": " << store.errorText() << '\n';
        return false;
    }
    out << "set value: " << shown << '\n';
    return true;
}

// installResourceFiles signals failure with LnsError. It is caught here and turned into a false
// step, so runSetup exits with 1.
bool installResources(QTextStream &out, QTextStream &err)
{
    try {
        installResourceFiles(LnsPaths::defaultLonWorksFolder());
    } catch (const LnsError &error) {
        err << "lns setup: " << error.description() << '\n';
        return false;
    }
    out << "resource files installed: " << LnsPaths::defaultLonWorksFolder() << '/'
        << ResourceInstaller::relativeSetFolder() << '\n';
    return true;
}

// A file that cannot be opened hashes to an empty array. addData reads the whole file through the
// device.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// The converter is built beside `lns`; an installation keeps it in the LonWorks folder's bin/.
bool installConverter(QTextStream &out, QTextStream &err)
{
    // The source must lie beside the running `lns`. Its absence fails the step rather than being
    // skipped.
    const QString source = QCoreApplication::applicationDirPath() + QStringLiteral("/XIF32BIN");
    const QString target = LnsPaths::defaultLonWorksFolder() + QStringLiteral("/bin/XIF32BIN");
    if (!QFileInfo::exists(source)) {
        err << "lns setup: the converter " << source << " was not built\n";
        return false;
    }
    // Comparing SHA-256 of the contents means a rebuild with identical bytes reports "unchanged".
    if (QFileInfo::exists(target) && fileHash(source) == fileHash(target)) {
        out << "converter unchanged: " << target << '\n';
        return true;
    }
    // The copy goes to a ".new" file first, and the old target is replaced only after the copy and
    // permissions succeed. A leftover ".new" file is removed first, because QFile::copy does not
    // overwrite.
    const QString partial = target + QStringLiteral(".new");
    QFile::remove(partial);
    // Copying the source's permissions keeps the converter executable. If any step fails, the
    // partial file is removed.
    if (!QFile::copy(source, partial) || !QFile::setPermissions(partial, QFile::permissions(source)) ||
        (QFileInfo::exists(target) && !QFile::remove(target)) || !QFile::rename(partial, target)) {
        QFile::remove(partial);
        err << "lns setup: cannot install the converter as " << target << '\n';
        return false;
    }
    out << "installed converter: " << target << '\n';
    return true;
}

// The site server: its database is reached (and its schema made) before the machine is pointed at it,
// so a wrong connection string changes nothing. Empty: back to the embedded file.
bool recordServer(const QString &connection, QTextStream &out, QTextStream &err)
{
    // Building the description reaches the server first. An LnsError from it returns before
    // setServerSetting, so a bad connection leaves the setting as it was.
    QString description;
    if (connection.isEmpty()) {
        description = QStringLiteral("embedded file ") +
                      lns::DatabaseLocation::configured(LnsPaths::defaultLonWorksFolder()).filePath();
    } else {
        try {
            description = lns::NetworkDatabase(lns::DatabaseLocation::server(connection)).description();
        } catch (const LnsError &error) {
            err << "lns setup: " << error.description() << "; the setting was not changed\n";
            return false;
        }
    }
    QString error;
    // An empty connection is passed on too, and the output then reads "removed value". The
    // database goes back to the embedded file named above.
    if (!lns::DatabaseLocation::setServerSetting(connection, error)) {
        err << "lns setup: cannot write " << lns::DatabaseLocation::settingName() << ": " << error << '\n';
        return false;
    }
    out << (connection.isEmpty() ? QStringLiteral("removed value: ") : QStringLiteral("set value: "))
        << lns::DatabaseLocation::settingName()
        << (connection.isEmpty() ? QString() : QStringLiteral(" = ") + connection) << '\n'
        << "network database: " << description << '\n';
    return true;
}

// A registration whose program is gone (a package removed without deregistering) makes every director's
// start fail. Found, it is offered for removal on a terminal and named otherwise; with --remove-stale it
// is removed without a question.
bool offerStaleRemoval(bool removeWithoutAsking, QTextStream &out, QTextStream &err)
{
    // An empty name means no registration of a missing program was found.
    const QString gone = StaleRegistration::goneProgram();
    if (gone.isEmpty()) {
        if (removeWithoutAsking)
            out << "no registration of a program that is gone\n";
        return true;
    }
    if (!removeWithoutAsking) {
        // Without a terminal on both stdin and stdout, the command is only named and the step
        // still succeeds, so a script never waits.
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
            out << "the plug-in is registered for this user as " << gone
                << ", which is gone; to remove that registration: lns setup --remove-stale\n";
            return true;
        }
        out << StaleRegistration::question(gone) << " [Y/n] " << Qt::flush;
        // A null line (end of input) keeps the registration. A bare Enter or any answer starting
        // with y or Y removes it.
        const QString answer = QTextStream(stdin).readLine();
        if (answer.isNull() || !(answer.trimmed().isEmpty() ||
                                 answer.trimmed().startsWith(QLatin1Char('y'), Qt::CaseInsensitive))) {
            out << "kept; to remove it later: lns setup --remove-stale\n";
            return true;
        }
    }
    QString error;
    // A failed removal makes runSetup exit with 1, even though "setup done" has already been
    // printed.
    if (!StaleRegistration::remove(error)) {
        err << "lns setup: the registration of " << gone << " was not removed: " << error << '\n';
        return false;
    }
    out << "removed the registration of " << gone << '\n';
    return true;
}

// The plug-in comes with lns in one package, which registers nothing: the registration belongs to each
// user's LNS_ROOT. Installed (its data folder lies beside the programs' folder) but not registered here,
// it is offered on a terminal and named otherwise, so a script never waits for an answer.
bool offerRegistration(QTextStream &out, QTextStream &err)
{
    // The plug-in counts as installed only when zx01 beside `lns` is executable and Zx01.xif
    // exists in the data folder.
    const QString folder = QCoreApplication::applicationDirPath();
    const QString plugIn = folder + QStringLiteral("/zx01");
    const bool installed =
        QFileInfo(plugIn).isExecutable() &&
        QFileInfo(ProgramFolders::dataFolder(folder) + QStringLiteral("/Zx01.xif")).isFile();
    if (!installed)
        return true;
    RegistryStore store;
    // The plug-in counts as registered when the default value of the plug-in key under HKLM is a
    // non-empty string.
    if (!store.stringValue(RegistryStore::LocalMachine, PlugInRegistration::plugInKey(), QString()).isEmpty())
        return true;

    const QString command = QStringLiteral("zx01 /regplugin");
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        out << "the plug-in zx01 is installed but not registered for this user; to register it: " << command
            << '\n';
        return true;
    }
    out << "The plug-in zx01 is installed but not registered for this user. Register it now (" << command
        << ")? [Y/n] " << Qt::flush;
    const QString answer = QTextStream(stdin).readLine();
    if (answer.isNull() ||
        !(answer.trimmed().isEmpty() || answer.trimmed().startsWith(QLatin1Char('y'), Qt::CaseInsensitive))) {
        out << "not registered; to register it later: " << command << '\n';
        return true;
    }
    // ForwardedChannels lets the plug-in's own output and errors reach the user directly.
    // waitForFinished(-1) waits with no time limit and returns false if the program does not
    // start.
    QProcess registration;
    registration.setProcessChannelMode(QProcess::ForwardedChannels);
    registration.start(plugIn, {QStringLiteral("/regplugin")});
    if (!registration.waitForFinished(-1) || registration.exitStatus() != QProcess::NormalExit ||
        registration.exitCode() != 0) {
        err << "lns setup: " << command << " failed; the setup itself is done\n";
        return false;
    }
    out << "registered the plug-in for this user: " << command << '\n';
    return true;
}

} // namespace

QString setupHelp()
{
    return QStringLiteral(
        "Usage: lns setup [--server CONNECTION | --remove-stale]\n"
        "  Prepares LNS_ROOT as an LNS installation leaves a machine: the LonWorks folder with its\n"
        "  subfolders Types, bin, ObjectServer and Database, the parameter file folder Lm/Drawings, the\n"
        "  registry value \"LonWorks Path\", the controller's resource files in the resource catalog\n"
        "  and the converter XIF32BIN in the LonWorks folder's bin. Running it again changes nothing and\n"
        "  says so.\n"
        "\n"
        "  When the plug-in zx01 is installed but not registered for this user, it asks whether to\n"
        "  register it (zx01 /regplugin) if it runs on a terminal, and otherwise prints that command.\n"
        "  Before that, a registration whose program is gone (a package removed without zx01\n"
        "  /deregplugin) is offered for removal the same way: its activation file and its record.\n"
        "\n"
        "  --server CONNECTION  keep the network database on a PostgreSQL site server, named by a libpq\n"
        "                       connection string (\"postgresql://lns@dbhost/site\",\n"
        "                       \"host=/run/postgresql dbname=site\"). Its password, if any, belongs in\n"
        "                       ~/.pgpass or the file PGPASSFILE names, never in the string.\n"
        "  --server ''          back to the embedded database file.\n"
        "  --remove-stale       remove a registration whose program is gone without asking.\n");
}

int runSetup(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // --server needs exactly one argument after it, and --remove-stale must stand alone, so
    // combining the two is a usage error (exit 2).
    const bool server = args.size() == 2 && args[0] == QStringLiteral("--server");
    const bool removeStale = args == QStringList{QStringLiteral("--remove-stale")};
    if (!args.isEmpty() && !server && !removeStale) {
        err << "lns setup: takes no arguments but --server CONNECTION or --remove-stale\n" << setupHelp();
        return 2;
    }
    // The connection is trimmed, so `--server ''` or blanks mean the embedded file. Only a
    // non-empty string is checked by rejectionOf.
    const QString connection = server ? args[1].trimmed() : QString();
    if (!connection.isEmpty()) {
        const QString rejection = lns::DatabaseLocation::rejectionOf(connection);
        if (!rejection.isEmpty()) {
            err << "lns setup: " << rejection << '\n';
            return 2;
        }
    }

    // The order matters: the folders come first, because the converter is copied into bin, which
    // createFolders makes.
    const std::vector<SetupStep> steps = {
        createFolders,
        recordLonWorksPath,
        installResources,
        installConverter,
    };
    for (const SetupStep &step : steps) {
        if (!step(out, err))
            return 1;
    }
    // The server is recorded only after every basic step has succeeded.
    if (server && !recordServer(connection, out, err))
        return 1;
    out << "setup done: " << LnsPaths::root() << '\n';
    // Flushing here puts "setup done" out before any prompt or output of the registration process.
    out.flush();
    if (!offerStaleRemoval(removeStale, out, err))
        return 1;
    // A failed registration gives exit 1 even though the setup itself is complete.
    return offerRegistration(out, err) ? 0 : 1;
}
