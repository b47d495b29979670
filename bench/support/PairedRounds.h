#pragma once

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
void printGoal(const char *what, double ratio, double limit, bool atMost = true);
