#include "LnsCommands.h"

#include <QTextStream>

int runDirector(const QStringList &)
{
    QTextStream(stderr) << "lns: this command is not available yet\n";
    return 1;
}
