#pragma once

#include <QString>

#include <functional>
#include <vector>

// A figure measured against its baseline in the same run: the two are measured alternately, round after
// round (which goes first alternates too), so both see the same load of the machine. What is printed is
// the median of each with its spread (the 25th to the 75th percentile of the rounds), and the median of
// the per-round ratios subject / baseline with its spread.
struct PairedResult
{
    double subject = 0;  // median
    double baseline = 0; // median
    double ratio = 0;    // median of subject / baseline per round
    int rounds = 0;
    std::vector<double> subjects;
    std::vector<double> baselines;
    std::vector<double> ratios;
};

// Each function measures once and returns its figure (a rate or a time, the same unit for both).
PairedResult runPaired(int rounds, const std::function<double()> &subject,
                       const std::function<double()> &baseline);

// The result of figures measured in pairs elsewhere (subjects[i] and baselines[i] in one round).
PairedResult pairedOf(std::vector<double> subjects, std::vector<double> baselines);

double medianOf(std::vector<double> values);
// The value below which the given fraction of the values lies (linear between neighbours).
double percentileOf(std::vector<double> values, double fraction);

// CPU time of the calling thread in ms: on a machine shared with other work, what a piece of work costs
// without the time it waited for the processor.
double threadCpuMs();

// Prints three lines: the subject's median, the baseline's median (each with p25-p75), and the ratio with
// its spread. unit is printed after the numbers ("/s", " ms"); decimals for both numbers.
void printPaired(const char *subject, const char *baseline, const char *unit, int decimals,
                 const PairedResult &result);

// Prints whether a goal, given as a ratio, is met: "goal: <what> <= limit (or >=): met/not met".
// For figures that the machine's load does not bend (memory, counts).
void printGoal(const char *what, double ratio, double limit, bool atMost = true);

// One measurement of a piece of work: its wall-clock time, the CPU time of what did it (this thread, or
// the processes measured), its instructions where they can be counted (-1 where not), and how many units
// of work it was (updates, writes) for figures given as rates.
struct Sample
{
    double wallMs = 0;
    double cpuMs = -1;
    double instructions = -1;
    double units = 1;
};

// Measures work done in the calling thread from its construction to finish(): wall clock, the thread's
// CPU time and, where perf_event_open is allowed, the user-space instructions it ran.
class WorkProbe
{
public:
    WorkProbe();
    Sample finish(double units = 1) const;

private:
    double m_wallStartMs;
    double m_cpuStartMs;
    double m_instructionsStart;
};

// Whether this thread's instructions can be counted; when not, why (printed with "n/a").
bool instructionsCountable(QString *why = nullptr);

// CPU time in ms that a process has had so far, all its threads (from /proc/PID/task/*/schedstat, in ns;
// from /proc/PID/stat in clock ticks where the scheduler statistics are missing); -1 when it is gone.
double processCpuMs(qint64 pid);

// CPU time in ms of this process's children that have ended and been waited for (getrusage).
double endedChildrenCpuMs();

// A figure measured three ways in the same rounds. For rates, wall and cpu are units per second of wall
// clock and of CPU time, and instructions are per unit; every ratio reads in the figure's own sense
// (a rate ratio above 1 is faster).
struct PairedFigures
{
    PairedResult wall;
    PairedResult cpu;
    PairedResult instructions;
    bool hasCpu = false;
    bool hasInstructions = false;
    bool rate = false;
};

PairedFigures pairedSamplesOf(const std::vector<Sample> &subjects, const std::vector<Sample> &baselines,
                              bool rate = false);
PairedFigures runPairedSamples(int rounds, const std::function<Sample()> &subject,
                               const std::function<Sample()> &baseline, bool rate = false);

// Prints the figure by wall clock, by CPU time and by instructions ("n/a" where they were not counted),
// each as printPaired does. unit is the wall-clock unit (" ms" or "/s").
void printFigures(const char *subject, const char *baseline, const char *unit, int decimals,
                  const PairedFigures &figures);

// The machine's load average over the last minute and its number of cores.
struct MachineLoad
{
    double oneMinute = 0;
    double fiveMinutes = 0;
    int cores = 1;
    // Above one runnable task per core, waits for the processor stretch every wall-clock figure.
    bool busy() const { return oneMinute > cores; }
};
MachineLoad machineLoad();

// The first lines of every benchmark: the program, the time, the load it runs at, and which measure
// the goals' verdicts will use.
void printLoadHeader(const char *program);

// Prints whether a goal is met by both measures; the verdict is taken from the CPU-time ratio when the
// machine is busy (load above its cores) and from the wall-clock ratio otherwise.
void printGoal(const char *what, const PairedFigures &figures, double limit, bool atMost = true);
