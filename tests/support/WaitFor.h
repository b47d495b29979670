#pragma once

#include <QString>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

// Waiting on a condition while events run, failing the GoogleTest when it does not come true in time.
// QTest's QTRY_* macros report to QTest's own result logger, which GoogleTest never reads: inside a
// TEST a failing QTRY_COMPARE passes. Use these instead.

// Waits until expr holds (at most timeoutMs); the test ends as failed otherwise.
#define ZX_TRY_VERIFY(expr, timeoutMs)                                                                       \
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(expr); }, (timeoutMs)))                       \
        << "waited " << (timeoutMs) << " ms for: " #expr

// Waits until actual == expected (at most timeoutMs); otherwise fails showing both values.
#define ZX_TRY_COMPARE(actual, expected, timeoutMs)                                                          \
    do {                                                                                                     \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, (timeoutMs));                          \
        ASSERT_EQ((actual), (expected)) << "after waiting " << (timeoutMs) << " ms";                         \
    } while (false)

// Failure messages show texts as texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
