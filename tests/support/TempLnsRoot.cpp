#include "TempLnsRoot.h"

#include <QCoreApplication>
#include <QDir>

TempLnsRoot::TempLnsRoot()
    : m_oldRoot(qgetenv("LNS_ROOT")), m_oldData(qgetenv("XDG_DATA_HOME")),
      m_hadRoot(qEnvironmentVariableIsSet("LNS_ROOT")), m_hadData(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
{
    qputenv("LNS_ROOT", QFile::encodeName(m_dir.path() + QStringLiteral("/lns")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/data")));
}

TempLnsRoot::~TempLnsRoot()
{
    if (m_hadRoot)
        qputenv("LNS_ROOT", m_oldRoot);
    else
        qunsetenv("LNS_ROOT");
    if (m_hadData)
        qputenv("XDG_DATA_HOME", m_oldData);
    else
        qunsetenv("XDG_DATA_HOME");
}

QString TempLnsRoot::binDir()
{
    const QString fromEnvironment = qEnvironmentVariable("ZX_BIN_DIR");
    return fromEnvironment.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")
                                     : fromEnvironment;
}

QString TempLnsRoot::sourceDir()
{
    return qEnvironmentVariable("ZX_SOURCE_DIR", QStringLiteral(ZX_SOURCE_DIR_DEFAULT));
}
