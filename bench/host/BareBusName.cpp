// The baseline of the plug-in's start-up: a bare QApplication that takes a name on the session bus, and
// nothing else. It ends when its standard input closes.
//   bare_busname NAME
#include <QApplication>
#include <QDBusConnection>
#include <QSocketNotifier>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2 || !QDBusConnection::sessionBus().registerService(args.at(1)))
        return 1;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QCoreApplication::quit();
    });
    return app.exec();
}
