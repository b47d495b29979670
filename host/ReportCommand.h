#pragma once

#include <QString>
#include <QStringList>

// `zx01 --report NETWORK/SUBSYSTEM [--reference FILE SECTION] --pdf OUT.pdf [--csv OUT.csv]`: the
// commissioning report of every hood of a subsystem, without a window. It reads each hood's identity,
// settings and live values through the object server, compares them with the reference snapshot when one
// is given, and writes the PDF (and the summary as CSV) in one atomic write each. A hood that is not
// configured online, or whose values cannot be read, gets its page and summary row saying so. Exit status:
// 0 when the report was written (and, with a reference, every hood matches it), 1 when it was written and
// some hood differs from the reference or could not be compared with it, 2 when it was not written (usage,
// reference, network or subsystem, or the file; the reason goes to standard error).
class ReportCommand
{
public:
    enum ExitStatus { Written = 0, Differs = 1, Failed = 2 };

    static bool requested(const QStringList &args);
    // Runs with the arguments after "--report"; needs a QGuiApplication (fonts for the PDF), no display.
    static int run(const QStringList &arguments);
    static QString usage();
};
