// The Debian package as a technician gets it: what it holds, what lintian says of it, its manual pages
// against the programs' help, and the programs run from a copy unpacked with dpkg-deb, with a fresh
// LNS_ROOT and a session bus of their own. ctest packs this build tree (scripts/package --from-build)
// before these tests run.
#include "platform/core/ProductVersion.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WaitFor.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QStringList kPrograms = {QStringLiteral("zx01"), QStringLiteral("lns"), QStringLiteral("XIF32BIN")};

// A program of the machine (dpkg-deb, lintian, ...) run to its end.
ToolRun system(const QString &program, const QStringList &args, const QByteArray &input = QByteArray(),
               int timeoutMs = 240000)
{
    const QString path = QStandardPaths::findExecutable(program);
    EXPECT_FALSE(path.isEmpty()) << qPrintable(program)
                                 << " is not installed (scripts/common.sh installs it)";
    return ToolRun::runProgram(QProcessEnvironment::systemEnvironment(), path, args, timeoutMs, input);
}

// The one package of a folder (the version in its name carries the commit).
QString packageIn(const QString &folder)
{
    const QStringList found = QDir(folder).entryList({QStringLiteral("zx01_*.deb")}, QDir::Files);
    EXPECT_EQ(found.size(), 1) << qPrintable(folder) << ": " << qPrintable(found.join(QLatin1Char(' ')));
    return found.isEmpty() ? folder + QStringLiteral("/zx01_missing.deb")
                           : folder + QLatin1Char('/') + found.first();
}

QString packageFile()
{
    return packageIn(qEnvironmentVariable("ZX_PACKAGE_DIR"));
}

// A control field of the package.
QString field(const QString &package, const QString &name)
{
    const ToolRun run = system(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), package, name});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.errText());
    return run.outText().trimmed();
}

// Every file and folder below a root with its size and permissions: what "changes nothing" is checked
// against.
QStringList snapshot(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries
            << QStringLiteral("%1 %2 %3").arg(info.filePath()).arg(info.size()).arg(int(info.permissions()));
    }
    entries.sort();
    return entries;
}

// The package unpacked as dpkg-deb -x leaves it: a root folder with usr/ below it.
class Unpacked
{
public:
    Unpacked()
    {
        const ToolRun run =
            system(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), packageFile(), m_dir.path()});
        m_ok = run.exitCode == 0;
        m_error = run.errText();
    }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    QString program(const QString &name) const { return path(QStringLiteral("usr/bin/") + name); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_error;
};

// Whitespace of any kind and length as one blank, so texts compare whatever their wrapping.
QString words(const QString &text)
{
    return text.simplified();
}

// A manual page as a reader sees it: plain text, lines long enough that nothing wraps.
QString renderedPage(const QString &gzippedPage)
{
    const ToolRun source = system(QStringLiteral("gzip"), {QStringLiteral("-dc"), gzippedPage});
    EXPECT_EQ(source.exitCode, 0) << qPrintable(source.errText());
    const ToolRun page = system(QStringLiteral("groff"),
                                {QStringLiteral("-man"), QStringLiteral("-Tascii"), QStringLiteral("-P-cbou"),
                                 QStringLiteral("-rLL=400n"), QStringLiteral("-rHY=0")},
                                source.out);
    EXPECT_EQ(page.exitCode, 0) << qPrintable(page.errText());
    return page.outText();
}

// The paragraphs of a help text without its usage lines and section headings, which the page shows in
// its own form (SYNOPSIS, ENVIRONMENT, ...).
QStringList helpParagraphs(const QString &help)
{
    QStringList paragraphs;
    for (const QString &paragraph : help.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        QStringList kept;
        for (const QString &line : paragraph.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const bool usage =
                line.startsWith(QStringLiteral("Usage:")) || line.startsWith(QStringLiteral("  or:"));
            const bool heading = !line.startsWith(QLatin1Char(' ')) && line.endsWith(QLatin1Char(':'));
            if (!usage && !heading)
                kept.append(line);
        }
        if (!kept.isEmpty())
            paragraphs.append(kept.join(QLatin1Char('\n')));
    }
    return paragraphs;
}

// The tags of a help text's entries ("  TAG  description", or "  TAG" with the description on the next,
// deeper indented line): each must start a line of the page, or the page ran two entries together.
QStringList entryTags(const QString &help)
{
    static const QRegularExpression withDescription(QStringLiteral("^ {1,10}(\\S.*?)  +\\S"));
    static const QRegularExpression deeper(QStringLiteral("^ {20,}\\S"));
    QStringList tags;
    const QStringList lines = help.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = withDescription.match(lines[i]);
        if (match.hasMatch() && !lines[i].startsWith(QStringLiteral("  or:")))
            tags.append(match.captured(1));
        else if (i + 1 < lines.size() && lines[i].startsWith(QStringLiteral("  ")) &&
                 !lines[i].startsWith(QStringLiteral("   ")) && deeper.match(lines[i + 1]).hasMatch())
            tags.append(lines[i].trimmed());
    }
    return tags;
}

TEST(Package, HoldsTheProgramsTheirDataAndTheirDocuments)
{
    ASSERT_TRUE(QFileInfo::exists(packageFile())) << qPrintable(packageFile());
    const ToolRun fields = system(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), packageFile()});
    ASSERT_EQ(fields.exitCode, 0) << qPrintable(fields.errText());
    const QString control = fields.outText();
    EXPECT_TRUE(control.contains(QStringLiteral("\nPackage: zx01\n")) ||
                control.startsWith("Package: zx01\n"));
    // The version carries the last commit: its UTC time and its short name.
    const ToolRun commit = ToolRun::runProgram(
        QProcessEnvironment::systemEnvironment(), QStandardPaths::findExecutable(QStringLiteral("git")),
        {QStringLiteral("-C"), QStringLiteral(ZX_TEST_SOURCE_DIR), QStringLiteral("log"),
         QStringLiteral("-1"), QStringLiteral("--abbrev=7"), QStringLiteral("--format=%ct %h")});
    ASSERT_EQ(commit.exitCode, 0) << commit.err.toStdString();
    const QStringList parts = commit.outText().trimmed().split(QLatin1Char(' '));
    ASSERT_EQ(parts.size(), 2);
    const QString stamp = QDateTime::fromSecsSinceEpoch(parts[0].toLongLong())
                              .toUTC()
                              .toString(QStringLiteral("yyyyMMddHHmmss"));
    const QString version =
        ProductVersion::text() + QStringLiteral("+git") + stamp + QLatin1Char('.') + parts[1];
    EXPECT_EQ(field(packageFile(), QStringLiteral("Version")), version);
    EXPECT_TRUE(packageFile().endsWith(QStringLiteral("/zx01_") + version + QLatin1Char('_') +
                                       field(packageFile(), QStringLiteral("Architecture")) +
                                       QStringLiteral(".deb")));
    // A real maintainer, the one of the changelog's latest entry.
    const ToolRun changelog = system(
        QStringLiteral("dpkg-parsechangelog"),
        {QStringLiteral("-l"), QStringLiteral(ZX_TEST_SOURCE_DIR) + QStringLiteral("/packaging/changelog"),
         QStringLiteral("-S"), QStringLiteral("Maintainer")});
    EXPECT_EQ(field(packageFile(), QStringLiteral("Maintainer")), changelog.outText().trimmed());
    EXPECT_FALSE(field(packageFile(), QStringLiteral("Maintainer")).contains(QStringLiteral("kelm.example")));
    // Dependencies computed from the programs' libraries; libpq5 only for the site server's module,
    // which says when it is missing: recommended.
    const QString dependencies = field(packageFile(), QStringLiteral("Depends"));
    for (const char *library : {"libc6", "libstdc++6", "libqt6core6", "libqt6widgets6", "libqt6dbus6",
                                "libqt6charts6", "libsqlite3-0"})
        EXPECT_TRUE(dependencies.contains(QLatin1String(library)))
            << library << " in " << qPrintable(dependencies);
    EXPECT_FALSE(dependencies.contains(QStringLiteral("libpq"))) << qPrintable(dependencies);
    EXPECT_TRUE(field(packageFile(), QStringLiteral("Recommends")).contains(QStringLiteral("libpq5")));

    const ToolRun listing =
        system(QStringLiteral("dpkg-deb"), {QStringLiteral("--fsys-tarfile"), packageFile()});
    ASSERT_EQ(listing.exitCode, 0);
    const ToolRun names = system(QStringLiteral("tar"), {QStringLiteral("-t")}, listing.out);
    const QStringList files = names.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString set = QStringLiteral("usr/share/zx01/types/User/Vorivovi Kelm GmbH/Vorivovi Kelm GmbH/");
    for (const QString &expected :
         {QStringLiteral("usr/share/zx01/Zx01.xif"), QStringLiteral("usr/share/zx01/Zx01.xfb"),
          set + "Zx01.typ", set + "Zx01.fpt", QStringLiteral("usr/share/applications/zx01.desktop"),
          QStringLiteral("usr/share/icons/hicolor/scalable/apps/zx01.svg"),
          QStringLiteral("usr/share/doc/zx01/copyright"), QStringLiteral("usr/share/doc/zx01/changelog.gz"),
          QStringLiteral("etc/zx01/zx01.ini")})
        EXPECT_TRUE(files.contains(QStringLiteral("./") + expected)) << qPrintable(expected);
    QStringList programs;
    // Below /usr, but the site's settings.
    const QStringList site = {QStringLiteral("./"), QStringLiteral("./etc/"), QStringLiteral("./etc/zx01/"),
                              QStringLiteral("./etc/zx01/zx01.ini")};
    for (const QString &file : files) {
        EXPECT_TRUE(file.startsWith(QStringLiteral("./usr/")) || site.contains(file)) << qPrintable(file);
        if (file.startsWith(QStringLiteral("./usr/bin/")) && !file.endsWith(QLatin1Char('/')))
            programs.append(file.mid(10));
    }
    programs.sort();
    EXPECT_EQ(programs,
              QStringList({QStringLiteral("XIF32BIN"), QStringLiteral("lns"), QStringLiteral("zx01")}));
    // The modules loaded when first needed, in the multiarch folder lib/<arch>/zx01.
    const QString multiarch =
        system(QStringLiteral("dpkg-architecture"), {QStringLiteral("-qDEB_HOST_MULTIARCH")})
            .outText()
            .trimmed();
    ASSERT_FALSE(multiarch.isEmpty());
    for (const char *module : {"zx01_diagram.so", "zx01_siteserver.so", "zx01_lonip.so"})
        EXPECT_TRUE(
            files.contains(QStringLiteral("./usr/lib/%1/zx01/%2").arg(multiarch, QLatin1String(module))))
            << module;
    for (const QString &program : kPrograms)
        EXPECT_TRUE(files.contains(QStringLiteral("./usr/share/man/man1/%1.1.gz").arg(program)))
            << qPrintable(program);
}

// Lintian with every tag shown, pedantic ones included: no error, no warning, no pedantic tag, and only
// the notes below, each for its reason.
TEST(Package, LintianFindsNothingButTheKnownNotes)
{
    // The compiler's version note, which CPack's strip keeps; and of this build tree (the test suite's
    // RelWithDebInfo build, not scripts/package's) the fortified functions, which need Debian's compiler
    // flags. The linker's bind-now and read-only relocations every build has.
    const QStringList knownNotes = {QStringLiteral("binary-has-unneeded-section"),
                                    QStringLiteral("hardening-no-fortify-functions")};
    const ToolRun lintian =
        system(QStringLiteral("lintian"),
               {QStringLiteral("--tag-display-limit"), QStringLiteral("0"), QStringLiteral("-I"),
                QStringLiteral("-E"), QStringLiteral("--pedantic"), packageFile()});
    // What lintian says goes to the log.
    std::cout << "lintian " << qPrintable(packageFile()) << ":\n"
              << lintian.out.toStdString() << lintian.err.toStdString();
    static const QRegularExpression tagLine(QStringLiteral("^([A-Z]): zx01[^:]*: (\\S+)"));
    for (const QString &line : lintian.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = tagLine.match(line);
        EXPECT_TRUE(match.hasMatch() && match.captured(1) == QStringLiteral("I") &&
                    knownNotes.contains(match.captured(2)))
            << qPrintable(line);
    }
    EXPECT_EQ(lintian.exitCode, 0) << lintian.err.toStdString();
}

// The package's maintainer scripts: prerm, on removal, tells how each user deregisters (the package
// cannot reach their registrations); an upgrade keeps the programs and says nothing. The site's settings
// are a conffile.
TEST(Package, RemovalTellsEachUserHowToDeregister)
{
    QTemporaryDir control;
    const ToolRun unpack =
        system(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), packageFile(), control.path()});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err.toStdString();
    QFile conffiles(control.filePath(QStringLiteral("conffiles")));
    ASSERT_TRUE(conffiles.open(QIODevice::ReadOnly));
    EXPECT_EQ(conffiles.readAll(), QByteArray("/etc/zx01/zx01.ini\n"));
    EXPECT_FALSE(QFileInfo::exists(control.filePath(QStringLiteral("postinst"))));
    EXPECT_FALSE(QFileInfo::exists(control.filePath(QStringLiteral("postrm"))));
    const QString prerm = control.filePath(QStringLiteral("prerm"));
    for (const char *action : {"remove", "upgrade", "failed-upgrade"}) {
        SCOPED_TRACE(action);
        const ToolRun run =
            system(QStringLiteral("sh"), {prerm, QLatin1String(action), QStringLiteral("1.0")});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.outText().contains(QStringLiteral("zx01 /deregplugin")), qstrcmp(action, "remove") == 0)
            << run.out.toStdString();
    }
}

TEST(Package, TheDesktopEntryStartsTheRegistrationWindow)
{
    const Unpacked root;
    ASSERT_TRUE(root.ok()) << qPrintable(root.error());
    const QString entry = root.path(QStringLiteral("usr/share/applications/zx01.desktop"));
    const ToolRun validate = system(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(validate.exitCode, 0);
    EXPECT_TRUE(validate.out.isEmpty() && validate.err.isEmpty())
        << validate.out.toStdString() << validate.err.toStdString();
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The registration window is zx01 without a switch; its icon is the package's.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=zx01\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=zx01\n")));
    EXPECT_TRUE(
        QFileInfo(root.path(QStringLiteral("usr/share/icons/hicolor/scalable/apps/zx01.svg"))).size() > 0);
}

TEST(Package, ManualPagesSayWhatTheProgramsHelpSays)
{
    const Unpacked root;
    ASSERT_TRUE(root.ok()) << qPrintable(root.error());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const QString &program : kPrograms) {
        SCOPED_TRACE(program.toStdString());
        const ToolRun help =
            ToolRun::runProgram(environment, root.program(program), {QStringLiteral("--help")});
        ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
        const QString page =
            renderedPage(root.path(QStringLiteral("usr/share/man/man1/%1.1.gz").arg(program)));
        EXPECT_TRUE(page.contains(QStringLiteral("NAME")) && page.contains(QStringLiteral("SYNOPSIS")));
        const QString pageWords = words(page);
        for (const QString &paragraph : helpParagraphs(help.outText()))
            EXPECT_TRUE(pageWords.contains(words(paragraph))) << "not on the page:\n"
                                                              << paragraph.toStdString();
        QStringList pageLines;
        for (const QString &line : page.split(QLatin1Char('\n')))
            pageLines.append(line.trimmed());
        for (const QString &tag : entryTags(help.outText())) {
            const bool starts = std::any_of(pageLines.cbegin(), pageLines.cend(), [&](const QString &line) {
                return line == tag || line.startsWith(tag + QLatin1Char(' '));
            });
            EXPECT_TRUE(starts) << "no line of the page starts with: " << tag.toStdString();
        }
    }
    // The one command that registers a user is on the plug-in's page.
    EXPECT_TRUE(renderedPage(root.path(QStringLiteral("usr/share/man/man1/zx01.1.gz")))
                    .contains(QStringLiteral("$ zx01 /regplugin")));
}

TEST(Package, RegistersAndServesADirectorFromTheUnpackedPrograms)
{
    const Unpacked root;
    ASSERT_TRUE(root.ok()) << qPrintable(root.error());
    QTemporaryDir home;
    // A user's machine without a display, the programs found on the PATH, nothing of the build tree.
    QProcessEnvironment user = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ZX_BIN_DIR", "ZX_SOURCE_DIR",
                             "DBUS_SESSION_BUS_ADDRESS"})
        user.remove(QLatin1String(name));
    user.insert(QStringLiteral("PATH"),
                root.path(QStringLiteral("usr/bin")) + QStringLiteral(":/usr/bin:/bin"));
    user.insert(QStringLiteral("LNS_ROOT"), home.path() + QStringLiteral("/lns"));
    user.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    const auto run = [&](const QString &program, const QStringList &args) {
        const ToolRun result = ToolRun::runProgram(user, root.program(program), args, 120000);
        EXPECT_EQ(result.exitCode, 0) << qPrintable(program + QLatin1Char(' ') + args.join(QLatin1Char(' ')))
                                      << ": " << result.err.toStdString() << result.out.toStdString();
        return result;
    };

    EXPECT_TRUE(run(QStringLiteral("zx01"), {QStringLiteral("--help")})
                    .outText()
                    .contains(QStringLiteral("zx01 /regplugin")));
    // Not on a terminal: the setup names the registration command and does not wait for an answer.
    const ToolRun setup = run(QStringLiteral("lns"), {QStringLiteral("setup")});
    // The site server's module is found beside the unpacked programs: a server that is not there is
    // a connection that fails, not a module that cannot be loaded.
    const ToolRun noServer =
        ToolRun::runProgram(user, root.program(QStringLiteral("lns")),
                            {QStringLiteral("setup"), QStringLiteral("--server"),
                             QStringLiteral("host=") + home.path() + QStringLiteral(" dbname=site")},
                            120000);
    EXPECT_EQ(noServer.exitCode, 1) << noServer.err.toStdString();
    EXPECT_TRUE(
        noServer.errText().contains(QStringLiteral("Cannot open the network database on the site server")))
        << noServer.err.toStdString();
    EXPECT_TRUE(setup.outText().contains(QStringLiteral(
        "the plug-in zx01 is installed but not registered for this user; to register it: zx01 /regplugin")))
        << setup.out.toStdString();
    QFile converter(home.path() + QStringLiteral("/lns/LonWorks/bin/XIF32BIN"));
    QFile shipped(root.program(QStringLiteral("XIF32BIN")));
    ASSERT_TRUE(converter.open(QIODevice::ReadOnly) && shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(converter.readAll(), shipped.readAll());
    run(QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("demo")});

    // The bus starts the registered plug-in with its environment, the offscreen platform added.
    QProcessEnvironment busEnvironment = user;
    busEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const PrivateBus bus(home.path(), busEnvironment);
    ASSERT_FALSE(bus.address().isEmpty()) << qPrintable(bus.errorText());
    user.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());

    run(QStringLiteral("zx01"), {QStringLiteral("/regplugin")});
    QFile activation(home.path() + QStringLiteral("/data/dbus-1/services/ZX01.LNSPlugInAPI.service"));
    ZX_TRY_VERIFY(activation.exists(), 20000);
    ZX_TRY_VERIFY(activation.size() > 0, 20000);
    ASSERT_TRUE(activation.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(activation.readAll())
                    .contains(QStringLiteral("\nExec=") + root.program(QStringLiteral("zx01")) +
                              QStringLiteral(" -Embedding")));
    activation.close();
    EXPECT_FALSE(run(QStringLiteral("lns"), {QStringLiteral("setup")})
                     .outText()
                     .contains(QStringLiteral("zx01 /regplugin")));

    const QStringList director = {QStringLiteral("director"), QStringLiteral("--plugin"),
                                  QStringLiteral("KELM Zephyrax01")};
    run(QStringLiteral("lns"),
        director + QStringList{QStringLiteral("--network"), QStringLiteral("Lab2"),
                               QStringLiteral("--command"), QStringLiteral("13"), QStringLiteral("--class"),
                               QStringLiteral("7"), QStringLiteral("--object"),
                               QStringLiteral("Lab2/Floor3/Hood7")});
    // Command registration imports the template from the interface file the package installed.
    run(QStringLiteral("lns"), director + QStringList{QStringLiteral("--network"), QStringLiteral("Lab3"),
                                                      QStringLiteral("--command"), QStringLiteral("50")});
    const ToolRun apps = run(QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("app"),
                                                     QStringLiteral("list"), QStringLiteral("Lab3")});
    EXPECT_TRUE(apps.outText().contains(
        QStringLiteral("template:KELM ZX01\tKELM Quorvalent Zephyrax01\tZX01.LNSPlugInAPI")))
        << apps.out.toStdString();
    run(QStringLiteral("lns"), director + QStringList{QStringLiteral("--network"), QStringLiteral("Lab3"),
                                                      QStringLiteral("--command"), QStringLiteral("51")});

    run(QStringLiteral("zx01"), {QStringLiteral("/deregplugin")});
    ZX_TRY_VERIFY(!activation.exists(), 20000);
    const ToolRun gone =
        ToolRun::runProgram(user, root.program(QStringLiteral("lns")),
                            director + QStringList{QStringLiteral("--network"), QStringLiteral("Lab3"),
                                                   QStringLiteral("--command"), QStringLiteral("51")});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_TRUE(gone.errText().contains(QStringLiteral("no plug-in is registered")));
}

// --version and --help of every installed program answer and change nothing: exit 0 without a display,
// the answer on standard output, and no file made or changed in the user's home, settings, data or
// LNS_ROOT, nor in the installation.
TEST(Package, VersionAndHelpAnswerAndChangeNothing)
{
    const Unpacked root;
    ASSERT_TRUE(root.ok()) << qPrintable(root.error());
    QTemporaryDir home;
    QProcessEnvironment user = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
        user.remove(QLatin1String(name));
    user.insert(QStringLiteral("HOME"), home.path());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        user.remove(QLatin1String(name));
    user.insert(QStringLiteral("LNS_ROOT"), home.path() + QStringLiteral("/lns"));
    const QStringList before = snapshot(home.path());
    const QStringList installation = snapshot(root.path(QString()));
    for (const QString &program : kPrograms) {
        for (const QString &query : {QStringLiteral("--version"), QStringLiteral("--help")}) {
            SCOPED_TRACE(qPrintable(program + QLatin1Char(' ') + query));
            const ToolRun run = ToolRun::runProgram(user, root.program(program), {query});
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
            if (query == QStringLiteral("--version"))
                EXPECT_EQ(run.outText(),
                          program + QLatin1Char(' ') + ProductVersion::text() + QLatin1Char('\n'));
            else
                EXPECT_TRUE(run.outText().startsWith(QStringLiteral("Usage: ") + program))
                    << run.out.toStdString();
            EXPECT_EQ(snapshot(home.path()), before);
            EXPECT_EQ(snapshot(root.path(QString())), installation);
        }
    }
}

// Two packings of the same build at different times give the same bytes (every time is the commit's);
// a package of a version that is installed with other contents is refused and not left behind, one with
// the same contents is made. The installed package is a dpkg database of the test's own.
TEST(Package, RepackingGivesTheSameBytesAndAnInstalledVersionIsNotReplacedByOtherContents)
{
    const QString first = packageFile();
    // The second packing starts in a later second than the first, so a time taken from the clock shows.
    const qint64 firstTime = QFileInfo(first).lastModified().toSecsSinceEpoch();
    ZX_TRY_VERIFY(QDateTime::currentSecsSinceEpoch() > firstTime + 1, 5000);

    const QString version = field(first, QStringLiteral("Version"));
    QTemporaryDir admin;
    ASSERT_TRUE(QDir().mkpath(admin.filePath(QStringLiteral("info"))));
    QFile status(admin.filePath(QStringLiteral("status")));
    ASSERT_TRUE(status.open(QIODevice::WriteOnly));
    status.write(QStringLiteral("Package: zx01\nStatus: install ok installed\nArchitecture: %1\nVersion: %2\n"
                                "Maintainer: x\nDescription: x\n\n")
                     .arg(field(first, QStringLiteral("Architecture")), version)
                     .toUtf8());
    status.close();
    const ToolRun sums =
        system(QStringLiteral("dpkg-deb"), {QStringLiteral("-I"), first, QStringLiteral("md5sums")});
    ASSERT_EQ(sums.exitCode, 0);
    QFile installedSums(admin.filePath(QStringLiteral("info/zx01.md5sums")));
    ASSERT_TRUE(installedSums.open(QIODevice::WriteOnly));
    installedSums.write(sums.out);
    installedSums.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZX_DPKG_ADMINDIR"), admin.path());
    const QString script = QStringLiteral(ZX_TEST_SOURCE_DIR) + QStringLiteral("/scripts/package");
    const QString build = QStringLiteral(ZX_TEST_BUILD_DIR);
    QTemporaryDir again;
    const ToolRun same = ToolRun::runProgram(
        environment, script,
        {QStringLiteral("--from-build"), build, QStringLiteral("--output"), again.path()}, 240000);
    ASSERT_EQ(same.exitCode, 0) << same.err.toStdString();
    const QString second = packageIn(again.path());
    QFile a(first);
    QFile b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(a.readAll(), QCryptographicHash::Sha256).toHex().toStdString(),
              QCryptographicHash::hash(b.readAll(), QCryptographicHash::Sha256).toHex().toStdString())
        << "repacked at another time, " << qPrintable(second) << " differs from " << qPrintable(first);

    // Installed with other contents (one file changed).
    ASSERT_TRUE(installedSums.open(QIODevice::WriteOnly));
    installedSums.write(QByteArray(sums.out).replace(0, 32, QByteArray(32, '0')));
    installedSums.close();
    QTemporaryDir refused;
    const ToolRun other = ToolRun::runProgram(
        environment, script,
        {QStringLiteral("--from-build"), build, QStringLiteral("--output"), refused.path()}, 240000);
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_TRUE(other.errText().contains(QStringLiteral("zx01 ") + version +
                                         QStringLiteral(" is installed with other contents")))
        << other.err.toStdString();
    EXPECT_TRUE(QDir(refused.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
