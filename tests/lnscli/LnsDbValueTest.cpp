#include "platform/core/LnsError.h"
#include "tests/support/TempLnsRoot.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

namespace {

// "lns db value get" repeats a long name from its command line only as far as the plug-in's errors do.
TEST(LnsDbValue, LongNamesInErrorsAreCut)
{
    TempLnsRoot root;
    ASSERT_EQ(ToolRun::run(QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("demo")}).exitCode,
              0);
    const QString longName(600, QLatin1Char('N'));
    struct Case
    {
        const char *what;
        QString path;
        QString point;
    };
    const QList<Case> cases = {
        {"path without parts", longName, QStringLiteral("nviFlow")},
        {"subsystem", QStringLiteral("Lab2/") + longName + QStringLiteral("/Hood7"),
         QStringLiteral("nviFlow")},
        {"device", QStringLiteral("Lab2/Floor3/") + longName, QStringLiteral("nviFlow")},
        {"point", QStringLiteral("Lab2/Floor3/Hood7"), longName},
    };
    for (const Case &c : cases) {
        const ToolRun run =
            ToolRun::run(QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("value"),
                                                 QStringLiteral("get"), c.path, c.point});
        EXPECT_EQ(run.exitCode, 1) << c.what;
        const QString err = run.errText();
        EXPECT_FALSE(err.contains(longName)) << c.what << ": " << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("characters in all)")))
            << c.what << ": " << err.toStdString();
        EXPECT_LT(err.size(), 3 * LnsError::MaxNameInText) << c.what << ": " << err.toStdString();
    }
}

} // namespace
