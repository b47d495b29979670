#include "SiblingTools.h"

#include <QCoreApplication>
#include <QProcess>

QString SiblingTools::path(const QString &tool)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + tool;
}

bool SiblingTools::runLns(const QStringList &args)
{
    QProcess lns;
    lns.start(path(QStringLiteral("lns")), args);
    lns.waitForFinished(60000);
    return lns.exitStatus() == QProcess::NormalExit && lns.exitCode() == 0;
}
