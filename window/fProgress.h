#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class RepaintPacer;

// The small progress window that long routines report their steps to. One exists per process at
// most; creating it shows the hourglass pointer and closing it restores the pointer. The process-wide
// pointer behind window() and current() is its one owner: a closed window is no longer current and
// is destroyed from the event loop, never under a caller.
class fProgress : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char *InitialStatus =
        "Initializating plug-in . . . ...................... .................. ............ ..... A";
    // The window paints at most this often; every line is written at once all the same.
    static constexpr int StatusPaintIntervalMs = 50;

    // The process's progress window, created (hidden) when there is none.
    static fProgress &window();
    // The window when it exists, else nullptr.
    static fProgress *current();
    // Closes the window if it exists; the hourglass goes with it.
    static void closeWindow();

    // Shows the window when hidden, writes the status line, moves the bar to a random position
    // (it shows activity, not progress) and lets pending events run. The paint may come up to
    // StatusPaintIntervalMs later (a prompt paints it at once).
    void DisplayStatus(const QString &text);
    // Writes the status line only.
    void setStatusLine(const QString &text);
    QString statusLine() const;
    int barValue() const;
    // Holds the window's paints to the interval.
    RepaintPacer *repaintPacer() const { return m_pacer; }

private:
    fProgress();
    ~fProgress() override;
    // Restores the pointer that creating the window set, once.
    void releaseHourglass();

    QLabel *m_caption;
    QProgressBar *m_bar;
    QLabel *m_status;
    bool m_hourglass = false;
    RepaintPacer *m_pacer = nullptr;
};
