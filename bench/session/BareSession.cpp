// The baseline of a plug-in's first session: a bare Qt program that starts, opens the network database,
// reads the 37 CP values of Hood7 and shows them in a tab control. With "--tab-only" it shows a window
// with one empty tab control (the baseline of resident memory). It prints "shown" once the window is
// shown and ends when its standard input closes.
//   bare_session DATABASE | bare_session --tab-only
#include "BareCpRead.h"

#include <QApplication>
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
    const QStringList args = QCoreApplication::arguments();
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
