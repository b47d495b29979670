#pragma once

#include <QDialog>

class QLabel;
class QTimer;
class QProgressBar;
class RepaintPacer;

// The small progress window that long routines report their steps to. One exists per process, made when
// first needed and kept: opening it (window() while it is closed) shows the hourglass pointer and closing
// it restores the pointer and hides it, to be opened again by the next routine. A closed window is no
// longer current() but stays alive, so a caller further up the stack that is inside it never loses it.
//
// Its status line takes every line at once. The window comes up ShowAfterMs after a routine asked for it,
// and its parts (caption, bar, status label, their layout) are made only then: a routine that ends
// sooner, as most sessions of a device do, never makes nor shows them, and the hourglass alone told the
// user to wait. The status line and the bar's value are kept as data meanwhile. Once up, the window
// paints at most once per StatusPaintIntervalMs, never because of a line: a routine may show only its
// last line. Pending events (a director's call, the user's input, the
// window's paint) run when a routine opens the window and then at most once per display frame: routines
// write a line every few microseconds, and a round of the event loop costs more than the line.
class fProgress : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char *InitialStatus =
        "Initializating plug-in . . . ...................... .................. ............ ..... A";
    // The window paints at most this often; every line is written at once all the same.
    static constexpr int StatusPaintIntervalMs = 50;
    // A wait shorter than this goes unnoticed: the window would only flash.
    static constexpr int ShowAfterMs = 150;

    // The process's progress window, opened (hidden, with the initial status line) when it is closed.
    static fProgress &window();
    // The window while it is open, else nullptr.
    static fProgress *current();
    // Closes the window if it is open: hidden, and the hourglass goes.
    static void closeWindow();

    // Writes the status line, moves the bar to a random position (it shows activity, not progress), has
    // the window shown (showSoon) and lets pending events run (letEventsRun). The paint may come up to
    // StatusPaintIntervalMs later (a prompt paints it at once).
    void DisplayStatus(const QString &text);
    // Shows the open window ShowAfterMs from now, when events run, unless it is closed before.
    void showSoon();
    // Lets pending events run, unless they ran within the last display frame and the window has not
    // been opened since.
    static void letEventsRun();
    // Writes the status line only.
    void setStatusLine(const QString &text);
    QString statusLine() const;
    int barValue() const;
    // Holds the window's paints to the interval.
    RepaintPacer *repaintPacer() const { return m_pacer; }
    // Whether its parts have been made (the first time it came up).
    bool isBuilt() const { return m_status != nullptr; }

private:
    fProgress();
    ~fProgress() override;
    // Shows the hourglass for a newly opened window; restores the pointer it set, once.
    void takeHourglass();
    void releaseHourglass();
    // Makes the parts and puts the status line and the bar's value into them.
    void build();

    QLabel *m_caption = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_status = nullptr;
    QString m_statusLine;
    int m_barValue = 0;
    bool m_hourglass = false;
    bool m_open = false;
    QTimer *m_showTimer = nullptr;
    RepaintPacer *m_pacer = nullptr;
};
