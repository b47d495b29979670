#include "model/PlugInSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct FlowUnitCase
{
    const char *content; // nullptr: no file
    qint16 expected;
};

TEST(FlowUnit, ReadFromTheIniFile)
{
    const std::vector<FlowUnitCase> cases = {
        {nullptr, 0},
        {"[main]\nunit=2\n", 2},
        {"[main]\nunit=1\n", 1},
        {"[main]\nunit=2.5\n", 2}, // ties to even
        {"[main]\nunit=3.5\n", 4},
        {"[main]\nunit=0.5\n", 0},
        {"[main]\nunit=2.51\n", 3},
        {"[main]\nunit=2.50000000000000000001\n", 3}, // above the tie, however little
        {"[main]\nunit=1.49\n", 1},
        {"[main]\nunit=-2.5\n", -2},
        {"[main]\nunit=+1\n", 1},
        {"[main]\nunit=7\n", 7},    // not a known unit, but the number is kept
        {"[main]\nunit=2cfm\n", 2}, // the number at the start counts
        {"[main]\nunit=.5\n", 0},
        {"[main]\nunit=abc\n", 0},
        {"[main]\nunit=-\n", 0},
        {"[main]\nunit=\n", 0},
        {"[main]\nunit=99999999999\n", 0}, // does not fit: no unit
        {"[MAIN]\nUnit = \"1\"\n", 1},
        {"[other]\nunit=2\n", 0},
        {"[main]\nother=2\n", 0},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zx01.ini"));
    for (const FlowUnitCase &c : cases) {
        SCOPED_TRACE(c.content ? c.content : "no file");
        QFile::remove(file);
        if (c.content) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.content);
        }
        EXPECT_EQ(readFlowUnit(file), c.expected);
    }
}

TEST(IniFileName, BesideTheExecutableWithItsBaseName)
{
    EXPECT_EQ(IniFileName(), QCoreApplication::applicationDirPath() + QStringLiteral("/model_tests.ini"));
}

TEST(FlowUnit, StartupLoadsTheProcessWideValue)
{
    // The test executable's own INI file stands in for the plug-in's.
    const QString ini = IniFileName();
    ASSERT_FALSE(QFile::exists(ini)) << "leftover " << ini.toStdString();
    {
        QFile out(ini);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[main]\nunit=1\n");
    }
    setFlowUnit(0);
    loadStartupSettings();
    QFile::remove(ini);
    EXPECT_EQ(flowUnit(), 1);
    EXPECT_TRUE(flowUnitNote().isEmpty());
    loadStartupSettings(); // no file: back to l/s
    EXPECT_EQ(flowUnit(), 0);
    EXPECT_TRUE(flowUnitNote().isEmpty());
}

TEST(FlowUnit, AStoredUnitWithoutANameIsTakenAsLitresPerSecondAndSaidSo)
{
    const QString ini = IniFileName();
    ASSERT_FALSE(QFile::exists(ini)) << "leftover " << ini.toStdString();
    for (const char *stored : {"7", "-1", "3"}) {
        SCOPED_TRACE(stored);
        {
            QFile out(ini);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(QByteArrayLiteral("[main]\nunit=") + stored + '\n');
        }
        loadStartupSettings();
        QFile::remove(ini);
        // Options shows l/s for such a value; the window shows what Options shows.
        EXPECT_EQ(flowUnit(), 0);
        EXPECT_EQ(flowUnitNote(),
                  QStringLiteral("The flow unit %1 in %2 (section \"main\", key \"unit\") is not 0, "
                                 "1 or 2; flows are shown in l/s")
                      .arg(QLatin1String(stored), ini));
    }
    loadStartupSettings();
    EXPECT_TRUE(flowUnitNote().isEmpty());
}

} // namespace
