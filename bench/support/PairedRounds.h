#pragma once

#include <functional>
#include <vector>

// A figure measured against its baseline in the same run: the two are measured alternately, round after
// round (which goes first alternates too), so both see the same load of the machine. What is printed is
// the median of each and the median of the per-round ratios subject / baseline.
struct PairedResult
{
    double subject = 0;  // median
    double baseline = 0; // median
    double ratio = 0;    // median of subject / baseline per round
    int rounds = 0;
    std::vector<double> subjects;
    std::vector<double> baselines;
};

// Each function measures once and returns its figure (a rate or a time, the same unit for both).
PairedResult runPaired(int rounds, const std::function<double()> &subject,
                       const std::function<double()> &baseline);

// The result of figures measured in pairs elsewhere (subjects[i] and baselines[i] in one round).
PairedResult pairedOf(std::vector<double> subjects, std::vector<double> baselines);

double medianOf(std::vector<double> values);

// CPU time of the calling thread in ms: on a machine shared with other work, what a piece of work costs
// without the time it waited for the processor.
double threadCpuMs();

// Prints three lines: the subject's median, the baseline's median, and the ratio with what it means.
// unit is printed after the numbers ("/s", " ms"); decimals for both numbers.
void printPaired(const char *subject, const char *baseline, const char *unit, int decimals,
                 const PairedResult &result);
