#include "platform/core/LnsPaths.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/TempLnsRoot.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Every file and folder below the root with its size, and every registry value: what "changes nothing"
// is checked against.
QStringList snapshot(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // The registry file's own bookkeeping (WAL, shared memory) changes with every opening.
        if (info.fileName().startsWith(QStringLiteral("registry.db")))
            continue;
        entries << info.filePath() + (info.isDir() ? QStringLiteral("/") : QString::number(info.size()));
    }
    entries.sort();
    RegistryStore store;
    std::function<void(RegistryStore::Root, const QString &)> walk = [&](RegistryStore::Root r,
                                                                         const QString &key) {
        for (const RegistryStore::Value &value : store.values(r, key))
            entries << QStringLiteral("%1|%2|%3|%4")
                           .arg(int(r))
                           .arg(key, value.name, QString::fromLatin1(value.data.toHex()));
        for (const QString &child : store.subkeys(r, key))
            walk(r, key.isEmpty() ? child : key + QLatin1Char('\\') + child);
    };
    walk(RegistryStore::LocalMachine, QString());
    walk(RegistryStore::CurrentUser, QString());
    return entries;
}

TEST(LnsSetup, CreatesFoldersAndTheLonWorksPath)
{
    TempLnsRoot root;
    const ToolRun first = ToolRun::run(QStringLiteral("lns"), {QStringLiteral("setup")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();

    const QString lonWorks = LnsPaths::defaultLonWorksFolder();
    for (const QString &folder :
         {lonWorks, lonWorks + QStringLiteral("/Types"), lonWorks + QStringLiteral("/bin"),
          lonWorks + QStringLiteral("/ObjectServer"), lonWorks + QStringLiteral("/Database"),
          LnsPaths::root() + QStringLiteral("/Lm/Drawings")}) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        EXPECT_TRUE(first.out.contains(("created folder: " + folder).toUtf8())) << folder.toStdString();
    }
    RegistryStore store;
    EXPECT_EQ(store.stringValue(RegistryStore::LocalMachine, QStringLiteral("SOFTWARE\\LonWorks"),
                                QStringLiteral("LonWorks Path")),
              lonWorks);
    EXPECT_TRUE(first.out.contains("set value: HKLM\\SOFTWARE\\LonWorks \"LonWorks Path\""));
}

TEST(LnsSetup, SecondRunChangesNothing)
{
    TempLnsRoot root;
    ASSERT_EQ(ToolRun::run(QStringLiteral("lns"), {QStringLiteral("setup")}).exitCode, 0);
    const QStringList before = snapshot(LnsPaths::root());
    const ToolRun second = ToolRun::run(QStringLiteral("lns"), {QStringLiteral("setup")});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(snapshot(LnsPaths::root()), before);
    EXPECT_FALSE(second.out.contains("created folder"));
    EXPECT_FALSE(second.out.contains("set value"));
    EXPECT_TRUE(second.out.contains("value unchanged"));
}

TEST(LnsSetup, WrongLonWorksPathIsCorrected)
{
    TempLnsRoot root;
    {
        RegistryStore store;
        store.setDWord(RegistryStore::LocalMachine, QStringLiteral("software\\lonworks"),
                       QStringLiteral("lonworks path"), 5);
    }
    ASSERT_EQ(ToolRun::run(QStringLiteral("lns"), {QStringLiteral("setup")}).exitCode, 0);
    RegistryStore store;
    EXPECT_EQ(store.stringValue(RegistryStore::LocalMachine, QStringLiteral("SOFTWARE\\LonWorks"),
                                QStringLiteral("LonWorks Path")),
              LnsPaths::defaultLonWorksFolder());
}

TEST(LnsSetup, ExtraArgumentsAreAUsageError)
{
    TempLnsRoot root;
    const ToolRun run = ToolRun::run(QStringLiteral("lns"), {QStringLiteral("setup"), QStringLiteral("now")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("usage"));
    EXPECT_FALSE(QFileInfo::exists(LnsPaths::root()));
}

} // namespace
