#include "PairedRounds.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

double medianOf(std::vector<double> values)
{
    return percentileOf(std::move(values), 0.5);
}

double percentileOf(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double position = fraction * double(values.size() - 1);
    const size_t below = static_cast<size_t>(position);
    if (below + 1 >= values.size())
        return values.back();
    return values[below] + (values[below + 1] - values[below]) * (position - double(below));
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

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

void printGoal(const char *what, double ratio, double limit, bool atMost)
{
    const bool met = atMost ? ratio <= limit : ratio >= limit;
    std::printf("  goal: %s %s %.2f: %s (median %.2f)\n", what, atMost ? "<=" : ">=", limit,
                met ? "met" : "not met", ratio);
    std::fflush(stdout);
}
