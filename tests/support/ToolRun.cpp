/*
 * Runs a program to its end and keeps its exit code and output. run and runIn turn a tool name
 * into a path in the built binaries folder and pass on to runProgram, which does the work.
 */
#include "ToolRun.h"

#include "TempLnsRoot.h"

#include <QProcess>

QString ToolRun::program(const QString &tool)
{
    return TempLnsRoot::binDir() + QLatin1Char('/') + tool;
}

ToolRun ToolRun::run(const QString &tool, const QStringList &args, int timeoutMs)
{
    return runIn(QProcessEnvironment::systemEnvironment(), tool, args, timeoutMs);
}

ToolRun ToolRun::runIn(const QProcessEnvironment &environment, const QString &tool, const QStringList &args,
                       int timeoutMs)
{
    return runProgram(environment, program(tool), args, timeoutMs);
}

ToolRun ToolRun::runProgram(const QProcessEnvironment &environment, const QString &path,
                            const QStringList &args, int timeoutMs, const QByteArray &input)
{
    ToolRun result;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(path, args);
    // The input, then its end: a program that reads more gets end of file rather than waiting.
    process.write(input);
    process.closeWriteChannel();
    // On timeout the process is killed and waited for, so it does not outlive the test; the result
    // keeps exitCode -1 and empty output.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash gives -1 just as a timeout does, so callers cannot tell the two apart by the code;
    // output is read only after exit, in one piece.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
