/*
 * Tests how the access mode is read from a marker file and what the window shows in each mode. A
 * fixture writes marker content into its own temporary folder and the mode is read back from that
 * path. Only an exact first line selects a mode, and every other content, a missing path or a
 * folder gives the customer mode. The marker lookup is then checked across three folders, with
 * XDG_CONFIG_HOME pointed at a temporary folder for the duration of the test.
 */
#include "model/AccessMode.h"

#include "platform/core/SettingsFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class MarkerFile : public ::testing::Test
{
protected:
    QString write(const QByteArray &content)
    {
        const QString path = dir.filePath(markerFileName());
        QFile file(path);
        // Truncate matters because every case in one test goes to the same path: without it,
        // writing "qk" over "tamaril\r\nqk\r\n" would leave "qkmaril\r\nqk\r\n", whose first line
        // selects no mode.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // The path is returned even if the open failed; that failure shows only through the EXPECT
        // above.
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(MarkerFile, FirstLineSelectsTheMode)
{
    // Only the first line counts, and both "\n" and "\r\n" end it; the comparison is exact. " qk"
    // fails on the leading blank, "qkx" on the extra letter, and "\nqk" because its first line is
    // empty.
    const std::pair<QByteArray, AccessMode> cases[] = {
        {"tamaril", AccessMode::TechnicianMode},
        {"tamaril\n", AccessMode::TechnicianMode},
        {"tamaril\r\nqk\r\n", AccessMode::TechnicianMode},
        {"qk", AccessMode::FullMode},
        {"qk\nanything", AccessMode::FullMode},
        {"tamaril ", AccessMode::CustomerMode}, // no trimming
        {" qk", AccessMode::CustomerMode},
        {"Tamaril", AccessMode::CustomerMode}, // case-sensitive
        {"QK", AccessMode::CustomerMode},
        {"\nqk", AccessMode::CustomerMode}, // "qk" on the second line only
        {"other\nqk\n", AccessMode::CustomerMode},
        {"", AccessMode::CustomerMode},
        {"qkx", AccessMode::CustomerMode},
    };
    // Streaming the content names the failing case, since the loop alone would not show which one
    // it was.
    for (const auto &[content, mode] : cases)
        EXPECT_EQ(accessModeFromMarkerFile(write(content)), mode) << content.toStdString();
}

TEST_F(MarkerFile, MissingOrUnreadableFileGivesCustomerMode)
{
    EXPECT_EQ(accessModeFromMarkerFile(dir.filePath(QStringLiteral("missing.ini"))),
              AccessMode::CustomerMode);
    // An empty path, like a missing file, yields the customer mode rather than an error.
    EXPECT_EQ(accessModeFromMarkerFile(QString()), AccessMode::CustomerMode);
    EXPECT_EQ(accessModeFromMarkerFile(dir.path()), AccessMode::CustomerMode); // a folder
}

// Technician and full modes show the same save buttons and captions and differ only in the toggle
// tabs and where NV update errors go; the customer mode shows only the fourth save button.
TEST(AccessModeView, WhatEachModeShows)
{
    const AccessModeView technician = accessModeView(AccessMode::TechnicianMode);
    EXPECT_EQ(technician.saveVisible, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(technician.saveCaptions, (QStringList{QStringLiteral("Vmax"), QStringLiteral("Vmin"),
                                                    QStringLiteral("reduced"), QStringLiteral("emergency")}));
    EXPECT_TRUE(technician.diagramVisible);
    EXPECT_TRUE(technician.lensMenuVisible);
    EXPECT_FALSE(technician.toggleTabsVisible);
    EXPECT_FALSE(technician.nvUpdateErrorsToList);
    EXPECT_TRUE(technician.customerMarker.isEmpty());

    const AccessModeView full = accessModeView(AccessMode::FullMode);
    EXPECT_EQ(full.saveVisible, technician.saveVisible);
    EXPECT_EQ(full.saveCaptions, technician.saveCaptions);
    EXPECT_TRUE(full.diagramVisible && full.lensMenuVisible);
    EXPECT_TRUE(full.toggleTabsVisible);
    EXPECT_TRUE(full.nvUpdateErrorsToList);
    EXPECT_TRUE(full.customerMarker.isEmpty());

    const AccessModeView customer = accessModeView(AccessMode::CustomerMode);
    EXPECT_EQ(customer.saveVisible, (std::array<bool, 4>{false, false, false, true}));
    // The size check stops the test before at(3) could read past a shorter caption list.
    ASSERT_GT(customer.saveCaptions.size(), 3);
    EXPECT_EQ(customer.saveCaptions.at(3), QStringLiteral("Save"));
    EXPECT_FALSE(customer.diagramVisible || customer.lensMenuVisible || customer.toggleTabsVisible);
    EXPECT_FALSE(customer.nvUpdateErrorsToList);
    EXPECT_EQ(customer.customerMarker, QStringLiteral("Kunde"));
}
// The marker is the first found beside the program (a copy run from a folder), in the user's settings
// folder, in the site's; each folder of the lookup in that order.
TEST(MarkerLookup, FoundBesideTheProgramThenInTheUsersThenInTheSitesFolder)
{
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // The guard restores the variable when the test ends, even if an ASSERT returns early, so
    // later tests in the process see the original value.
    const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", oldConfig); });
    QTemporaryDir program;
    QTemporaryDir config;
    QTemporaryDir site;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // With XDG_CONFIG_HOME set, the user folder expected from markerFolders is that path plus
    // "/zx01".
    const QString user = config.path() + QStringLiteral("/zx01");
    ASSERT_TRUE(QDir().mkpath(user));
    EXPECT_EQ(SettingsFolders::markerFolders(program.path()),
              QStringList({program.path(), user, QStringLiteral("/etc/zx01")}));

    // A temporary folder stands in the site's place, so findFile is tested on three folders the
    // test can write to.
    const QStringList folders = {program.path(), user, site.path()};
    const struct
    {
        std::array<const char *, 3> markers; // per folder; nullptr: none
        int found;                           // folder index, -1: none
    } cases[] = {
        {{"qk", "tamaril", "tamaril"}, 0},
        {{nullptr, "tamaril", "qk"}, 1},
        {{nullptr, nullptr, "qk"}, 2},
        {{nullptr, nullptr, nullptr}, -1},
    };
    // Each case first removes all three markers and then writes only the ones it lists, so no file
    // from an earlier case is left behind.
    for (const auto &c : cases) {
        for (int index = 0; index < 3; ++index) {
            const QString path = folders.at(index) + QLatin1Char('/') + markerFileName();
            QFile::remove(path);
            if (c.markers.at(index)) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(c.markers.at(index));
            }
        }
        SCOPED_TRACE(c.found);
        const QString expected =
            c.found < 0 ? QString() : folders.at(c.found) + QLatin1Char('/') + markerFileName();
        // The first folder holding the file wins, whatever its content. In the first case, "qk"
        // beside the program is found ahead of both "tamaril" files.
        EXPECT_EQ(SettingsFolders::findFile(folders, markerFileName()), expected);
        // The window's lookup: the program's folder, then the user's (the site's is the machine's).
        if (c.found < 2 && !QFileInfo::exists(QStringLiteral("/etc/zx01/") + markerFileName())) {
            // The case with no marker expects an empty path, which a marker in the machine's site
            // folder would replace; the file-exists check above skips the comparison in that
            // situation.
            EXPECT_EQ(findMarkerFile(program.path()), expected);
        }
    }
}

} // namespace
