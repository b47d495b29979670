#include "DemoTour.h"

#include "tools/ParameterFileTool.h"
#include "tools/ToolWindows.h"
#include "tools/fAbout.h"
#include "tools/fCompare.h"
#include "tools/fLupe.h"
#include "window/DeviceWindowBinding.h"
#include "window/fMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {
int delayFromEnvironment(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value >= 0 ? value : fallback;
}

// Written beside the target and renamed, so a reader never sees half a picture.
void savePicture(QWidget *window, const QString &file)
{
    if (!window)
        return;
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QString partial = file + QStringLiteral(".part.png");
    const bool saved = window->grab().toImage().save(partial, "PNG") &&
                       (!QFileInfo::exists(file) || QFile::remove(file)) && QFile::rename(partial, file);
    std::fprintf(stderr, "zx01: %s %s\n", saved ? "picture written to" : "could not write the picture",
                 qPrintable(QDir::toNativeSeparators(file)));
}

void saveSnapshot(fMain &window, int button)
{
    ToolWindows *tools = ToolWindows::of(window);
    if (!tools || button < 0 || button > 3)
        return;
    const bool saved = tools->parameterFile().saveSnapshot(button);
    const QString path = tools->parameterFile().ParameterFilePath();
    std::fprintf(stderr, "zx01: snapshot of \"%s\" %s %s\n", qPrintable(window.cmdSave(button)->text()),
                 saved ? "saved in" : "could not be saved in", qPrintable(QDir::toNativeSeparators(path)));
}

// As a technician would after a snapshot: "volume flow max :" raised by 20 in the unit shown, applied.
void changeVmaxAndApply(fMain &window)
{
    QLineEdit *vmax = window.SSTab1()->txtMyNVCP(42);
    bool ok = false;
    const int shown = vmax->text().toInt(&ok);
    if (!ok || !window.WindowLive)
        return;
    vmax->setText(QString::number(shown + 20));
    window.binding().cmdApply_Click();
    std::fprintf(stderr, "zx01: \"volume flow max :\" changed from %d to %d and applied\n", shown,
                 shown + 20);
}

// The comparison of the saved snapshot with the device now, and its picture when one is asked for.
void compareWithSnapshot(fMain &window, int button, const QString &picture)
{
    ToolWindows *tools = ToolWindows::of(window);
    if (!tools)
        return;
    tools->cmdCompare_Click(tools->parameterFile().sectionOf(button));
    fCompare *comparison = tools->comparison();
    if (!comparison)
        return;
    std::fprintf(stderr, "zx01: compared with the snapshot: %s\n",
                 qPrintable(comparison->lblSummary()->text()));
    if (picture.isEmpty())
        return;
    const QPointer<fCompare> shown(comparison);
    QTimer::singleShot(500, comparison, [shown, picture] { savePicture(shown, picture); });
}

void pictureTools(fMain &window, const QString &folder)
{
    ToolWindows *tools = ToolWindows::of(window);
    if (!tools)
        return;
    tools->cmdDiagramm_Click();
    // The diagram comes from its module: its controls are found by their names.
    QWidget *diagram = tools->diagram();
    if (!diagram)
        return;
    const auto box = [diagram](const char *name) {
        return diagram->findChild<QLineEdit *>(QLatin1String(name));
    };
    box("txtPlotsEvery")->setText(QStringLiteral("200"));
    box("txt_X")->setText(QStringLiteral("300"));
    box("txt_Y1")->setText(QStringLiteral("400")); // room for the flow with the sash raised
    diagram->findChild<QPushButton *>(QStringLiteral("cmdStartStop(0)"))->click();

    const QPointer<fMain> target(&window);
    const int sampling = delayFromEnvironment("ZX_SCREENSHOT_TOOLS_SECONDS", 60) * 1000;
    QTimer::singleShot(sampling, &window, [target, folder] {
        ToolWindows *tools = target ? ToolWindows::of(*target) : nullptr;
        if (!tools)
            return;
        savePicture(tools->diagram(), folder + QStringLiteral("/diagram.png"));
        tools->mnuLense_Click();
        // The lens shows its first values after one tick.
        QTimer::singleShot(1500, target, [target, folder] {
            ToolWindows *tools = target ? ToolWindows::of(*target) : nullptr;
            if (!tools)
                return;
            savePicture(tools->lens(), folder + QStringLiteral("/lens.png"));
            tools->mnuAbout_Click();
            QTimer::singleShot(500, target, [target, folder] {
                ToolWindows *tools = target ? ToolWindows::of(*target) : nullptr;
                if (tools)
                    savePicture(tools->about(), folder + QStringLiteral("/about.png"));
            });
        });
    });
}

void startTour(fMain &window)
{
    const QPointer<fMain> target(&window);
    bool ok = false;
    const int button = qEnvironmentVariableIntValue("ZX_DEMO_SAVE", &ok);
    if (ok) {
        const int saveDelay = delayFromEnvironment("ZX_DEMO_SAVE_DELAY_MS", 2000);
        QTimer::singleShot(saveDelay, &window, [target, button] {
            if (target)
                saveSnapshot(*target, button);
        });
        if (!qEnvironmentVariableIsEmpty("ZX_DEMO_COMPARE")) {
            QTimer::singleShot(saveDelay + 1000, &window, [target] {
                if (target)
                    changeVmaxAndApply(*target);
            });
            const QString picture = qEnvironmentVariable("ZX_SCREENSHOT_COMPARE");
            QTimer::singleShot(saveDelay + delayFromEnvironment("ZX_DEMO_COMPARE_DELAY_MS", 6000), &window,
                               [target, button, picture] {
                                   if (target)
                                       compareWithSnapshot(*target, button, picture);
                               });
        }
    }
    const QString folder = qEnvironmentVariable("ZX_SCREENSHOT_TOOLS");
    if (!folder.isEmpty()) {
        QTimer::singleShot(1000, &window, [target, folder] {
            if (target)
                pictureTools(*target, folder);
        });
    }
}
} // namespace

void DemoTour::schedule(fMain &window)
{
    static bool scheduled = false;
    if (scheduled ||
        (qEnvironmentVariableIsEmpty("ZX_DEMO_SAVE") && qEnvironmentVariableIsEmpty("ZX_SCREENSHOT_TOOLS")))
        return;
    scheduled = true;
    if (window.firstActivationDone()) {
        startTour(window);
        return;
    }
    QObject::connect(
        &window, &fMain::firstActivation, &window, [&window] { startTour(window); },
        Qt::SingleShotConnection);
}
