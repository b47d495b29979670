#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Gives a test its own LNS_ROOT (and XDG_DATA_HOME) for its lifetime, so nothing reaches the user's
// files; the previous values come back when it ends.
class TempLnsRoot
{
public:
    TempLnsRoot();
    ~TempLnsRoot();

    QString path() const { return m_dir.path(); }
    // A path below the root.
    QString file(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    // The folder of the test executables (zx01, lns, XIF32BIN).
    static QString binDir();
    // The repository's top folder.
    static QString sourceDir();

private:
    QTemporaryDir m_dir;
    QByteArray m_oldRoot;
    QByteArray m_oldData;
    bool m_hadRoot;
    bool m_hadData;
};
