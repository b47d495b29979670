// Shared main of the test executables: a widget application on the offscreen platform (also when
// gtest_discover_tests runs a binary without ctest's environment), then GoogleTest.
#include "tests/support/HeadlessRun.h"

#include <QApplication>
#include <gmock/gmock.h>

int main(int argc, char **argv)
{
    HeadlessRun::prepare();
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
