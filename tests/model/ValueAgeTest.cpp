// When a monitored value counts as old and how its age reads.
#include "model/ValueAge.h"

#include <gtest/gtest.h>

TEST(ValueAgeTest, OldOnlyAfterTwiceThePeriod)
{
    struct Case
    {
        qint64 ageMs;
        qint64 periodMs;
        bool old;
    };
    const Case cases[] = {
        {0, 5000, false},      // just received
        {9999, 5000, false},   // one refresh missed, the next one late: not yet
        {10000, 5000, false},  // exactly twice: still within the bound
        {10001, 5000, true},   // past twice the period
        {27000, 5000, true},   // the device stopped answering long ago
        {10001, 53300, false}, // a long round of polls on a busy channel: 10 s is nothing
        {106601, 53300, true}, // ... but twice that round is
        {600000, 0, false},    // no period promised: never old
        {600000, -1, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValueAge::isOld(c.ageMs, c.periodMs), c.old) << c.ageMs << " ms of " << c.periodMs;
}

TEST(ValueAgeTest, AgeReadsInWholeUnits)
{
    const std::pair<qint64, const char *> cases[] = {
        {-5, "last received just now"}, // a clock step backwards is no future
        {999, "last received just now"},          {1000, "last received 1 s ago"},
        {27400, "last received 27 s ago"},        {59999, "last received 59 s ago"},
        {60000, "last received 1 min 0 s ago"},   {185000, "last received 3 min 5 s ago"},
        {3600000, "last received 1 h 0 min ago"}, {7440000 + 59000, "last received 2 h 4 min ago"},
    };
    for (const auto &[ageMs, text] : cases)
        EXPECT_EQ(ValueAge::text(ageMs).toStdString(), text) << ageMs;
}
