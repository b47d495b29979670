#include "LnsCommands.h"

#include "platform/core/ProductVersion.h"

#include <QCoreApplication>
#include <QTextStream>
#include <functional>
#include <vector>

namespace {

struct Command
{
    const char *name;
    const char *summary;
    std::function<int(const QStringList &)> run;
    std::function<QString()> help;
};

const std::vector<Command> &commands()
{
    static const std::vector<Command> table = {
        {"setup", "create the LonWorks folder, its registry values and resource files", runSetup, setupHelp},
        {"reg", "read, write and delete registry-store values", runReg, regHelp},
        {"db", "networks, subsystems, devices and templates of the network database", runDb, dbHelp},
        {"sim", "inputs of simulated devices", runSim, simHelp},
        {"director", "drive a plug-in like a network management tool", runDirector, directorHelp},
    };
    return table;
}

const Command *find(const QString &name)
{
    for (const Command &command : commands()) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

bool isHelpSwitch(const QString &arg)
{
    return arg == QStringLiteral("--help") || arg == QStringLiteral("-h");
}

// What every command has in common, and the list of commands.
QString overview()
{
    QString text = QStringLiteral(
        "Usage: lns COMMAND [ARGUMENT]...\n"
        "  or:  lns help [COMMAND]\n"
        "  or:  lns COMMAND --help\n"
        "  or:  lns --version\n"
        "The platform the plug-in zx01 stands on, in place of an LNS installation: the registry store, the\n"
        "LonWorks folder with its resource files and network database, simulated devices, and a director\n"
        "that drives a plug-in as a network management tool does. All state lives below LNS_ROOT. Each\n"
        "command exits with 0 when done, 1 when it failed (it says why) and 2 on a usage error.\n"
        "\n"
        "Commands:\n");
    for (const Command &command : commands())
        text += QStringLiteral("  %1%2\n")
                    .arg(QString::fromLatin1(command.name).leftJustified(12), QLatin1String(command.summary));
    return text;
}

// The overview and every command's help: what `lns help` and `lns --help` print and what the manual page
// is made from. A command's "Usage:" line becomes the heading of its text.
QString fullHelp()
{
    QString text = overview();
    for (const Command &command : commands()) {
        const QString help = command.help();
        text += QStringLiteral("\nlns %1:\n").arg(QLatin1String(command.name)) +
                help.mid(help.indexOf(QLatin1Char('\n')) + 1);
    }
    text += QStringLiteral(
        "\n"
        "Environment:\n"
        "  LNS_ROOT    the folder of all platform state (default ~/.local/share/lns): registry.db, the\n"
        "              LonWorks folder, the parameter files below Lm/Drawings\n");
    return text;
}

int usage()
{
    QTextStream(stderr) << overview() << "\nlns help tells the arguments of every command.\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // No command shows a window, so `lns` runs without a display; the director and the simulation
    // need an event loop only.
    // Qt takes options of its own from the command line, "-plugin" among them; `lns director --plugin NAME`
    // needs that one, so the director's arguments are read as given and Qt sees only the program name.
    const bool director = argc > 1 && qstrcmp(argv[1], "director") == 0;
    QStringList directorArgs;
    for (int i = 1; director && i < argc; ++i)
        directorArgs.append(QString::fromLocal8Bit(argv[i]));
    int qtArgc = director ? 1 : argc;
    QCoreApplication app(qtArgc, argv);
    QStringList args = director ? directorArgs : app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    if (name == QStringLiteral("--version") && args.isEmpty()) {
        QTextStream(stdout) << "lns " << ProductVersion::text() << Qt::endl;
        return 0;
    }
    if (name == QStringLiteral("help") || isHelpSwitch(name)) {
        if (args.isEmpty()) {
            QTextStream(stdout) << fullHelp();
            return 0;
        }
        const Command *command = find(args.first());
        if (!command || args.size() > 1)
            return usage();
        QTextStream(stdout) << command->help();
        return 0;
    }
    const Command *command = find(name);
    if (!command) {
        QTextStream(stderr) << "lns: unknown command '" << name << "'\n";
        return usage();
    }
    if (args.size() == 1 && isHelpSwitch(args.first())) {
        QTextStream(stdout) << command->help();
        return 0;
    }
    return command->run(args);
}
