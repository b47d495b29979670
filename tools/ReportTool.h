#pragma once

#include "ToolContext.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryFile>
#include <memory>

class QProcess;
class ToolWindows;
class fMain;

// "Device ▸ Commissioning report…": asks where the PDF goes, whether the hood shown's snapshot is the
// reference (when its parameter file holds one), and runs `zx01 --report` for the hood's subsystem in a
// process of its own, so the window goes on while every hood is read; the trend the diagram window
// sampled goes along for the hood shown. The outcome is told when the process ends. One report at a
// time: the menu item waits while one is made.
class ReportTool : public QObject
{
    Q_OBJECT
public:
    // Creates the tool of the window (once) and connects it to the menu item.
    static ReportTool &attach(fMain &window, ToolWindows &tools, const ToolContext &context);
    static ReportTool *of(const fMain &window);

    // The program run for the report: this executable unless a test names the built zx01.
    static void setProgram(const QString &path);

    void mnuReport_Click();
    bool running() const;

signals:
    // The report process ended: its exit status (-1 when it did not start or crashed) and what was told.
    void reportFinished(int exitCode, const QString &told);

private:
    ReportTool(fMain &window, ToolWindows &tools, const ToolContext &context);
    void processFinished(int exitCode, bool crashed);

    fMain &m_window;
    ToolWindows &m_tools;
    ToolContext m_context;
    QPointer<QProcess> m_process;
    std::unique_ptr<QTemporaryFile> m_trend;
    QString m_pdf;
};
