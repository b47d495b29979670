#include "ProcessEntry.h"

#include "PlugInService.h"
#include "model/PlugInSettings.h"

#include <QApplication>
#include <QDBusConnection>
#include <QTextStream>

bool ProcessEntry::startedByAutomation(const QStringList &args)
{
    for (const QString &arg : args) {
        if (arg.compare(QLatin1String("-Embedding"), Qt::CaseInsensitive) == 0 ||
            arg.compare(QLatin1String("/Embedding"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

int ProcessEntry::run(const QStringList &args)
{
    loadStartupSettings();

    if (!startedByAutomation(args)) {
        QTextStream(stderr) << "zx01: registration is not available in this build\n";
        return 1;
    }

    // The process lives for its automation objects; windows closing do not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    PlugInService service(QDBusConnection::sessionBus());
    if (!service.start()) {
        QTextStream(stderr) << "zx01: " << service.errorText() << '\n';
        return 1;
    }
    service.endWithConnection(true);
    return QApplication::exec();
}
