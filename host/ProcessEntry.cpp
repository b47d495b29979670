#include "ProcessEntry.h"

#include "ApplyCommand.h"
#include "CompareCommand.h"
#include "PlugInService.h"
#include "RegistrationHost.h"
#include "ReportCommand.h"
#include "Session.h"
#include "ShutDown.h"
#include "model/PlugInSettings.h"
#include "platform/core/ProductVersion.h"
#include "platform/ui/ConsolePrompts.h"
#include "registration/ActivationFile.h"
#include "registration/PlugInRegistration.h"
#include "registration/fRegisterPlugIn.h"

#include <QApplication>
#include <QDBusConnection>
#include <QLoggingCategory>
#include <QTextStream>
#include <memory>

namespace {

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

QString noDisplayText()
{
    return QStringLiteral("zx01: no display to show a window on (DISPLAY, WAYLAND_DISPLAY and "
                          "QT_QPA_PLATFORM are not set); the registration switches run without one, see "
                          "zx01 --help");
}

// The platforms a start that shows windows asks for: the user's choice, else the display servers the
// environment names.
QStringList wantedPlatforms()
{
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!chosen.isEmpty())
        return chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList platforms;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        platforms.append(QStringLiteral("wayland"));
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        platforms.append(QStringLiteral("xcb"));
    return platforms;
}

// The application of a start that may show windows. A display that cannot be reached (a stale DISPLAY
// under sudo or ssh) would make Qt abort the process; offscreen is tried after the wanted platforms
// instead, and `reached` says whether one of them came up. Qt's own complaints about the display are
// held back: the caller says what matters in one line.
std::unique_ptr<QApplication> windowApplication(int &argc, char **argv, const QStringList &wanted,
                                                bool &reached)
{
    qputenv("QT_QPA_PLATFORM",
            (wanted + QStringList{QStringLiteral("offscreen")}).join(QLatin1Char(';')).toLocal8Bit());
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.*=false"));
    auto app = std::make_unique<QApplication>(argc, argv);
    QLoggingCategory::setFilterRules(QString());
    reached = false;
    for (const QString &platform : wanted)
        reached = reached || platform.section(QLatin1Char(':'), 0, 0)
                                     .compare(QGuiApplication::platformName(), Qt::CaseInsensitive) == 0;
    return app;
}

QString unreachableDisplayText(const QStringList &wanted, const QString &needsIt)
{
    const QString display =
        qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty()
            ? QStringLiteral("DISPLAY=") + qEnvironmentVariable("DISPLAY")
            : QStringLiteral("WAYLAND_DISPLAY=") + qEnvironmentVariable("WAYLAND_DISPLAY");
    return QStringLiteral("zx01: the display cannot be reached (") + display + QStringLiteral(", platform ") +
           wanted.join(QLatin1Char(';')) + QStringLiteral("); ") + needsIt +
           QStringLiteral(" needs one. The registration switches run without one, see zx01 --help");
}

// Boxes of a registration switch on a platform without a screen are written to standard output: there
// is nobody to press a button.
void promptOnConsoleWithoutScreen()
{
    const QString platform = QGuiApplication::platformName();
    if (qEnvironmentVariableIsSet("ZX_PROMPT_SCRIPT") ||
        (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")))
        return;
    static ConsolePrompts console;
    PromptService::install(&console);
}

// Releases what a registration run took (the hidden main window and its object server) without ending
// the process from inside.
void releaseSession()
{
    if (!Session::instance().existingMainWindow() && !Session::instance().TheObjectServer)
        return;
    ShutDown::setProcessEnd([] {});
    ShutDown::EndPlugIn();
    ShutDown::setProcessEnd({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

bool ProcessEntry::startedByAutomation(const QStringList &args)
{
    for (const QString &arg : args) {
        if (arg.compare(QLatin1String("-Embedding"), Qt::CaseInsensitive) == 0 ||
            arg.compare(QLatin1String("/Embedding"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

ProcessEntry::CommandLine ProcessEntry::parse(const QStringList &args)
{
    if (startedByAutomation(args))
        return {Action::Automation, 0};
    const QString line = args.join(QLatin1Char(' ')).trimmed().toLower();
    if (line == QLatin1String("/regplugin"))
        return {Action::RegPlugIn, 0};
    if (line == QLatin1String("/deregplugin") || line == QLatin1String("/deregplugin /deregmode:0"))
        return {Action::DeregPlugIn, PlugInRegistration::CompleteMode};
    if (line == QLatin1String("/deregplugin /deregmode:-1"))
        return {Action::DeregPlugIn, PlugInRegistration::MinimalMode};
    if (line == QLatin1String("/deregplugin /deregmode:1"))
        return {Action::DeregPlugIn, PlugInRegistration::ExhaustiveMode};
    if (line == QLatin1String("/regserver"))
        return {Action::RegServer, 0};
    if (line == QLatin1String("/unregserver"))
        return {Action::UnregServer, 0};
    if (line == QLatin1String("--help") || line == QLatin1String("-h"))
        return {Action::Help, 0};
    if (line == QLatin1String("--version"))
        return {Action::Version, 0};
    return {Action::Window, 0};
}

bool ProcessEntry::displayAvailable()
{
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const QString platforms = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platforms.isEmpty())
        return x11 || wayland;
    // A list of platforms is tried in order; one that can start is enough.
    for (const QString &platform : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (platform.startsWith(QLatin1String("xcb"))) {
            if (x11)
                return true;
        } else if (platform.startsWith(QLatin1String("wayland"))) {
            if (wayland)
                return true;
        } else {
            return true; // offscreen, vnc, minimal, eglfs, linuxfb need no display server
        }
    }
    return false;
}

QString ProcessEntry::usage()
{
    return QStringLiteral(
        "Usage: zx01 [SWITCH]\n"
        "The LNS device plug-in \"KELM Zephyrax01\" for the Zephyrax01 fume-hood airflow controller. A\n"
        "director starts it as the automation server ZX01.LNSPlugInAPI on the session bus and opens a\n"
        "device's window with it; started by hand, it registers or deregisters itself, or shows its\n"
        "registration window.\n"
        "\n"
        "Switches:\n"
        "  (none)                        show the registration window (needs a display); the automation\n"
        "                                server is registered with the session bus too\n"
        "  /regplugin                    register the plug-in for the current user: its registry record\n"
        "                                and its automation server; no window, no messages\n"
        "  /deregplugin                  remove the plug-in's commands from every network, then its\n"
        "                                registration (the same as /deregplugin /deregmode:0)\n"
        "  /deregplugin /deregmode:-1    remove the registration only\n"
        "  /deregplugin /deregmode:1     as mode 0 (without a window no template is offered for removal)\n"
        "  /regserver                    write the D-Bus activation file of the automation server\n"
        "  /unregserver                  remove it\n"
        "  -Embedding                    serve directors on the session bus (the bus starts it so)\n"
        "  --compare FILE SECTION NETWORK/SUBSYSTEM/DEVICE\n"
        "                                compare a snapshot of a parameter file with the device now;\n"
        "                                exit 1 when a value differs (zx01 --compare for more)\n"
        "  --apply FILE SECTION TARGET... [--only GROUP...] [--dry-run]\n"
        "                                carry a snapshot to other hoods (zx01 --apply for more)\n"
        "  --report NETWORK/SUBSYSTEM --pdf OUT.pdf [--reference FILE SECTION] [--csv OUT.csv]\n"
        "                                write the commissioning report of a subsystem's hoods as PDF;\n"
        "                                exit 1 when a hood differs from the reference (zx01 --report)\n"
        "  --help                        this text\n"
        "  --version                     the plug-in's version\n"
        "\n"
        "Switches are compared whole and without regard to case; the two parts of the /deregmode form\n"
        "are separated by one blank. Without a display, the boxes of /deregplugin are written to standard\n"
        "output.\n"
        "\n"
        "Registering after installation:\n"
        "  Installing the package registers nothing: the registration belongs to each user's LNS_ROOT.\n"
        "  Each user registers the plug-in once, after lns setup, with one command:\n"
        "\n"
        "  $ zx01 /regplugin\n"
        "\n"
        "Environment:\n"
        "  LNS_ROOT                      the platform's state: registry store, LonWorks folder, networks\n"
        "                                (default ~/.local/share/lns)\n"
        "  XDG_DATA_HOME                 the activation file goes to its dbus-1/services folder (default\n"
        "                                ~/.local/share)\n"
        "  XDG_CONFIG_HOME               the user's settings go to its zx01 folder (default ~/.config)\n"
        "\n"
        "Files:\n"
        "  ~/.config/zx01/zx01.ini       the user's settings: the flow unit, the technician's name and the\n"
        "                                trend diagram's settings; the folder is made when a setting is\n"
        "                                first changed\n"
        "  /etc/zx01/zx01.ini            the site's defaults of the settings a user's file lacks\n"
        "  quorvalent.ini                its first line selects the access mode; the first found of:\n"
        "                                beside the executable, ~/.config/zx01, /etc/zx01\n"
        "  Zx01.xif, Zx01.xfb            the controller's interface file and its compiled form, imported\n"
        "                                as device template: beside the executable, else in the program's\n"
        "                                data folder ../share/zx01 from it\n");
}

int ProcessEntry::main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    // The snapshot comparison for scripts: no window, no display, no bus.
    if (CompareCommand::requested(args)) {
        QCoreApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("zx01"));
        loadStartupSettings();
        return CompareCommand::run(args.mid(1));
    }
    if (ApplyCommand::requested(args)) {
        QCoreApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("zx01"));
        loadStartupSettings();
        return ApplyCommand::run(args.mid(1));
    }

    // The commissioning report: fonts for the PDF, never a display.
    if (ReportCommand::requested(args)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("zx01"));
        loadStartupSettings();
        return ReportCommand::run(args.mid(1));
    }
    const CommandLine command = parse(args);
    const QString line = args.join(QLatin1Char(' ')).trimmed();
    RegistrationHost::setCommandLine(line);

    switch (command.action) {
    // Queries: they answer on standard output and change nothing (no settings read, no file written, no
    // display or bus needed).
    case Action::Help: {
        QCoreApplication app(argc, argv);
        QTextStream(stdout) << usage();
        return 0;
    }
    case Action::Version: {
        QCoreApplication app(argc, argv);
        QTextStream(stdout) << "zx01 " << ProductVersion::text() << Qt::endl;
        return 0;
    }
    case Action::RegServer:
    case Action::UnregServer: {
        QCoreApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("zx01"));
        loadStartupSettings();
        QString error;
        const bool done = command.action == Action::RegServer
                              ? ActivationFile::write(QCoreApplication::applicationFilePath(), error)
                              : ActivationFile::remove(error);
        if (!done) {
            err() << "zx01: " << error << Qt::endl;
            return 1;
        }
        return 0;
    }
    case Action::RegPlugIn: {
        // Shows no window: the display is never touched, whatever the environment names (an installer
        // runs this under sudo or ssh as well).
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        app.setApplicationName(QStringLiteral("zx01"));
        loadStartupSettings();
        promptOnConsoleWithoutScreen();
        return runRegistrationSwitch(command);
    }
    case Action::DeregPlugIn: {
        // Its boxes show on a display that can be reached, else as lines on standard output.
        std::unique_ptr<QApplication> app;
        if (displayAvailable()) {
            bool reached = false;
            app = windowApplication(argc, argv, wantedPlatforms(), reached);
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QApplication>(argc, argv);
        }
        app->setApplicationName(QStringLiteral("zx01"));
        loadStartupSettings();
        promptOnConsoleWithoutScreen();
        return runRegistrationSwitch(command);
    }
    case Action::Automation:
    case Action::Window:
        break;
    }
    // A switch that is not one: said as such, not as a missing display. With a display the registration
    // window still comes, as for a start without a switch.
    const bool unknownSwitch = command.action == Action::Window && !line.isEmpty();
    if (unknownSwitch)
        err() << "zx01: unknown switch \"" << line << "\"; see zx01 --help" << Qt::endl;
    // The automation server and the registration window both show windows.
    if (!displayAvailable()) {
        if (unknownSwitch)
            return 2;
        err() << noDisplayText() << Qt::endl;
        return 1;
    }
    const QStringList wanted = wantedPlatforms();
    bool reached = false;
    const std::unique_ptr<QApplication> app = windowApplication(argc, argv, wanted, reached);
    if (!reached) {
        err() << unreachableDisplayText(wanted, command.action == Action::Automation
                                                    ? QStringLiteral("the automation server")
                                                    : QStringLiteral("the registration window"))
              << Qt::endl;
        return 1;
    }
    app->setApplicationName(QStringLiteral("zx01"));
    loadStartupSettings();
    return command.action == Action::Automation ? runAutomation() : runWindow();
}

int ProcessEntry::runAutomation()
{
    // The process lives for its automation objects; windows closing do not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // The service outlives this function: its factory answers late callers until the process's bus
    // connection closes at exit, which is after every object here is gone.
    static PlugInService *service = nullptr;
    service = new PlugInService(QDBusConnection::sessionBus());
    if (!service->start()) {
        err() << "zx01: " << service->errorText() << Qt::endl;
        delete service;
        service = nullptr;
        return 1;
    }
    service->endWithConnection(true);
    // When the plug-in ends, its bus name goes before anything is torn down.
    service->withdrawBeforeEnd(true);
    const int exitCode = QApplication::exec();
    service->withdrawBeforeEnd(false);
    service->endOnBus();
    return exitCode;
}

int ProcessEntry::runRegistrationSwitch(const CommandLine &command)
{
    RegistrationHost context;
    PlugInRegistration registration(context);
    int exitCode = 0;
    try {
        if (command.action == Action::RegPlugIn) {
            if (registration.RegisterPlugIn(false) == PlugInRegistration::Outcome::NewerVersionRegistered) {
                err() << "zx01: a newer version of the plug-in is already registered; nothing was written"
                      << Qt::endl;
                exitCode = 1;
            }
            for (const QString &failure : registration.failures()) {
                err() << "zx01: nothing was registered: " << failure << Qt::endl;
                exitCode = 1;
            }
        } else {
            registration.DeregisterPlugIn(command.deregisterMode, false);
            for (const QString &failure : registration.failures()) {
                err() << "zx01: " << failure << Qt::endl;
                exitCode = 1;
            }
        }
    } catch (const std::exception &error) {
        releaseSession();
        // A failure shows the registration window, where there is a screen to show it on.
        err() << "zx01: " << QString::fromLocal8Bit(error.what()) << Qt::endl;
        if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
            QGuiApplication::platformName() == QLatin1String("minimal"))
            return 1;
        return runWindow();
    }
    releaseSession();
    return exitCode;
}

int ProcessEntry::runWindow()
{
    // A start by hand registers the automation server, as automation executables do on every start, so
    // a plug-in registered from the window can be started by a director.
    QString error;
    if (!ActivationFile::write(QCoreApplication::applicationFilePath(), error))
        err() << "zx01: the automation server could not be registered: " << error << Qt::endl;

    RegistrationHost context;
    PlugInRegistration registration(context);
    auto window = std::make_unique<fRegisterPlugIn>(registration);
    // Closing the window ends the plug-in, however it is closed.
    QObject::connect(window.get(), &fRegisterPlugIn::unloaded, window.get(), [] { ShutDown::EndPlugIn(); });
    window->show();
    return QApplication::exec();
}
