#include "PairedRounds.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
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
    std::vector<double> ratios;
    for (size_t round = 0; round < static_cast<size_t>(result.rounds); ++round)
        ratios.push_back(baselines[round] != 0 ? subjects[round] / baselines[round] : 0);
    result.subjects = std::move(subjects);
    result.baselines = std::move(baselines);
    result.subject = medianOf(result.subjects);
    result.baseline = medianOf(result.baselines);
    result.ratio = medianOf(ratios);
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
    std::printf("  %-68s %12.*f%s\n", subject, decimals, result.subject, unit);
    std::printf("  %-68s %12.*f%s\n", baseline, decimals, result.baseline, unit);
    std::printf("  %-68s %12.2f  (median of %d paired rounds)\n", "ratio subject / baseline", result.ratio,
                result.rounds);
    std::fflush(stdout);
}
