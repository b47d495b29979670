#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs one of the built command-line tools (lns, XIF32BIN, zx01), or another program, to its end with the
// test's environment (its LNS_ROOT) and keeps what it printed.
struct ToolRun
{
    int exitCode = -1; // -1 when the tool crashed or did not finish in time
    QByteArray out;
    QByteArray err;

    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }

    // The path of a built tool.
    static QString program(const QString &tool);
    static ToolRun run(const QString &tool, const QStringList &args, int timeoutMs = 30000);
    // The same with an environment of the caller's choosing.
    static ToolRun runIn(const QProcessEnvironment &environment, const QString &tool, const QStringList &args,
                         int timeoutMs = 30000);
    // Any program by its path (or a name found on the PATH), its standard input given and then closed.
    static ToolRun runProgram(const QProcessEnvironment &environment, const QString &path,
                              const QStringList &args, int timeoutMs = 30000,
                              const QByteArray &input = QByteArray());
};
