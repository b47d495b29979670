#include "PairedRounds.h"

#include <algorithm>
#include <cstdio>

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

PairedResult runPaired(int rounds, const std::function<double()> &subject,
                       const std::function<double()> &baseline)
{
    PairedResult result;
    result.rounds = std::max(1, rounds);
    std::vector<double> ratios;
    for (int round = 0; round < result.rounds; ++round) {
        double s = 0;
        double b = 0;
        if (round % 2 == 0) {
            s = subject();
            b = baseline();
        } else {
            b = baseline();
            s = subject();
        }
        result.subjects.push_back(s);
        result.baselines.push_back(b);
        ratios.push_back(b != 0 ? s / b : 0);
    }
    result.subject = medianOf(result.subjects);
    result.baseline = medianOf(result.baselines);
    result.ratio = medianOf(ratios);
    return result;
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
