#include "platform/core/LnsPaths.h"
#include "platform/core/ProgramFolders.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/TempLnsRoot.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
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
    EXPECT_TRUE(run.err.contains("Usage: lns setup"));
    EXPECT_FALSE(QFileInfo::exists(LnsPaths::root()));
}

// A registration left by a removed installation (its activation file names a program that is gone): not
// on a terminal the setup names it and the command that removes it; that command removes the activation
// file and the record, and says when there is nothing to remove.
TEST(LnsSetup, ARegistrationWhoseProgramIsGoneIsNamedAndRemovedOnRequest)
{
    TempLnsRoot root;
    const QString key = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\KELM Zephyrax01");
    const QString gone = root.file(QStringLiteral("removed/zx01"));
    ASSERT_EQ(ToolRun::run(QStringLiteral("lns"), {QStringLiteral("setup")}).exitCode, 0);
    ASSERT_TRUE(RegistryStore().setString(RegistryStore::LocalMachine, key, QStringLiteral("Name"),
                                          QStringLiteral("KELM Zephyrax01")));
    const QString services = root.file(QStringLiteral("data/dbus-1/services"));
    ASSERT_TRUE(QDir().mkpath(services));
    QFile activation(services + QStringLiteral("/ZX01.LNSPlugInAPI.service"));
    ASSERT_TRUE(activation.open(QIODevice::WriteOnly));
    activation.write("[D-BUS Service]\nName=ZX01.LNSPlugInAPI\nExec=" + gone.toUtf8() + " -Embedding\n");
    activation.close();

    const ToolRun named = ToolRun::run(QStringLiteral("lns"), {QStringLiteral("setup")});
    EXPECT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_TRUE(named.outText().contains(QStringLiteral("the plug-in is registered for this user as ") +
                                         gone +
                                         QStringLiteral(", which is gone; to remove that registration: lns "
                                                        "setup --remove-stale")))
        << named.out.toStdString();
    EXPECT_TRUE(activation.exists());

    const ToolRun removed =
        ToolRun::run(QStringLiteral("lns"), {QStringLiteral("setup"), QStringLiteral("--remove-stale")});
    EXPECT_EQ(removed.exitCode, 0) << removed.err.toStdString();
    EXPECT_TRUE(removed.outText().contains(QStringLiteral("removed the registration of ") + gone))
        << removed.out.toStdString();
    EXPECT_FALSE(activation.exists());
    EXPECT_FALSE(RegistryStore().keyExists(RegistryStore::LocalMachine, key));

    const ToolRun again =
        ToolRun::run(QStringLiteral("lns"), {QStringLiteral("setup"), QStringLiteral("--remove-stale")});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.outText().contains(QStringLiteral("no registration of a program that is gone")));
}

// The programs as a package installs them: side by side in a bin folder, the interface file in the data
// folder beside it.
class InstalledCopy
{
public:
    InstalledCopy()
    {
        QDir().mkpath(bin());
        QDir().mkpath(ProgramFolders::dataFolder(bin()));
        for (const QString &program :
             {QStringLiteral("lns"), QStringLiteral("zx01"), QStringLiteral("XIF32BIN")})
            m_ok = m_ok && QFile::copy(ToolRun::program(program), bin() + QLatin1Char('/') + program);
        m_ok = m_ok && QFile::copy(TempLnsRoot::binDir() + QStringLiteral("/Zx01.xif"),
                                   ProgramFolders::dataFolder(bin()) + QStringLiteral("/Zx01.xif"));
    }
    bool ok() const { return m_ok; }
    QString bin() const { return m_dir.path() + QStringLiteral("/usr/bin"); }

private:
    QTemporaryDir m_dir;
    bool m_ok = true;
};

bool plugInRegistered()
{
    return !RegistryStore()
                .stringValue(RegistryStore::LocalMachine,
                             QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\KELM Zephyrax01"), QString())
                .isEmpty();
}

TEST(LnsSetup, OffersToRegisterAnInstalledPlugInOnlyOnATerminal)
{
    const InstalledCopy installed;
    ASSERT_TRUE(installed.ok());
    struct Case
    {
        const char *name;
        bool fromInstallation;
        bool registeredBefore;
        bool terminal;
        QByteArray answer;
        const char *said; // nullptr: nothing about registering
        bool registeredAfter;
    };
    const QList<Case> cases = {
        {"the build tree offers nothing", false, false, false, "", nullptr, false},
        {"no terminal: the command is named", true, false, false, "y\n",
         "not registered for this user; to register it: zx01 /regplugin", false},
        {"registered already: nothing said", true, true, false, "", nullptr, true},
        {"terminal, yes", true, false, true, "y\n", "registered the plug-in for this user", true},
        {"terminal, Enter takes the default yes", true, false, true, "\n",
         "registered the plug-in for this user", true},
        {"terminal, no", true, false, true, "n\n", "not registered; to register it later: zx01 /regplugin",
         false},
        {"terminal, input ends", true, false, true, "", "not registered; to register it later", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempLnsRoot root;
        const QString lns = c.fromInstallation ? installed.bin() + QStringLiteral("/lns")
                                               : ToolRun::program(QStringLiteral("lns"));
        if (c.registeredBefore) {
            ASSERT_EQ(ToolRun::runProgram(QProcessEnvironment::systemEnvironment(),
                                          installed.bin() + QStringLiteral("/zx01"),
                                          {QStringLiteral("/regplugin")})
                          .exitCode,
                      0);
        }
        // script(1) gives the setup a terminal and types the answer into it.
        const ToolRun run =
            c.terminal
                ? ToolRun::runProgram(QProcessEnvironment::systemEnvironment(), QStringLiteral("script"),
                                      {QStringLiteral("-qec"), QStringLiteral("'%1' setup").arg(lns),
                                       QStringLiteral("/dev/null")},
                                      30000, c.answer)
                : ToolRun::runProgram(QProcessEnvironment::systemEnvironment(), lns,
                                      {QStringLiteral("setup")}, 30000, c.answer);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.outText().contains(QStringLiteral("setup done")));
        if (c.said)
            EXPECT_TRUE(run.outText().contains(QLatin1String(c.said))) << run.out.toStdString();
        else
            EXPECT_FALSE(run.outText().contains(QStringLiteral("zx01 /regplugin"))) << run.out.toStdString();
        EXPECT_EQ(plugInRegistered(), c.registeredAfter);
    }
}

} // namespace
