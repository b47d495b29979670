#include "SiblingTools.h"

#include <QCoreApplication>
#include <QFile>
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

void SiblingTools::useSite(const QString &root)
{
    qputenv("LNS_ROOT", QFile::encodeName(root));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
}

bool SiblingTools::makeDemoSite()
{
    return runLns({QStringLiteral("setup")}) && runLns({QStringLiteral("db"), QStringLiteral("demo")});
}
