#include "LnsCommands.h"

#include <QTextStream>

int runDb(const QStringList &)
{
    QTextStream(stderr) << "lns: this command is not available yet\n";
    return 1;
}
