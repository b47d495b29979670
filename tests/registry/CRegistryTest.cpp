/*
 * Checks CRegistry against a RegistryStore opened on the same temporary root, so whatever one
 * writes the other must see. Most cases shape the store directly, call CRegistry, then inspect the
 * store again. The cases cover reading machine settings of every value type, writes that create
 * each missing key on the path, names that ignore case but keep their first spelling, per-user app
 * settings, error numbers in place of exceptions, one-level enumeration through a cursor, deleting
 * whole trees, and rereading a kept value after the store file changes.
 */
#include "platform/registry/CRegistry.h"
#include "tests/support/TempLnsRoot.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Root = RegistryStore::Root;

// Paths use backslashes between elements; PlugIns lies two levels below LonWorks.
const QString LonWorks = QStringLiteral("SOFTWARE\\LonWorks");
const QString PlugIns = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins");

// Each case gets its own store; `store` sets up and checks what CRegistry should see.
class CRegistryTest : public ::testing::Test
{
protected:
    // Declared first because members are built in declaration order, and the default-constructed
    // store and registry below open their file under this root, as
    // CreatesItsFileBelowTheRootFolder shows for the store.
    TempLnsRoot root;
    RegistryStore store;
    // Sees the data that store writes, which every fixture case relies on.
    CRegistry registry;
};

// One row of the MachineSettingReads table: a label for the failure trace, a step that shapes the
// store, and the text MachineSetting must then return.
struct ReadCase
{
    const char *what;
    std::function<void(RegistryStore &)> prepare;
    QString expected;
};

TEST_F(CRegistryTest, MachineSettingReads)
{
    // Only a string value yields text, and only up to its first zero character: "before\0after"
    // reads as "before" and "\0x" reads as empty. A missing key or value, a DWORD or binary value,
    // or a value held only under CurrentUser all give an empty QString.
    const QString name = QStringLiteral("LonWorks Path");
    const std::vector<ReadCase> cases = {
        {"missing key", [](RegistryStore &) {}, QString()},
        {"missing value", [&](RegistryStore &s) { s.createKey(Root::LocalMachine, LonWorks); }, QString()},
        {"empty text", [&](RegistryStore &s) { s.setString(Root::LocalMachine, LonWorks, name, QString()); },
         QString()},
        {"plain text",
         [&](RegistryStore &s) {
             s.setString(Root::LocalMachine, LonWorks, name, QStringLiteral("/opt/lw"));
         },
         QStringLiteral("/opt/lw")},
        {"embedded zero",
         [&](RegistryStore &s) {
             s.setString(Root::LocalMachine, LonWorks, name,
                         QStringLiteral("before") + QChar(0) + QStringLiteral("after"));
         },
         QStringLiteral("before")},
        {"leading zero",
         [&](RegistryStore &s) {
             s.setString(Root::LocalMachine, LonWorks, name, QChar(0) + QStringLiteral("x"));
         },
         QString()},
        {"REG_DWORD", [&](RegistryStore &s) { s.setDWord(Root::LocalMachine, LonWorks, name, 42); },
         QString()},
        {"REG_BINARY",
         [&](RegistryStore &s) { s.setBinary(Root::LocalMachine, LonWorks, name, QByteArray("text")); },
         QString()},
        {"value of the current user only",
         [&](RegistryStore &s) { s.setString(Root::CurrentUser, LonWorks, name, QStringLiteral("user")); },
         QString()},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Cases share one store, so the value is removed under both roots first; otherwise a value
        // from the previous case would decide this one.
        store.deleteValue(Root::LocalMachine, LonWorks, name);
        store.deleteValue(Root::CurrentUser, LonWorks, name);
        c.prepare(store);
        EXPECT_EQ(registry.MachineSetting(LonWorks, name), c.expected);
    }
}

TEST_F(CRegistryTest, WriteCreatesThePathAndReadsBack)
{
    const QString key = PlugIns + QStringLiteral("\\KELM Zephyrax01");
    EXPECT_FALSE(store.keyExists(Root::LocalMachine, QStringLiteral("SOFTWARE")));
    // An empty value name is a value of its own, read back below with the same empty name.
    registry.MachineSetting(key, QString(), QStringLiteral("default text"));
    registry.MachineSetting(key, QStringLiteral("Name"), QStringLiteral("named"));
    // Zero means neither write above set an error.
    EXPECT_EQ(registry.lastError(), 0u);
    // Every ancestor of the five-level key was created, not just the last element.
    for (const QString &part :
         {QStringLiteral("SOFTWARE"), LonWorks, QStringLiteral("SOFTWARE\\LonWorks\\LCA"), PlugIns, key})
        EXPECT_TRUE(store.keyExists(Root::LocalMachine, part)) << part.toStdString();
    EXPECT_EQ(registry.MachineSetting(key, QString()), QStringLiteral("default text"));
    // The store finds the value through an upper-case key and a lower-case name, because lookups
    // fold case.
    EXPECT_EQ(store.stringValue(Root::LocalMachine, key.toUpper(), QStringLiteral("name")),
              QStringLiteral("named"));
}

TEST_F(CRegistryTest, KeysIgnoreCaseButKeepIt)
{
    registry.MachineSetting(QStringLiteral("Software\\MixedCase"), QStringLiteral("Value"),
                            QStringLiteral("1"));
    // Another spelling of the same key and value name updates the existing value instead of adding
    // a second one.
    registry.MachineSetting(QStringLiteral("SOFTWARE\\MIXEDCASE"), QStringLiteral("VALUE"),
                            QStringLiteral("2"));
    EXPECT_EQ(registry.MachineSetting(QStringLiteral("software\\mixedcase"), QStringLiteral("value")),
              QStringLiteral("2"));
    // Enumeration reports the spelling from the first write, and SOFTWARE holds only this one
    // subkey, so the next call is empty.
    EXPECT_EQ(registry.FindFirstMachineKey(QStringLiteral("SOFTWARE")), QStringLiteral("MixedCase"));
    EXPECT_EQ(registry.GetNextMachineKey(), QString());
    const QList<RegistryStore::Value> values =
        store.values(Root::LocalMachine, QStringLiteral("Software\\MixedCase"));
    ASSERT_FALSE(values.isEmpty());
    // The value name also keeps its first spelling, "Value", though it was last written as
    // "VALUE".
    EXPECT_EQ(values.at(0).name, QStringLiteral("Value"));
}

TEST_F(CRegistryTest, AppSettingLivesBelowTheUsersAppletKey)
{
    // The section "Window" becomes a key below the Applets key under CurrentUser, and "Left" a
    // string value in it.
    registry.AppSetting(QStringLiteral("Window"), QStringLiteral("Left"), QStringLiteral("120"));
    EXPECT_EQ(store.stringValue(Root::CurrentUser,
                                QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Applets\\KELM Zephyrax01\\Window"),
                                QStringLiteral("Left")),
              QStringLiteral("120"));
    // AppSetting lookups ignore case as well.
    EXPECT_EQ(registry.AppSetting(QStringLiteral("window"), QStringLiteral("left")), QStringLiteral("120"));
    EXPECT_EQ(registry.AppSetting(QStringLiteral("Window"), QStringLiteral("Top")), QString());
    // MachineSetting reads only the LocalMachine root, so the same path finds nothing there.
    EXPECT_EQ(
        registry.MachineSetting(QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Applets\\KELM Zephyrax01\\Window"),
                                QStringLiteral("Left")),
        QString());
}

TEST(CRegistryFailure, FailedWriteLeavesTheErrorNumberAndThrowsNothing)
{
    TempLnsRoot root;
    // A directory at the file's path leaves the store unable to open.
    QDir().mkpath(root.file(QStringLiteral("blocked/registry.db"))); // a folder where the file should be
    CRegistry registry(root.file(QStringLiteral("blocked/registry.db")));
    // Construction alone sets no error; the failure first shows on the write below.
    EXPECT_EQ(registry.lastError(), 0u);
    EXPECT_NO_THROW(registry.MachineSetting(LonWorks, QStringLiteral("x"), QStringLiteral("y")));
    EXPECT_EQ(registry.lastError(), CRegistry::WriteFailed);
    // The constant's value is pinned here, so changing WriteFailed breaks this test.
    EXPECT_EQ(registry.lastError(), 0x80040201u);
    // Reads, deletes and enumeration on the unusable store return empty or false rather than
    // throwing.
    EXPECT_EQ(registry.MachineSetting(LonWorks, QStringLiteral("x")), QString());
    EXPECT_FALSE(registry.DeleteMachineKey(LonWorks));
    EXPECT_EQ(registry.FindFirstMachineKey(LonWorks), QString());
    // Cleared here so the next check proves that AppSetting sets the error anew.
    registry.clearError();
    registry.AppSetting(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(registry.lastError(), CRegistry::WriteFailed);
}

TEST_F(CRegistryTest, EnumerationEndsEmptyAndStaysEmpty)
{
    // Created in the order Beta, alpha, Gamma, yet listed sorted without regard to case.
    for (const char *name : {"Beta", "alpha", "Gamma"})
        store.createKey(Root::LocalMachine, PlugIns + QLatin1Char('\\') + QLatin1String(name));
    store.createKey(Root::LocalMachine,
                    PlugIns + QStringLiteral("\\alpha\\deeper")); // not listed: one level only
    // The parent path is matched without regard to case; "deeper" stays out because only direct
    // subkeys are listed.
    EXPECT_EQ(registry.FindFirstMachineKey(PlugIns.toLower()), QStringLiteral("alpha"));
    EXPECT_EQ(registry.GetNextMachineKey(), QStringLiteral("Beta"));
    EXPECT_EQ(registry.GetNextMachineKey(), QStringLiteral("Gamma"));
    EXPECT_EQ(registry.GetNextMachineKey(), QString());
    // Past the end the cursor keeps returning empty and does not wrap around.
    EXPECT_EQ(registry.GetNextMachineKey(), QString());
    // A new enumeration starts from the first subkey again.
    EXPECT_EQ(registry.FindFirstMachineKey(PlugIns), QStringLiteral("alpha"));

    EXPECT_EQ(registry.FindFirstMachineKey(QStringLiteral("SOFTWARE\\Missing")), QString());
    // A failed FindFirstMachineKey leaves nothing to continue from.
    EXPECT_EQ(registry.GetNextMachineKey(), QString());
    CRegistry fresh;
    // A fresh CRegistry has no cursor yet, so GetNextMachineKey returns empty.
    EXPECT_EQ(fresh.GetNextMachineKey(), QString()); // nothing opened yet
    // Gamma has no subkeys, so the enumeration is empty from the start.
    EXPECT_EQ(fresh.FindFirstMachineKey(PlugIns + QStringLiteral("\\Gamma")), QString()); // no subkeys
}

TEST_F(CRegistryTest, DeleteKeyWithoutSubkeys)
{
    const QString key = PlugIns + QStringLiteral("\\KELM Zephyrax01");
    // The write creates the whole chain of keys, as checked in WriteCreatesThePathAndReadsBack.
    registry.MachineSetting(key, QStringLiteral("Name"), QStringLiteral("x"));
    EXPECT_TRUE(registry.DeleteMachineKey(key));
    EXPECT_FALSE(store.keyExists(Root::LocalMachine, key));
    // Only the named key goes; its parent PlugIns remains.
    EXPECT_TRUE(store.keyExists(Root::LocalMachine, PlugIns)); // the parent stays
}

TEST_F(CRegistryTest, DeleteTwoLevelTree)
{
    const QString key = PlugIns + QStringLiteral("\\KELM Zephyrax01");
    // Builds A with A1 and A2, B with B1, and C without children, all below key.
    for (const char *sub : {"A\\A1", "A\\A2", "B\\B1", "C"})
        registry.MachineSetting(key + QLatin1Char('\\') + QLatin1String(sub), QStringLiteral("v"),
                                QStringLiteral("1"));
    registry.MachineSetting(key, QString(), QStringLiteral("record"));
    registry.MachineSetting(PlugIns + QStringLiteral("\\Other"), QStringLiteral("v"), QStringLiteral("kept"));

    // An upper-case path still matches, and the whole tree goes, grandchildren included, unlike
    // RegistryStore::deleteKey, which refuses keys that have subkeys.
    EXPECT_TRUE(registry.DeleteMachineKey(key.toUpper()));
    EXPECT_FALSE(store.keyExists(Root::LocalMachine, key));
    // The sibling "Other" and its value stay untouched.
    EXPECT_EQ(store.subkeys(Root::LocalMachine, PlugIns), QStringList{QStringLiteral("Other")});
    EXPECT_EQ(registry.MachineSetting(PlugIns + QStringLiteral("\\Other"), QStringLiteral("v")),
              QStringLiteral("kept"));
}

TEST_F(CRegistryTest, DeleteMissingKeyFails)
{
    // Fails both when the parent is missing and, below, when only the child is missing.
    EXPECT_FALSE(registry.DeleteMachineKey(PlugIns + QStringLiteral("\\Nobody")));
    store.createKey(Root::LocalMachine, PlugIns);
    EXPECT_FALSE(registry.DeleteMachineKey(PlugIns + QStringLiteral("\\Nobody")));
}

TEST_F(CRegistryTest, DeletingTheMachineRootIsRefused)
{
    store.createKey(Root::LocalMachine, LonWorks);
    EXPECT_FALSE(registry.DeleteMachineKey(QString()));
    // Paths skip empty elements, so a lone backslash also names the root, and deleting the root is
    // refused.
    EXPECT_FALSE(registry.DeleteMachineKey(QStringLiteral("\\")));
    EXPECT_TRUE(store.keyExists(Root::LocalMachine, LonWorks));
}

} // namespace

namespace {
// Dates a file's last change back, as if it had rested for a minute: values read from it may be kept.
void restFor(const QString &path)
{
    // setFileTime works only on an open file; a file that cannot be opened, such as a missing
    // "-wal", is left as it is.
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
}
} // namespace

// A value read once is kept while the store rests, and read again as soon as any writer (this process or
// another one) changed the store, whether the change went into the write-ahead log or the file itself.
TEST_F(CRegistryTest, AKeptSettingIsReadAgainWhenTheStoreChanges)
{
    const QString name = QStringLiteral("LonWorks Path");
    // The file that default-constructed stores and CRegistry objects use, placed below the
    // fixture's root.
    const QString file = LnsPaths::registryFile();
    const struct
    {
        const char *what;
        std::function<void()> change;
        QString expected;
    } cases[] = {
        {"another store of this process",
         [&] { RegistryStore().setString(Root::LocalMachine, LonWorks, name, QStringLiteral("/two")); },
         QStringLiteral("/two")},
        {"another CRegistry", [&] { CRegistry().MachineSetting(LonWorks, name, QStringLiteral("/three")); },
         QStringLiteral("/three")},
        {"a deletion", [&] { RegistryStore().deleteValue(Root::LocalMachine, LonWorks, name); }, QString()},
    };
    ASSERT_TRUE(store.setString(Root::LocalMachine, LonWorks, name, QStringLiteral("/one")));
    // Holds the value the previous case left, which the next case must first read as kept.
    QString before = QStringLiteral("/one");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        restFor(file);
        // Both the file and its write-ahead log are backdated, so neither looks recently changed.
        restFor(file + QStringLiteral("-wal"));
        EXPECT_EQ(CRegistry().MachineSetting(LonWorks, name), before);
        // The second fresh CRegistry must agree with the first while nothing has changed.
        EXPECT_EQ(CRegistry().MachineSetting(LonWorks, name), before) << "kept";
        c.change();
        // The change must show at once, although the earlier read was kept.
        EXPECT_EQ(CRegistry().MachineSetting(LonWorks, name), c.expected);
        before = c.expected;
    }
}
