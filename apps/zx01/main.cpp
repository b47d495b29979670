#include "host/ProcessEntry.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("zx01"));
    return ProcessEntry::run(app.arguments().mid(1));
}
