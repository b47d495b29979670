#pragma once

#include "TrendDiagramFactory.h"

#include <QString>
#include <QStringList>

// Loads the trend diagram's module when the diagram is first opened, so a plug-in that never shows the
// diagram never loads the chart library (nor OpenGL, which the chart library brings). The module is
// looked for relative to the executable: where an installation puts it (<libdir>/zx01 beside <bindir>),
// in lib/zx01 beside the executable's folder (the build tree), and in the executable's own folder.
class TrendDiagramModule
{
public:
    TrendDiagramModule() = delete;

    // The module's file name.
    static QString fileName();
    // The folders searched, in order.
    static QStringList folders();
    // The factory of the loaded module, loading it on the first call; nullptr when no usable module was
    // found (`reason` says why).
    static TrendDiagramFactory *factory(QString *reason = nullptr);
    // Whether the module has been loaded.
    static bool loaded();
    // DiagramOpen: false while the module is not loaded.
    static bool diagramOpen();

    // A context whose message boxes and file dialog are the plug-in's prompt service.
    static TrendDiagramContext context(DevicePages &fields, qint16 flowUnit, const QString &objectName,
                                       const QString &iniFile);
};
