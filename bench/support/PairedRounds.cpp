/*
 * Reduces paired measurements of a subject and its baseline to medians, p25-p75 spreads and
 * per-round ratios, and prints them with goal verdicts. runPaired and runPairedSamples alternate
 * which of the two runs first each round, then pass the collected vectors to pairedOf or
 * pairedSamplesOf; pairedIn turns Samples into per-round values (as measured, as a rate, or as a
 * cost per unit) for the wall, CPU and instruction figures. WorkProbe reads the monotonic clock,
 * the thread's CPU clock and a thread_local instruction counter at construction and subtracts them
 * in finish, so a probe has to be finished on the thread that made it. The load average from
 * /proc/loadavg decides whether a goal's verdict is taken from CPU time or from wall clock.
 */
#include "PairedRounds.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// Takes the vector by value, so the sort does not touch the caller's data; with an even count it
// interpolates, e.g. {1,2,3,4} gives position 1.5 and so 2.5.
double medianOf(std::vector<double> values)
{
    return percentileOf(std::move(values), 0.5);
}

// Sorts a copy and interpolates between the two values around fraction*(n-1); for 5 values and
// 0.25 the position is 1.0, so the result is the second smallest value. Empty input gives 0.
double percentileOf(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // size() - 1 cannot wrap here, because the empty case has already returned.
    const double position = fraction * double(values.size() - 1);
    const size_t below = static_cast<size_t>(position);
    // With fraction 1 the position is the last index, and there is no neighbour above it to
    // interpolate with.
    if (below + 1 >= values.size())
        return values.back();
    return values[below] + (values[below + 1] - values[below]) * (position - double(below));
}

// Counts only the time the calling thread ran, so time spent waiting for a processor is left out.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Ratios are taken only for the first min(size) rounds; surplus entries in the longer vector still
// enter its own median. A zero baseline gives a ratio of 0, and that 0 still counts in the median.
// For subjects {10,12} and baselines {5,4} the ratios are {2,3} and the median ratio is 2.5.
PairedResult pairedOf(std::vector<double> subjects, std::vector<double> baselines)
{
    PairedResult result;
    result.rounds = static_cast<int>(std::min(subjects.size(), baselines.size()));
    for (size_t round = 0; round < static_cast<size_t>(result.rounds); ++round)
        result.ratios.push_back(baselines[round] != 0 ? subjects[round] / baselines[round] : 0);
    result.subjects = std::move(subjects);
    result.baselines = std::move(baselines);
    result.subject = medianOf(result.subjects);
    result.baseline = medianOf(result.baselines);
    result.ratio = medianOf(result.ratios);
    return result;
}

// Runs at least one round, even when rounds is zero or negative.
PairedResult runPaired(int rounds, const std::function<double()> &subject,
                       const std::function<double()> &baseline)
{
    std::vector<double> subjects;
    std::vector<double> baselines;
    for (int round = 0; round < std::max(1, rounds); ++round) {
        // Which goes first alternates, so neither always runs on a warmer cache.
        if (round % 2 == 0) {
            subjects.push_back(subject());
            baselines.push_back(baseline());
        } else {
            baselines.push_back(baseline());
            subjects.push_back(subject());
        }
    }
    return pairedOf(std::move(subjects), std::move(baselines));
}

// The medians and their spreads use the caller's decimals and unit; the ratio line always has two
// decimals.
void printPaired(const char *subject, const char *baseline, const char *unit, int decimals,
                 const PairedResult &result)
{
    auto line = [&](const char *name, const std::vector<double> &values, double median) {
        std::printf("  %-66s %12.*f%-3s (p25-p75 %.*f-%.*f)\n", name, decimals, median, unit, decimals,
                    percentileOf(values, 0.25), decimals, percentileOf(values, 0.75));
    };
    line(subject, result.subjects, result.subject);
    line(baseline, result.baselines, result.baseline);
    std::printf("  %-66s %12.2f    (p25-p75 %.2f-%.2f, median of %d paired rounds)\n",
                "ratio subject / baseline", result.ratio, percentileOf(result.ratios, 0.25),
                percentileOf(result.ratios, 0.75), result.rounds);
    std::fflush(stdout);
}

// A ratio equal to the limit counts as met in either direction.
void printGoal(const char *what, double ratio, double limit, bool atMost)
{
    const bool met = atMost ? ratio <= limit : ratio >= limit;
    std::printf("  goal: %s %s %.2f: %s (median %.2f)\n", what, atMost ? "<=" : ">=", limit,
                met ? "met" : "not met", ratio);
    std::fflush(stdout);
}

namespace {

// Uses the monotonic clock, so changes to the wall-clock time during a run do not enter the
// durations.
double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The calling thread's user-space instruction counter, opened once per thread; -1 where the kernel
// or the machine does not offer it (no hardware counters in many virtual machines, or a paranoid
// setting).
struct InstructionCounter
{
    int fd = -1;
    QString why;

    // Opens a counter of user-space instructions for the calling thread (pid 0) on any CPU (-1),
    // with no group; the zeroed attributes leave it enabled from the moment it is opened. On
    // failure fd stays negative and why keeps the errno text.
    InstructionCounter()
    {
        perf_event_attr attributes;
        std::memset(&attributes, 0, sizeof attributes);
        attributes.type = PERF_TYPE_HARDWARE;
        attributes.size = sizeof attributes;
        attributes.config = PERF_COUNT_HW_INSTRUCTIONS;
        attributes.exclude_kernel = 1;
        attributes.exclude_hv = 1;
        fd = static_cast<int>(syscall(SYS_perf_event_open, &attributes, 0, -1, -1, 0));
        if (fd < 0)
            why = QStringLiteral("perf_event_open: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~InstructionCounter()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Returns the running count since the counter was opened, so callers subtract two reads; -1
    // when the counter is not open or the read is short.
    double read() const
    {
        long long count = 0;
        if (fd < 0 || ::read(fd, &count, sizeof count) != static_cast<ssize_t>(sizeof count))
            return -1;
        return static_cast<double>(count);
    }
};

// One counter per thread, opened the first time that thread calls this and closed when the thread
// ends.
InstructionCounter &threadCounter()
{
    thread_local InstructionCounter counter;
    return counter;
}

// The command name in parentheses may itself contain spaces, so the split starts 2 bytes after the
// last ')'. Field 3 (the state) then has index 0, which puts fields 14 and 15 at indexes 11 and
// 12. Ticks are turned into ms with _SC_CLK_TCK. Returns -1 when the file cannot be opened.
double clockTicksMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 11 and 12 after the command name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) * 1e3 /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The figures of one way of measuring: values per round, in the figure's unit.
PairedResult pairedIn(const std::vector<Sample> &subjects, const std::vector<Sample> &baselines,
                      double Sample::*member, bool rate, bool perUnitCost)
{
    // As measured unless rate is set; as a cost, measured divided by units; otherwise units per
    // second, e.g. 500 units in 250 ms gives 2000/s. A zero divisor gives 0.
    auto value = [&](const Sample &sample) {
        const double measured = sample.*member;
        if (!rate)
            return measured;
        if (perUnitCost)
            return sample.units > 0 ? measured / sample.units : 0;
        return measured > 0 ? sample.units / (measured / 1e3) : 0;
    };
    std::vector<double> s;
    std::vector<double> b;
    for (const Sample &sample : subjects)
        s.push_back(value(sample));
    for (const Sample &sample : baselines)
        b.push_back(value(sample));
    // For a cost per unit, pairedOf is called with the two sides swapped, so the ratios are
    // baseline / subject and a cheaper subject reads above 1, as a faster rate does (50 against
    // 100 instructions per unit gives 2). The medians and vectors are then swapped back to their
    // own sides; the ratios vector keeps the swapped sense.
    if (!(rate && perUnitCost))
        return pairedOf(std::move(s), std::move(b));
    // Instructions per unit of a rate: the ratio reads like the rate's (baseline cost / subject cost).
    PairedResult result = pairedOf(b, s);
    std::swap(result.subject, result.baseline);
    std::swap(result.subjects, result.baselines);
    return result;
}

} // namespace

// m_instructionsStart is -1 when this thread's counter could not be opened.
WorkProbe::WorkProbe()
    : m_wallStartMs(monotonicMs()), m_cpuStartMs(threadCpuMs()), m_instructionsStart(threadCounter().read())
{}

// The counter is read before the clocks, so the clock reads are left out of the count. finish is
// const, so each call measures again from construction. Instructions are -1 when either of the two
// reads failed.
Sample WorkProbe::finish(double units) const
{
    Sample sample;
    const double instructions = threadCounter().read();
    sample.cpuMs = threadCpuMs() - m_cpuStartMs;
    sample.wallMs = monotonicMs() - m_wallStartMs;
    sample.instructions =
        instructions >= 0 && m_instructionsStart >= 0 ? instructions - m_instructionsStart : -1;
    sample.units = units;
    return sample;
}

// Opens this thread's counter if it is not open yet; why stays empty when the counter opened.
bool instructionsCountable(QString *why)
{
    if (why)
        *why = threadCounter().why;
    return threadCounter().fd >= 0;
}

// Adds the ns run time of every thread listed under /proc/PID/task; a thread that ends between the
// listing and the open is skipped. Only when no schedstat could be read does it fall back to the
// coarser tick count from /proc/PID/stat. -1 when the task folder is gone.
double processCpuMs(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    if (!tasks.exists())
        return -1;
    double ns = 0;
    bool any = false;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (!schedstat.open(QIODevice::ReadOnly))
            continue;
        // The first number is the time the thread ran on a processor, in ns.
        ns += schedstat.readAll().split(' ').value(0).toDouble();
        any = true;
    }
    return any ? ns / 1e6 : clockTicksMs(pid);
}

// Children still running, or not yet waited for, are not included; the result is user plus system
// time.
double endedChildrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval &time) {
        return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The wall figure is always made. The CPU and instruction figures are made only when neither list
// is empty and every sample in both has a non-negative value, so a single Sample left at cpuMs -1
// makes hasCpu false. Instructions are passed as a cost per unit.
PairedFigures pairedSamplesOf(const std::vector<Sample> &subjects, const std::vector<Sample> &baselines,
                              bool rate)
{
    PairedFigures figures;
    figures.rate = rate;
    figures.wall = pairedIn(subjects, baselines, &Sample::wallMs, rate, false);
    auto all = [&](double Sample::*member) {
        const auto measured = [member](const Sample &sample) { return sample.*member >= 0; };
        return !subjects.empty() && !baselines.empty() &&
               std::all_of(subjects.begin(), subjects.end(), measured) &&
               std::all_of(baselines.begin(), baselines.end(), measured);
    };
    figures.hasCpu = all(&Sample::cpuMs);
    if (figures.hasCpu)
        figures.cpu = pairedIn(subjects, baselines, &Sample::cpuMs, rate, false);
    figures.hasInstructions = all(&Sample::instructions);
    if (figures.hasInstructions)
        figures.instructions = pairedIn(subjects, baselines, &Sample::instructions, rate, true);
    return figures;
}

// Same alternation as runPaired, with at least one round.
PairedFigures runPairedSamples(int rounds, const std::function<Sample()> &subject,
                               const std::function<Sample()> &baseline, bool rate)
{
    std::vector<Sample> subjects;
    std::vector<Sample> baselines;
    for (int round = 0; round < std::max(1, rounds); ++round) {
        if (round % 2 == 0) {
            subjects.push_back(subject());
            baselines.push_back(baseline());
        } else {
            baselines.push_back(baseline());
            subjects.push_back(subject());
        }
    }
    return pairedSamplesOf(subjects, baselines, rate);
}

// Instructions are printed with no unit and no decimals; when they are missing, the reason comes
// from the calling thread's counter.
void printFigures(const char *subject, const char *baseline, const char *unit, int decimals,
                  const PairedFigures &figures)
{
    std::printf(" by wall clock:\n");
    printPaired(subject, baseline, unit, decimals, figures.wall);
    if (figures.hasCpu) {
        std::printf(" by CPU time of what did the work (%s):\n",
                    figures.rate ? "units per second on a processor" : "time on a processor");
        printPaired(subject, baseline, unit, decimals, figures.cpu);
    } else {
        std::printf(" by CPU time: n/a\n");
    }
    if (figures.hasInstructions) {
        std::printf(" by instructions (user space%s):\n", figures.rate ? ", per unit" : "");
        printPaired(subject, baseline, "", 0, figures.instructions);
    } else {
        QString why;
        instructionsCountable(&why);
        std::printf(" by instructions: n/a%s%s%s\n", why.isEmpty() ? "" : " (", qPrintable(why),
                    why.isEmpty() ? "" : ")");
    }
    std::fflush(stdout);
}

// Fields missing from /proc/loadavg stay 0; cores is at least 1, even when sysconf reports an
// error.
MachineLoad machineLoad()
{
    MachineLoad load;
    QFile file(QStringLiteral("/proc/loadavg"));
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = file.readAll().split(' ');
        load.oneMinute = fields.value(0).toDouble();
        load.fiveMinutes = fields.value(1).toDouble();
    }
    load.cores = std::max(1, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    return load;
}

// The stamp is in UTC; its 23 characters fit in the 32-byte buffer.
void printLoadHeader(const char *program)
{
    const MachineLoad load = machineLoad();
    const time_t now = time(nullptr);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S UTC", gmtime(&now));
    QString why;
    const bool counted = instructionsCountable(&why);
    std::printf("%s, %s: load average %.2f (1 min) %.2f (5 min) on %d cores: %s; instructions %s\n", program,
                stamp, load.oneMinute, load.fiveMinutes, load.cores,
                load.busy() ? "busy, verdicts by CPU time" : "not busy, verdicts by wall clock",
                counted ? "counted" : qPrintable(QStringLiteral("n/a (%1)").arg(why)));
    std::fflush(stdout);
}

// The machine counts as busy only when the one-minute load is above the core count: with 8 cores a
// load of 9 takes the CPU ratio, while a load of 8 takes the wall ratio. Without CPU figures the
// wall ratio is always used.
void printGoal(const char *what, const PairedFigures &figures, double limit, bool atMost)
{
    const MachineLoad load = machineLoad();
    const bool byCpu = figures.hasCpu && load.busy();
    const double ratio = byCpu ? figures.cpu.ratio : figures.wall.ratio;
    const bool met = atMost ? ratio <= limit : ratio >= limit;
    std::printf("  goal: %s %s %.2f: %s by %s (median %.2f; wall clock %.2f, CPU time ", what,
                atMost ? "<=" : ">=", limit, met ? "met" : "not met", byCpu ? "CPU time" : "wall clock",
                ratio, figures.wall.ratio);
    if (figures.hasCpu)
        std::printf("%.2f", figures.cpu.ratio);
    else
        std::printf("n/a");
    if (figures.hasInstructions)
        std::printf(", instructions %.2f", figures.instructions.ratio);
    std::printf("; load %.2f on %d cores)\n", load.oneMinute, load.cores);
    std::fflush(stdout);
}
