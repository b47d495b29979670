#include "LnsCommands.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
int usage()
{
    QTextStream(stderr)
        << "usage: lns <command> [arguments]\n"
           "  setup      create the LonWorks folder, its registry values and resource files\n"
           "  reg        read, write and delete registry-store values\n"
           "  db         networks, subsystems, devices and templates of the network database\n"
           "  sim        inputs of simulated devices\n"
           "  director   drive a plug-in like a network management tool\n";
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
    const QString command = args.takeFirst();
    if (command == QStringLiteral("setup"))
        return runSetup(args);
    if (command == QStringLiteral("reg"))
        return runReg(args);
    if (command == QStringLiteral("db"))
        return runDb(args);
    if (command == QStringLiteral("sim"))
        return runSim(args);
    if (command == QStringLiteral("director"))
        return runDirector(args);
    return usage();
}
