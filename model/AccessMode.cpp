#include "AccessMode.h"

#include "platform/core/SettingsFolders.h"

#include <QFile>

QString markerFileName()
{
    return QStringLiteral("quorvalent.ini");
}

QString findMarkerFile(const QString &programFolder)
{
    return SettingsFolders::findFile(SettingsFolders::markerFolders(programFolder), markerFileName());
}

AccessMode accessModeFromMarkerLine(const QString &line)
{
    if (line == QLatin1String("tamaril"))
        return AccessMode::TechnicianMode;
    if (line == QLatin1String("qk"))
        return AccessMode::FullMode;
    return AccessMode::CustomerMode;
}

AccessMode accessModeFromMarkerFile(const QString &path)
{
    if (path.isEmpty())
        return AccessMode::CustomerMode;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return AccessMode::CustomerMode;
    // The markers are short; reading a little more than a line is enough and keeps a huge file cheap.
    const QByteArray head = file.read(4096);
    qsizetype end = 0;
    while (end < head.size() && head.at(end) != '\n' && head.at(end) != '\r')
        ++end;
    return accessModeFromMarkerLine(QString::fromUtf8(head.left(end)));
}

AccessModeView accessModeView(AccessMode mode)
{
    AccessModeView view;
    view.saveCaptions = {QStringLiteral("Vmax"), QStringLiteral("Vmin"), QStringLiteral("reduced"),
                         QStringLiteral("emergency")};
    switch (mode) {
    case AccessMode::FullMode:
        view.toggleTabsVisible = true;
        view.nvUpdateErrorsToList = true;
        [[fallthrough]];
    case AccessMode::TechnicianMode:
        view.saveVisible = {true, true, true, true};
        view.diagramVisible = true;
        view.lensMenuVisible = true;
        break;
    case AccessMode::CustomerMode:
        view.saveVisible = {false, false, false, true};
        view.saveCaptions[3] = QStringLiteral("Save");
        view.customerMarker = QStringLiteral("Kunde");
        break;
    }
    return view;
}
