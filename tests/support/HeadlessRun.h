#pragma once

#include <QFile>
#include <QTemporaryDir>

// What a test or benchmark executable needs before its QApplication when run without ctest's
// environment: the offscreen platform and a private runtime folder, unless the caller set them.
class HeadlessRun
{
public:
    static void prepare()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir runtimeDir;
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid()) {
            QFile::setPermissions(runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
        }
    }
};
