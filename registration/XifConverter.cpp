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

bool fileExists(const QString &path)
{
    return QFileInfo(LnsPaths::toLocal(path)).isFile();
}

// Runs the converter to its end, or until the time is up, while events run. False when it could not be
// started or had to be stopped.
bool runConverter(const QString &program, const QString &xif, const QString &xfb)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments({xif, xfb});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
    if (failedToStart)
        return false;
    if (process.state() != QProcess::NotRunning) {
        // Given up: a hanging converter must not keep the registration waiting.
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    return true;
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
        if (!fileExists(xfb)) {
            const QString program = converterPath();
            converted = !program.isEmpty() && runConverter(program, xifPath, xfb);
        }
        if (converted && fileExists(xfb))
            return xifPath;
        Prompt::tell(QStringLiteral("The file ") + xfb + QStringLiteral(" could not be found."),
                     missingTitle(), PromptIcon::Error);
    } catch (...) {
    }
    return QString();
}
