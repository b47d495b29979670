#include "XifConverter.h"

#include "platform/core/LnsPaths.h"
#include "platform/registry/CRegistry.h"
#include "platform/ui/PromptService.h"
#include "platform/xif/XfbFile.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace {
int theTimeoutMs = 60000;
// Of the converter's error output only the end is kept: its reason is on the last line.
constexpr qint64 MaxReasonBytes = 4096;

bool fileExists(const QString &path)
{
    return QFileInfo(LnsPaths::toLocal(path)).isFile();
}

// Runs the converter to its end, or until the time is up, while events run. False with the reason
// (the converter's own last line where it gave one) when it could not be started, failed or had to be
// stopped.
bool runConverter(const QString &program, const QString &xif, const QString &xfb, QString &reason)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments({xif, xfb});
    process.setStandardOutputFile(QProcess::nullDevice());
    QEventLoop loop;
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(theTimeoutMs);
    process.start();
    if (!failedToStart && process.state() != QProcess::NotRunning)
        loop.exec();
    const QString name = QFileInfo(program).fileName();
    if (failedToStart) {
        reason = name + QStringLiteral(" could not be started: ") + process.errorString();
        return false;
    }
    if (process.state() != QProcess::NotRunning) {
        // Given up: a hanging converter must not keep the registration waiting.
        process.kill();
        process.waitForFinished(2000);
        reason = name + QStringLiteral(" did not finish within %1 s and was stopped")
                            .arg(QString::number(theTimeoutMs / 1000.0));
        return false;
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    // Its last line says why ("<file>:<line>: <reason>"); the box shows a bounded part of it.
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardError().right(MaxReasonBytes))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    reason = !lines.isEmpty() ? name + QStringLiteral(": ") + lines.last().trimmed()
             : process.exitStatus() != QProcess::NormalExit
                 ? name + QStringLiteral(" ended abnormally")
                 : name + QStringLiteral(" ended with exit code %1").arg(process.exitCode());
    return false;
}
} // namespace

int XifConverter::timeoutMs()
{
    return theTimeoutMs;
}

void XifConverter::setTimeoutMs(int ms)
{
    theTimeoutMs = ms;
}

QString XifConverter::converterPath()
{
    const QString lonWorks =
        CRegistry().MachineSetting(QStringLiteral("SOFTWARE\\LonWorks"), QStringLiteral("LonWorks Path"));
    // Without a LonWorks folder "\bin\XIF32BIN" would name a program below the file system root.
    if (lonWorks.trimmed().isEmpty())
        return QString();
    return LnsPaths::toLocal(lonWorks + QStringLiteral("\\bin\\XIF32BIN"));
}

QString XifConverter::ConvertXif(const QString &xifPath)
{
    try {
        if (!fileExists(xifPath))
            return xifPath;
        const QString xfb = XfbFile::pathFor(xifPath);
        bool converted = true;
        QString reason;
        if (!fileExists(xfb)) {
            const QString program = converterPath();
            if (program.isEmpty())
                reason = QStringLiteral("XIF32BIN was not run: \"LonWorks Path\" is not set");
            else if (!QFileInfo(program).isFile())
                reason = QStringLiteral("XIF32BIN was not found at ") + program;
            else
                converted = runConverter(program, xifPath, xfb, reason);
            converted = converted && reason.isEmpty();
        }
        if (converted && fileExists(xfb))
            return xifPath;
        // The converter's own reason goes below the box's text, so the user learns why.
        QString text = QStringLiteral("The file ") + xfb + QStringLiteral(" could not be found.");
        if (!reason.isEmpty())
            text += QStringLiteral("\r\n") + reason;
        Prompt::tell(text, missingTitle(), PromptIcon::Error);
    } catch (...) {
    }
    return QString();
}
