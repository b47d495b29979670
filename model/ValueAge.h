#pragma once

#include <QString>
#include <QtGlobal>

// When a monitored value counts as old, and how its age reads. The monitor delivers a variable that
// answers at least once per period (its refresh, or one round of polls when the channel's budget takes
// longer); a value not received for more than twice that is old: the device or the channel has stopped
// answering, and what is shown is only the last value received.
class ValueAge
{
public:
    static constexpr int OldAfterPeriods = 2;

    // periodMs <= 0: the monitor promises no period, so nothing is ever old.
    static bool isOld(qint64 ageMs, qint64 periodMs);
    // "last received 27 s ago", "last received 3 min 5 s ago", "last received 2 h 4 min ago"; under a
    // second "last received just now".
    static QString text(qint64 ageMs);
};
