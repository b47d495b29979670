#include "LnsCommands.h"

#include <QTextStream>

int runReg(const QStringList &)
{
    QTextStream(stderr) << "lns: this command is not available yet\n";
    return 1;
}
