#include "DemoScreenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {
// Written beside the target and renamed, so a reader never sees half a picture.
bool savePicture(const QImage &picture, const QString &file)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QString partial = file + QStringLiteral(".part.png");
    const bool saved = picture.save(partial, "PNG") && (!QFileInfo::exists(file) || QFile::remove(file)) &&
                       QFile::rename(partial, file);
    std::fprintf(stderr, "zx01: %s %s\n", saved ? "screenshot written to" : "could not write the screenshot",
                 qPrintable(QDir::toNativeSeparators(file)));
    return saved;
}

void savePages(QWidget &window, const QString &folder)
{
    auto *pages = window.findChild<QTabWidget *>(QStringLiteral("SSTab1"));
    if (!pages)
        return;
    const int shown = pages->currentIndex();
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        QCoreApplication::processEvents();
        // A palette of few colours keeps the pictures small enough to keep in the repository.
        savePicture(window.grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither),
                    folder + QStringLiteral("/page-%1.png").arg(page));
    }
    pages->setCurrentIndex(shown);
}
} // namespace

void DemoScreenshot::schedule(QWidget &window)
{
    static bool scheduled = false;
    const QString file = qEnvironmentVariable("ZX_SCREENSHOT");
    const QString pagesFolder = qEnvironmentVariable("ZX_SCREENSHOT_PAGES");
    if (scheduled || (file.isEmpty() && pagesFolder.isEmpty()))
        return;
    scheduled = true;
    bool ok = false;
    int delayMs = qEnvironmentVariableIntValue("ZX_SCREENSHOT_DELAY_MS", &ok);
    if (!ok || delayMs < 0)
        delayMs = 3000;
    QPointer<QWidget> target(&window);
    QTimer::singleShot(delayMs, &window, [target, file, pagesFolder] {
        if (!target)
            return;
        if (!file.isEmpty())
            savePicture(target->grab().toImage(), file);
        if (!pagesFolder.isEmpty())
            savePages(*target, pagesFolder);
    });
}
