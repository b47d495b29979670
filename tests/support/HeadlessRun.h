#pragma once

#include <QFile>
#include <QTemporaryDir>

// What a test or benchmark executable needs before its QApplication when run without ctest's
// environment: the offscreen platform and a private runtime folder, unless the caller set them, and a
// settings folder of its own.
class HeadlessRun
{
public:
    static void prepare()
    {
        static QTemporaryDir runtimeDir;
        // The offscreen screen is as large as the demo's (1280 x 1024) rather than Qt's 800 x 600, so
        // windows take their natural size as on a desktop; a test of a smaller screen says so itself.
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if ((platform.isEmpty() || platform == "offscreen") && runtimeDir.isValid()) {
            QFile config(runtimeDir.filePath(QStringLiteral("offscreen.json")));
            if (config.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                config.write(R"({"screens": [{"name": "offscreen", "x": 0, "y": 0, "width": 1280,)"
                             R"( "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") > 0) {
                config.close();
                qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
            }
        }
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The settings a test writes (the plug-in's INI file) go to a folder of the run's own, never to
        // the user's ~/.config, whatever the caller's environment says.
        if (runtimeDir.isValid())
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(runtimeDir.filePath(QStringLiteral("config"))));
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid()) {
            QFile::setPermissions(runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
        }
    }
};
