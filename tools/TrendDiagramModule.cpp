/*
 * Finds and loads the trend diagram's plug-in module on first demand and keeps its factory for the
 * rest of the process. Two function-local statics hold the loader and the factory that every call
 * shares; factory() fills them once, and loaded() and diagramOpen() only read them, so neither of
 * those loads anything. context() builds the TrendDiagramContext the factory's create() takes,
 * with message boxes and file dialog routed through the prompt service.
 */
#include "TrendDiagramModule.h"

#include "platform/core/ProgramFolders.h"
#include "window/DeviceWindowState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace {
// Returned by reference so factory() can store the loader that succeeded; it stays null until
// then.
QPluginLoader *&theLoader()
{
    static QPluginLoader *loader = nullptr;
    return loader;
}

TrendDiagramFactory *&theFactory()
{
    static TrendDiagramFactory *factory = nullptr;
    return factory;
}
} // namespace

QString TrendDiagramModule::fileName()
{
    return QStringLiteral(ZX_DIAGRAM_MODULE);
}

QStringList TrendDiagramModule::folders()
{
    return ProgramFolders::moduleFolders();
}

// Folders are tried in order, and the first file there whose root object casts to
// TrendDiagramFactory wins. If no folder holds the file, reason reads "<name> was not found in a,
// b". If a file exists but fails to load or cast, reason lists each one as "path: error", joined
// by "; ".
TrendDiagramFactory *TrendDiagramModule::factory(QString *reason)
{
    if (theFactory())
        return theFactory();
    QStringList tried;
    for (const QString &folder : folders()) {
        const QString file = QDir(folder).filePath(fileName());
        if (!QFileInfo(file).isFile())
            continue;
        auto *loader = new QPluginLoader(file, qApp);
        // The module's objects stay usable until the process ends.
        loader->setLoadHints(QLibrary::PreventUnloadHint);
        QObject *root = loader->instance();
        if (auto *factory = qobject_cast<TrendDiagramFactory *>(root)) {
            theLoader() = loader;
            theFactory() = factory;
            return factory;
        }
        tried.append(file + QStringLiteral(": ") + loader->errorString());
        // A failed loader is deleted and nothing is cached, so a later call searches all folders
        // again.
        delete loader;
    }
    if (reason) {
        *reason = tried.isEmpty() ? fileName() + QStringLiteral(" was not found in ") +
                                        folders().join(QStringLiteral(", "))
                                  : tried.join(QStringLiteral("; "));
    }
    return nullptr;
}

bool TrendDiagramModule::loaded()
{
    return theFactory() != nullptr;
}

bool TrendDiagramModule::diagramOpen()
{
    // The null check comes first, so asking whether a diagram is open never triggers a load.
    return theFactory() && theFactory()->diagramOpen();
}

TrendDiagramContext TrendDiagramModule::context(DevicePages &fields, qint16 flowUnit,
                                                const QString &objectName, const QString &iniFile)
{
    TrendDiagramContext context;
    context.fields = &fields;
    context.flowUnit = flowUnit;
    context.objectName = objectName;
    context.iniFile = iniFile;
    // Neither lambda captures anything, so the context stays usable after this call returns.
    context.tell = [](const QString &text, PromptIcon icon) {
        Prompt::tell(text, DeviceWindowState::applicationTitle(), icon);
    };
    context.chooseFile = [](const FileRequest &request) {
        return PromptService::instance().chooseFile(request);
    };
    return context;
}
