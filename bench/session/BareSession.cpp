// The baseline of a plug-in's first session: a bare Qt program that starts, opens the network database,
// reads the 37 CP values of Hood7 and shows them in a tab control. With "--tab-only" it shows a window
// with one empty tab control (the baseline of resident memory). It prints "shown" once the window is
// shown and ends when its standard input closes. Built as bare_session_bus it first takes a name on the
// session bus, as the plug-in does: the fair baseline of memory (bus, SQLite, 37 values shown).
//   bare_session DATABASE | bare_session --tab-only | bare_session_bus NAME DATABASE
#include "BareCpRead.h"

#include <QApplication>
#ifdef BARE_SESSION_WITH_BUS_NAME
#include <QDBusConnection>
#endif
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
#ifdef BARE_SESSION_WITH_BUS_NAME
    if (args.size() < 3 || !QDBusConnection::sessionBus().registerService(args.at(1)))
        return 2;
    args.removeAt(1);
#endif
    if (args.size() < 2)
        return 2;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *tabs = new QTabWidget(&window);
    column->addWidget(tabs);
    auto *page = new QWidget;
    tabs->addTab(page, QStringLiteral("Values"));
    if (args.at(1) != QStringLiteral("--tab-only")) {
        const QList<QByteArray> values = bareCpRead(args.at(1));
        if (values.isEmpty())
            return 1;
        auto *grid = new QGridLayout(page);
        for (int index = 0; index < values.size(); ++index) {
            grid->addWidget(new QLabel(QStringLiteral("CP %1").arg(index)), index % 19, 2 * (index / 19));
            grid->addWidget(new QLineEdit(QString::fromLatin1(values.at(index).toHex(' '))), index % 19,
                            2 * (index / 19) + 1);
        }
    }
    window.resize(760, 620);
    window.show();
    std::printf("shown\n");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QCoreApplication::quit();
    });
    return app.exec();
}
