#include "model/PlugInSettings.h"
#include "platform/profile/ProfileFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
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

TEST(IniFileName, InTheUsersSettingsFolderWithTheExecutablesBaseName)
{
    // The test's main points XDG_CONFIG_HOME at a folder of its own.
    EXPECT_EQ(IniFileName(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/zx01/model_tests.ini"));
    EXPECT_EQ(SiteIniFileName(), QStringLiteral("/etc/zx01/model_tests.ini"));
}

// Which file a setting comes from: the user's when it holds the key, else the site's, else the user's
// (whose reading gives the default). A key present with an empty value counts as present.
TEST(Settings, TheUsersValueElseTheSitesElseTheDefault)
{
    const struct
    {
        const char *user; // nullptr: no file
        const char *site;
        const char *from; // "user" or "site"
        const char *value;
    } cases[] = {
        {nullptr, nullptr, "user", "0"},
        {"[main]\nunit=1\n", "[main]\nunit=2\n", "user", "1"},
        {nullptr, "[main]\nunit=2\n", "site", "2"},
        {"[diagramm]\nX=5\n", "[main]\nunit=2\n", "site", "2"},
        {"[main]\nunit=\n", "[main]\nunit=2\n", "user", ""},
        {"[main]\nother=1\n", "[main]\nother=1\n", "user", "0"},
    };
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("user.ini"));
    const QString site = dir.filePath(QStringLiteral("site.ini"));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.user ? c.user : "-") + " / " + (c.site ? c.site : "-"));
        for (const auto &[file, content] : {std::pair{user, c.user}, std::pair{site, c.site}}) {
            QFile::remove(file);
            if (content) {
                QFile out(file);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(content);
            }
        }
        const QString source = settingSource(user, site, QStringLiteral("main"), QStringLiteral("unit"));
        EXPECT_EQ(source, QLatin1String(c.from) == QLatin1String("user") ? user : site);
        EXPECT_EQ(ProfileFile::readString(source, QStringLiteral("main"), QStringLiteral("unit"),
                                          QStringLiteral("0")),
                  QLatin1String(c.value));
    }
}

// The first write makes the user's settings folder; a folder that cannot be made is said with its reason
// and nothing is claimed written.
TEST(Settings, TheFirstWriteMakesTheUsersFolderAndAFailureSaysWhy)
{
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", oldConfig); });
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("fresh/config"))));
    QString error;
    ASSERT_TRUE(writeSetting(QStringLiteral("main"), QStringLiteral("unit"), QStringLiteral("1"), &error))
        << qPrintable(error);
    EXPECT_EQ(IniFileName(), dir.filePath(QStringLiteral("fresh/config/zx01/model_tests.ini")));
    EXPECT_EQ(readSetting(QStringLiteral("main"), QStringLiteral("unit"), QStringLiteral("0")),
              QStringLiteral("1"));

    // A file where the settings folder would go.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker.fileName()));
    EXPECT_FALSE(writeSetting(QStringLiteral("main"), QStringLiteral("unit"), QStringLiteral("1"), &error));
    EXPECT_EQ(
        error,
        QStringLiteral("the folder %1/zx01 cannot be made: %1 is not a folder").arg(blocker.fileName()));
}

TEST(FlowUnit, StartupLoadsTheProcessWideValue)
{
    // The test executable's own INI file stands in for the plug-in's.
    const QString ini = IniFileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ini).path()));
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
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ini).path()));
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
