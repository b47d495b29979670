#pragma once

#include "tests/support/TempLnsRoot.h"

#include <QProcess>
#include <QStringList>

// Runs the built `lns` with the test's environment (its LNS_ROOT) and collects what it printed.
struct LnsRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    static QString program() { return TempLnsRoot::binDir() + QStringLiteral("/lns"); }

    static LnsRun run(const QStringList &args)
    {
        LnsRun result;
        QProcess process;
        process.start(program(), args);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }
};
