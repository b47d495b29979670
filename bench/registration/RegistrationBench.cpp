// Figures of registration, each beside its baseline in paired, interleaved rounds with the spread of the
// rounds (p25-p75), by wall clock and by CPU time (this thread; find's own, from its ended children's
// usage); goals as ratios, judged by CPU time when the machine is busier than its cores:
//  - SearchXif over a generated tree of 20,000 files in 2,000 folders (three levels; one XIF of another
//    device in every tenth folder, the matching XIF in the folder searched last) against
//    `find <tree> -iname '*.xif'` over the same tree (goal: at most 1.5 times find);
//  - command 50 on a network whose template library is empty (template import included) and command 51,
//    in-process on the embedded object server, against the same object-server calls made directly.
// Run: bin/registration_bench [runs]   (a temporary LNS_ROOT is set up and removed again)
#include "bench/support/PairedRounds.h"
#include "host/LNSPlugInAPI.h"
#include "host/Session.h"
#include "host/ShutDown.h"
#include "platform/core/LnsPaths.h"
#include "platform/lns/EmbeddedObjectServer.h"
#include "platform/ui/ScriptedPrompts.h"
#include "registration/WalkDir.h"
#include "window/fMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

// Milliseconds of one call; `before` runs untimed ahead of it.
double timedMs(const std::function<void()> &call, const std::function<void()> &before = {})
{
    if (before)
        before();
    QElapsedTimer timer;
    timer.start();
    call();
    return timer.nsecsElapsed() / 1e6;
}

bool runTool(const QString &tool, const QStringList &args)
{
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + QLatin1Char('/') + tool, args);
    process.waitForFinished(60000);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray xif(const char *programIdLine)
{
    return QByteArrayLiteral("File: x.xif, XIF Version 4.402\r\nc\r\nc\r\n") + programIdLine +
           QByteArrayLiteral("\r\n* more\r\n");
}

// 10 folders, 10 below each, 19 or 18 below those: 2,000 folders with 10 files each. Returns the path
// of the matching XIF, which lies in the last folder of the deepest level.
QString generateTree(const QString &top, int &folders, int &files)
{
    folders = 0;
    files = 0;
    QString match;
    const auto fill = [&](const QString &folder, bool last) {
        QDir().mkpath(folder);
        ++folders;
        for (int f = 0; f < 10; ++f) {
            QString name = QStringLiteral("file%1.typ").arg(f);
            QByteArray content = "resource\n";
            if (f == 0 && folders % 10 == 0) {
                name = QStringLiteral("other.xif");
                content = xif("90:00:B3:50:0A:05:04:40");
            }
            if (f == 9 && last) {
                name = QStringLiteral("zx01.xif");
                content = xif("90:00:B3:50:0A:04:04:40");
                match = folder + QLatin1Char('/') + name;
            }
            QFile file(folder + QLatin1Char('/') + name);
            file.open(QIODevice::WriteOnly);
            file.write(content);
            ++files;
        }
    };
    int secondLevel = 0;
    for (int a = 0; a < 10; ++a) {
        const QString first = top + QStringLiteral("/d%1").arg(a);
        fill(first, false);
        for (int b = 0; b < 10; ++b, ++secondLevel) {
            const QString second = first + QStringLiteral("/e%1").arg(b);
            fill(second, false);
            const int third = secondLevel < 90 ? 19 : 18;
            for (int c = 0; c < third; ++c)
                fill(second + QStringLiteral("/f%1").arg(c, 2, 10, QLatin1Char('0')),
                     a == 9 && b == 9 && c == third - 1);
        }
    }
    return match;
}

int searchFigures(int runs, const QString &base)
{
    const QString top = base + QStringLiteral("/tree");
    int folders = 0;
    int files = 0;
    const QString match = generateTree(top, folders, files);
    out << "tree: " << folders << " folders, " << files << " files, match at " << match.mid(top.size())
        << Qt::endl;

    QString found;
    int listed = 0;
    const PairedFigures result = runPairedSamples(
        runs,
        [&] {
            const WorkProbe probe;
            QString key = QStringLiteral("9000B3500A040440");
            found = WalkDir::SearchXif(top + QLatin1Char('/'), key);
            Sample sample = probe.finish();
            sample.instructions = -1; // find's cannot be counted from here
            return sample;
        },
        [&] {
            // find's own CPU time, taken once it has ended and been waited for.
            const double childrenBefore = endedChildrenCpuMs();
            const WorkProbe probe;
            QProcess process;
            process.start(QStringLiteral("find"), {top, QStringLiteral("-iname"), QStringLiteral("*.xif")});
            process.waitForFinished(60000);
            Sample sample = probe.finish();
            listed = static_cast<int>(process.readAllStandardOutput().count('\n'));
            sample.cpuMs = endedChildrenCpuMs() - childrenBefore;
            sample.instructions = -1;
            return sample;
        });
    if (found != match) {
        err << "SearchXif found '" << found << "' instead of '" << match << "'" << Qt::endl;
        return 1;
    }
    out << "SearchXif (depth first, reads every XIF it meets) against find -iname '*.xif' (" << listed
        << " files listed):" << Qt::endl;
    printFigures("SearchXif", "find <tree> -iname '*.xif'", " ms", 1, result);
    printGoal("SearchXif / find", result, 1.5);
    return 0;
}

int commandFigures(int runs)
{
    ScriptedPrompts prompts;
    PromptService::install(&prompts);
    ShutDown::setProcessEnd([] {});
    LNSPlugInAPI api;
    api.setNetworkName(QStringLiteral("Lab3"));
    const lns::SystemPtr system = Session::instance().TheSystem;
    const lns::DeviceTemplatesPtr templates = system->TemplateLibrary()->deviceTemplates();
    const auto emptyLibrary = [&] {
        try {
            templates->Remove(QStringLiteral("KELM ZX01"));
        } catch (...) {
        }
    };

    // The same work on the object server without the plug-in around it.
    const QString xifPath = QCoreApplication::applicationDirPath() + QStringLiteral("/Zx01.xif");
    const PairedResult register50 = runPaired(
        runs, [&] { return timedMs([&] { api.SendCommand(50, 0, QString()); }, emptyLibrary); },
        [&] {
            return timedMs(
                [&] {
                    const lns::DeviceTemplatePtr created = templates->Add(QStringLiteral("KELM ZX01"), 1);
                    created->Import(xifPath);
                    const lns::ComponentAppPtr app = created->componentApps()->Add(
                        QStringLiteral("KELM Quorvalent Zephyrax01"), QStringLiteral("ZX01.LNSPlugInAPI"), 7);
                    app->setCommandId(13);
                    app->setDescription(QStringLiteral("Configure Zephyrax01"));
                    app->setVersion(QStringLiteral("1.0"));
                    app->setManufacturerId(QStringLiteral("179"));
                    app->setDefaultAction(false);
                },
                emptyLibrary);
        });
    const auto registered = [&] { api.SendCommand(50, 0, QString()); };
    const PairedResult deregister51 = runPaired(
        runs, [&] { return timedMs([&] { api.SendCommand(51, 0, QString()); }, registered); },
        [&] {
            return timedMs(
                [&] {
                    const lns::ComponentAppsPtr apps =
                        templates->FindByProgramId(QStringLiteral("9000B3500A040440"))->componentApps();
                    for (int index = apps->Count(); index >= 1; --index)
                        apps->Remove(index);
                    const lns::ComponentAppsPtr systemApps = system->componentApps();
                    for (int index = systemApps->Count(); index >= 1; --index)
                        systemApps->Remove(index);
                },
                registered);
        });
    if (!prompts.requests().isEmpty()) {
        err << "a box came up: " << prompts.requests().first().text << Qt::endl;
        return 1;
    }
    out << "Command 50 on an empty template library (template import included):" << Qt::endl;
    printPaired("SendCommand(50)", "the same object-server calls made directly", " ms", 1, register50);
    out << "Command 51:" << Qt::endl;
    printPaired("SendCommand(51)", "the removals made directly", " ms", 1, deregister51);
    PromptService::install(nullptr);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    printLoadHeader("registration_bench");
    QTemporaryDir base;
    qputenv("LNS_ROOT", QFile::encodeName(base.filePath(QStringLiteral("lns"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base.filePath(QStringLiteral("data"))));
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    if (!runTool(QStringLiteral("lns"), {QStringLiteral("setup")}) ||
        !runTool(QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("demo")})) {
        err << "lns setup / lns db demo failed" << Qt::endl;
        return 1;
    }

    if (searchFigures(runs, base.path()) != 0)
        return 1;
    return commandFigures(runs);
}
