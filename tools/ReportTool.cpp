/*
 * Runs a commissioning report for the subsystem of the device last commanded, in a process of its
 * own, and tells the outcome when that process ends. attach creates one tool per window, and of()
 * finds it again as the window's direct child. The menu signal reaches mnuReport_Click, which
 * builds the command line, keeps the chosen PDF path and any trend temporary file in members, and
 * starts the process. processFinished is reached from the finished signal or from a failure to
 * start. It reads the output, drops the process and the temporary file, and reports by status: 0
 * written, 1 written with differences, anything else not written.
 */
#include "ReportTool.h"

#include "ParameterFile.h"
#include "ParameterFileTool.h"
#include "ToolWindows.h"
#include "platform/ui/EventLog.h"
#include "platform/ui/PromptService.h"
#include "window/fMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {
// Shared by the tools of every window; while it is empty, this executable runs the report.
QString g_program;

const QString kTitle = QStringLiteral("Commissioning report");
} // namespace

ReportTool::ReportTool(fMain &window, ToolWindows &tools, const ToolContext &context)
    : QObject(&window), m_window(window), m_tools(tools), m_context(context)
{
    setObjectName(QStringLiteral("ReportTool"));
}

ReportTool &ReportTool::attach(fMain &window, ToolWindows &tools, const ToolContext &context)
{
    // Looking the tool up first keeps one tool, and one menu connection, per window.
    if (ReportTool *existing = of(window))
        return *existing;
    auto *tool = new ReportTool(window, tools, context);
    connect(&window, &fMain::reportRequested, tool, &ReportTool::mnuReport_Click);
    return *tool;
}

ReportTool *ReportTool::of(const fMain &window)
{
    return window.findChild<ReportTool *>(QString(), Qt::FindDirectChildrenOnly);
}

void ReportTool::setProgram(const QString &path)
{
    g_program = path;
}

bool ReportTool::running() const
{
    // The pointer is null before the first report and after processFinished clears it, so either
    // case counts as not running.
    return m_process && m_process->state() != QProcess::NotRunning;
}

void ReportTool::mnuReport_Click()
{
    if (running()) {
        Prompt::tell(QStringLiteral("A report is being written: ") + m_pdf, kTitle, PromptIcon::Information);
        return;
    }
    // A context without the callback yields an empty list and ends at the check below.
    const QStringList path =
        m_context.currentObjectName ? m_context.currentObjectName().split(QLatin1Char('/')) : QStringList();
    if (path.size() < 3) {
        Prompt::tell(QStringLiteral("Open a hood first: the report covers the hoods of its subsystem."),
                     kTitle, PromptIcon::Information);
        return;
    }
    // "Net/Lab2/Hood8" gives the subsystem "Net/Lab2" and the hood "Hood8"; deeper paths keep all
    // but the last part as the subsystem.
    const QString subsystem = path.mid(0, path.size() - 1).join(QLatin1Char('/'));
    const QString hood = path.last();

    ParameterFileTool &file = m_tools.parameterFile();
    QString reference;
    QString section;
    if (file.ensurePath()) {
        // Walking down from the last button keeps overwriting, so the section that stays is the
        // lowest-numbered one holding a snapshot; reference stays empty when none does or the path
        // is not set.
        for (int index = ParameterFile::SaveButtonCount - 1; index >= 0; --index) {
            if (ParameterFile::holdsSnapshot(file.ParameterFilePath(), file.sectionOf(index)))
                section = file.sectionOf(index);
        }
        if (!section.isEmpty())
            reference = file.ParameterFilePath();
    }
    const QString folder = reference.isEmpty() ? QDir::homePath() : QFileInfo(reference).absolutePath();
    // The suggested name starts with the subsystem's own part, "Lab2-commissioning.pdf" for the
    // path above, in the parameter file's folder or else the home folder.
    QString pdf = PromptService::instance().chooseFile(
        {kTitle,
         folder + QLatin1Char('/') + path.value(path.size() - 2) + QStringLiteral("-commissioning.pdf"),
         QStringLiteral("PDF files (*.pdf)"), true});
    if (pdf.isEmpty())
        return;
    if (!pdf.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        pdf += QStringLiteral(".pdf");

    QStringList args{QStringLiteral("--report"), subsystem, QStringLiteral("--pdf"), pdf};
    if (!reference.isEmpty() &&
        Prompt::ask(QStringLiteral("Compare every hood with the snapshot [%1] of %2?").arg(section, hood),
                    kTitle, PromptButtons::YesNo, PromptIcon::Question) == PromptAnswer::Yes)
        args << QStringLiteral("--reference") << reference << section;

    // The trend the diagram sampled of the hood shown, handed over as the diagram saves it.
    m_trend.reset();
    QString trend;
    if (QWidget *diagram = m_tools.diagram())
        QMetaObject::invokeMethod(diagram, "trendCsv", Qt::DirectConnection, Q_RETURN_ARG(QString, trend));
    if (!trend.isEmpty()) {
        // Kept in a member because the temporary file is removed when destroyed; it has to outlive
        // the process that reads it, and processFinished releases it.
        m_trend =
            std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/zx01-trend-XXXXXX.csv"));
        // The trend goes along only when every byte was written and flushed; otherwise the report
        // runs without it.
        if (m_trend->open() && m_trend->write(trend.toUtf8()) == trend.toUtf8().size() && m_trend->flush())
            args << QStringLiteral("--trend") << hood << m_trend->fileName();
    }

    m_pdf = pdf;
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        processFinished(exitCode, status == QProcess::CrashExit);
    });
    // Only a failure to start is routed on; processFinished ignores any later call once it has
    // cleared m_process.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            processFinished(-1, true);
    });
    m_window.EchLog()->addMessage(
        QStringLiteral("Commissioning report of %1 to %2 started").arg(subsystem, pdf));
    m_process->start(g_program.isEmpty() ? QCoreApplication::applicationFilePath() : g_program, args);
}

void ReportTool::processFinished(int exitCode, bool crashed)
{
    if (!m_process)
        return;
    // Both channels are read before the process object is handed to deleteLater.
    const QString output = QString::fromUtf8(m_process->readAllStandardOutput()).trimmed();
    const QString errors = QString::fromUtf8(m_process->readAllStandardError()).trimmed();
    m_process->deleteLater();
    m_process = nullptr;
    m_trend.reset();
    // A crash counts as -1 whatever exit code came with it, matching the failed start.
    const int status = crashed ? -1 : exitCode;
    QString told;
    PromptIcon icon = PromptIcon::Information;
    if (status == 0) {
        told = QStringLiteral("The report was written to %1.\n\n%2").arg(m_pdf, output);
    } else if (status == 1) {
        told = QStringLiteral("The report was written to %1; not every hood matches the reference.\n\n%2")
                   .arg(m_pdf, output);
        icon = PromptIcon::Warning;
    } else {
        told =
            QStringLiteral("The report was not written: %1")
                .arg(errors.isEmpty() ? QStringLiteral("the report process did not run to its end") : errors);
        icon = PromptIcon::Error;
    }
    // Only the first line goes to the event log; the prompt and the signal carry the process's
    // output too.
    m_window.EchLog()->addMessage(told.section(QLatin1Char('\n'), 0, 0));
    Prompt::tell(told, kTitle, icon);
    emit reportFinished(status, told);
}
