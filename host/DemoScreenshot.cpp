#include "DemoScreenshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

void DemoScreenshot::schedule(QWidget &window)
{
    static bool scheduled = false;
    const QString file = qEnvironmentVariable("ZX_SCREENSHOT");
    if (scheduled || file.isEmpty())
        return;
    scheduled = true;
    bool ok = false;
    int delayMs = qEnvironmentVariableIntValue("ZX_SCREENSHOT_DELAY_MS", &ok);
    if (!ok || delayMs < 0)
        delayMs = 3000;
    QPointer<QWidget> target(&window);
    QTimer::singleShot(delayMs, &window, [target, file] {
        if (!target)
            return;
        QDir().mkpath(QFileInfo(file).absolutePath());
        // Written beside the target and renamed, so a reader never sees half a picture.
        const QString partial = file + QStringLiteral(".part.png");
        const bool saved = target->grab().save(partial, "PNG") &&
                           (!QFileInfo::exists(file) || QFile::remove(file)) && QFile::rename(partial, file);
        std::fprintf(stderr, "zx01: %s %s\n",
                     saved ? "screenshot written to" : "could not write the screenshot",
                     qPrintable(QDir::toNativeSeparators(file)));
    });
}
