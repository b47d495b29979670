// The mode look-up's answers kept between sessions: while the files they were worked out from rest, and
// not when a file had just changed.
#include "platform/catalog/ProfileScopes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Writes the content and dates its modification time secondsAgo seconds back; a value of 0 stamps
// it now, which is the just-written case.
void write(const QString &path, const QByteArray &content, int secondsAgo)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.flush(); // the data first, or its write would stamp the file again
    file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime);
}
} // namespace

TEST(ProfileScopes, AnAnswerIsKeptWhileItsFilesRest)
{
    QTemporaryDir types;
    const QString index = ProfileScopes::indexFileOf(types.path());
    const QString profiles = types.filePath(QStringLiteral("Zx01.fpt"));
    // Both sources are dated a minute back, so they count as resting and answers worked out from
    // them can be kept.
    write(index, "[Sets]\n", 60);
    write(profiles, "profiles", 60);
    const QString programId = QStringLiteral("9000B3500A040440");
    SourceFiles sources;
    sources.add(index);
    sources.add(profiles);
    EXPECT_FALSE(ProfileScopes::anyKept(types.path(), programId));
    ProfileScopes::keep(types.path(), programId, 8500, 5, sources);
    // An answer of 0 is stored like any other.
    ProfileScopes::keep(types.path(), programId, 8600, 0, sources);
    EXPECT_TRUE(ProfileScopes::anyKept(types.path(), programId));
    EXPECT_EQ(ProfileScopes::kept(types.path(), programId, 8500), 5);
    // The program ID is matched in any letter case.
    EXPECT_EQ(ProfileScopes::kept(types.path(), programId.toLower(), 8600), 0) << "described in no scope";
    EXPECT_FALSE(ProfileScopes::kept(types.path(), programId, 8700)) << "never looked up";
    // Another program ID has no answer for the same mode.
    EXPECT_FALSE(ProfileScopes::kept(types.path(), QStringLiteral("9000B3500A040441"), 8500));

    // The file is rewritten with other content and dated a minute back again, and that is enough
    // for the kept answer to be dropped.
    write(profiles, "other profiles", 60);
    EXPECT_FALSE(ProfileScopes::kept(types.path(), programId, 8500)) << "a source changed";
    // Clears the kept answers so the next test starts without them.
    ProfileScopes::forgetAll();
}

TEST(ProfileScopes, AnAnswerFromAFileJustWrittenIsNotKept)
{
    QTemporaryDir types;
    const QString index = ProfileScopes::indexFileOf(types.path());
    // Dated now, so the index counts as just changed.
    write(index, "[Sets]\n", 0);
    SourceFiles sources;
    sources.add(index);
    sources.add(types.filePath(QStringLiteral("missing.fpt"))); // a missing file is a source too
    ProfileScopes::keep(types.path(), QStringLiteral("9000B3500A040440"), 8500, 5, sources);
    // Not kept, because one of its sources was written moments ago.
    EXPECT_FALSE(ProfileScopes::kept(types.path(), QStringLiteral("9000B3500A040440"), 8500));
    ProfileScopes::forgetAll();
}
