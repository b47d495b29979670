/*
 * Exercises RegistryStore directly on a temporary root; each fixture case opens the default file
 * below that root. Keys are backslash paths under two separate roots that ignore case but keep
 * their first spelling, and values carry a type and raw bytes in first-write order. Further cases
 * pin updates grouped by begin, commit and rollback, persistence across reopening, read-only and
 * unusable files reported through return values and errorText, forked processes writing at once,
 * and connections kept open for the next store of the same file.
 */
#include "platform/registry/RegistryStore.h"
#include "tests/support/TempLnsRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Root = RegistryStore::Root;
using Type = RegistryStore::Type;

class RegistryStoreTest : public ::testing::Test
{
protected:
    // Declared before store so the default-constructed store opens its file below this root.
    TempLnsRoot root;
    RegistryStore store;
};

TEST_F(RegistryStoreTest, CreatesItsFileBelowTheRootFolder)
{
    // errorText explains why opening failed when it did.
    ASSERT_TRUE(store.isOpen()) << store.errorText().toStdString();
    // The default file lives at lns/registry.db below the root folder.
    EXPECT_TRUE(QFileInfo::exists(root.file(QStringLiteral("lns/registry.db"))));
}

TEST_F(RegistryStoreTest, KeysAndValuesIgnoreCaseButKeepIt)
{
    ASSERT_TRUE(store.setString(Root::LocalMachine, QStringLiteral("SOFTWARE\\LonWorks"),
                                QStringLiteral("LonWorks Path"), QStringLiteral("/x")));
    EXPECT_EQ(store.stringValue(Root::LocalMachine, QStringLiteral("software\\LONWORKS"),
                                QStringLiteral("lonworks path")),
              QStringLiteral("/x"));
    // Writing through another spelling updates the one value and keeps the first spelling.
    ASSERT_TRUE(store.setString(Root::LocalMachine, QStringLiteral("Software\\lonworks"),
                                QStringLiteral("LONWORKS PATH"), QStringLiteral("/y")));
    // Only one key exists, under the spelling of the first write.
    EXPECT_EQ(store.subkeys(Root::LocalMachine, QString()), QStringList{QStringLiteral("SOFTWARE")});
    EXPECT_EQ(store.subkeys(Root::LocalMachine, QStringLiteral("software")),
              QStringList{QStringLiteral("LonWorks")});
    const QList<RegistryStore::Value> values =
        store.values(Root::LocalMachine, QStringLiteral("SOFTWARE\\LonWorks"));
    // One value, not two, although it was written through two spellings of its name.
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values.at(0).name, QStringLiteral("LonWorks Path"));
    // The name keeps its first spelling, while the data is the latest write, stored as the
    // string's bytes with no trailing zero: two bytes for "/y".
    EXPECT_EQ(values.at(0).data, QByteArray("/y"));
    // Case folding goes beyond ASCII.
    ASSERT_TRUE(store.createKey(Root::LocalMachine, QStringLiteral("Äpfel")));
    // "Äpfel" and "äPFEL" name the same key, so folding covers letters outside ASCII.
    EXPECT_TRUE(store.keyExists(Root::LocalMachine, QStringLiteral("äPFEL")));
}

TEST_F(RegistryStoreTest, RootsAreSeparate)
{
    ASSERT_TRUE(
        store.setString(Root::CurrentUser, QStringLiteral("A"), QStringLiteral("v"), QStringLiteral("user")));
    EXPECT_FALSE(store.keyExists(Root::LocalMachine, QStringLiteral("A")));
    // value returns an empty optional when nothing is found, here because the value exists only
    // under CurrentUser.
    EXPECT_FALSE(store.value(Root::LocalMachine, QStringLiteral("A"), QStringLiteral("v")).has_value());
    EXPECT_EQ(store.stringValue(Root::CurrentUser, QStringLiteral("A"), QStringLiteral("v")),
              QStringLiteral("user"));
}

TEST_F(RegistryStoreTest, TypedValuesKeepTheirBytes)
{
    const QString key = QStringLiteral("K");
    const QString withZero = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    // An empty value name, with data that holds a zero character.
    ASSERT_TRUE(store.setString(Root::LocalMachine, key, QString(), withZero));
    ASSERT_TRUE(store.setDWord(Root::LocalMachine, key, QStringLiteral("n"), 0x01020304u));
    ASSERT_TRUE(store.setBinary(Root::LocalMachine, key, QStringLiteral("b"), QByteArray("\x00\xff", 2)));
    // An empty binary value still exists as a value.
    ASSERT_TRUE(store.setBinary(Root::LocalMachine, key, QStringLiteral("empty"), QByteArray()));

    const auto text = store.value(Root::LocalMachine, key, QString());
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->type, Type::String);
    // The store keeps all five bytes, zero included; cutting at the first zero happens only in
    // CRegistry.
    EXPECT_EQ(text->data, QByteArray("ab\0cd", 5));
    // Looked up as "N" although written as "n".
    const auto number = store.value(Root::LocalMachine, key, QStringLiteral("N"));
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(number->type, Type::DWord);
    // DWORDs are stored little-endian: 0x01020304 becomes the bytes 04 03 02 01.
    EXPECT_EQ(number->data, QByteArray("\x04\x03\x02\x01", 4));
    // stringValue yields text only for string values, so a DWORD reads as empty.
    EXPECT_EQ(store.stringValue(Root::LocalMachine, key, QStringLiteral("n")), QString());
    const auto empty = store.value(Root::LocalMachine, key, QStringLiteral("empty"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->data.isEmpty());

    // Values come in the order they were first written; rewriting one keeps its place.
    ASSERT_TRUE(store.setString(Root::LocalMachine, key, QStringLiteral("N"), QStringLiteral("now text")));
    QStringList names;
    for (const RegistryStore::Value &value : store.values(Root::LocalMachine, key))
        names << value.name;
    // "n" keeps its second place and first spelling even after being rewritten as a string through
    // "N".
    EXPECT_EQ(names,
              (QStringList{QString(), QStringLiteral("n"), QStringLiteral("b"), QStringLiteral("empty")}));
    // The rewrite also changed the type, so the value now reads as text.
    EXPECT_EQ(store.stringValue(Root::LocalMachine, key, QStringLiteral("n")), QStringLiteral("now text"));
}

TEST_F(RegistryStoreTest, PathsSkipEmptyElements)
{
    ASSERT_TRUE(store.createKey(Root::LocalMachine, QStringLiteral("A\\B\\C")));
    // Leading, doubled and trailing backslashes are ignored, so this is the same path as A\B\C.
    EXPECT_TRUE(store.keyExists(Root::LocalMachine, QStringLiteral("\\A\\\\B\\C\\")));
    EXPECT_TRUE(store.keyExists(Root::LocalMachine, QString())); // the root itself
    // Elements must nest in the given order; C exists only below B.
    EXPECT_FALSE(store.keyExists(Root::LocalMachine, QStringLiteral("A\\C")));
}

TEST_F(RegistryStoreTest, DeleteKeyOnlyWithoutSubkeys)
{
    ASSERT_TRUE(store.setString(Root::LocalMachine, QStringLiteral("P\\Q"), QStringLiteral("v"),
                                QStringLiteral("1")));
    ASSERT_TRUE(
        store.setString(Root::LocalMachine, QStringLiteral("P"), QStringLiteral("v"), QStringLiteral("1")));
    // P still has the subkey Q, so the delete is refused and Q survives.
    EXPECT_FALSE(store.deleteKey(Root::LocalMachine, QStringLiteral("P")));
    EXPECT_TRUE(store.keyExists(Root::LocalMachine, QStringLiteral("P\\Q")));
    // Case is ignored here too; once Q is gone, P can go.
    EXPECT_TRUE(store.deleteKey(Root::LocalMachine, QStringLiteral("p\\q")));
    EXPECT_TRUE(store.deleteKey(Root::LocalMachine, QStringLiteral("P")));
    EXPECT_FALSE(store.keyExists(Root::LocalMachine, QStringLiteral("P")));
    // A second delete of the same key reports false.
    EXPECT_FALSE(store.deleteKey(Root::LocalMachine, QStringLiteral("P")));
    EXPECT_FALSE(store.deleteKey(Root::LocalMachine, QString())); // roots stay
    // A key made again under the old name starts empty.
    ASSERT_TRUE(store.createKey(Root::LocalMachine, QStringLiteral("P")));
    // Values are removed along with their key and do not come back with the name.
    EXPECT_TRUE(store.values(Root::LocalMachine, QStringLiteral("P")).isEmpty());
}

TEST_F(RegistryStoreTest, DeleteValue)
{
    ASSERT_TRUE(store.setString(Root::LocalMachine, QStringLiteral("K"), QStringLiteral("Name"),
                                QStringLiteral("x")));
    EXPECT_TRUE(store.deleteValue(Root::LocalMachine, QStringLiteral("k"), QStringLiteral("NAME")));
    // Deleting a value that is already gone reports false.
    EXPECT_FALSE(store.deleteValue(Root::LocalMachine, QStringLiteral("K"), QStringLiteral("Name")));
    EXPECT_FALSE(store.deleteValue(Root::LocalMachine, QStringLiteral("missing"), QStringLiteral("Name")));
    // Removing the last value leaves its key in place.
    EXPECT_TRUE(store.keyExists(Root::LocalMachine, QStringLiteral("K")));
}

TEST_F(RegistryStoreTest, SubkeysSortedWithoutRegardToCase)
{
    for (const char *name : {"beta", "Alpha", "gamma", "Delta"})
        ASSERT_TRUE(store.createKey(Root::LocalMachine, QStringLiteral("S\\") + QLatin1String(name)));
    // Case is ignored when sorting: a plain code-point order would put Delta before beta.
    EXPECT_EQ(store.subkeys(Root::LocalMachine, QStringLiteral("S")),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Delta"),
                           QStringLiteral("gamma")}));
    // A missing key lists no subkeys and reports no failure.
    EXPECT_TRUE(store.subkeys(Root::LocalMachine, QStringLiteral("missing")).isEmpty());
}

TEST_F(RegistryStoreTest, NamesWithQuotesAndSqlAreData)
{
    const QString odd = QStringLiteral("x'); DROP TABLE reg_key; --");
    // The same text serves as key path, value name and data.
    ASSERT_TRUE(store.setString(Root::LocalMachine, odd, odd, odd));
    EXPECT_EQ(store.stringValue(Root::LocalMachine, odd, odd), odd);
    // The root key still exists, so the text changed no part of the store's layout.
    EXPECT_TRUE(store.keyExists(Root::LocalMachine, QString()));
}

TEST(RegistryStorePersistence, ValuesSurviveReopening)
{
    TempLnsRoot root;
    {
        // The scope closes the first store before the second one opens.
        RegistryStore first;
        ASSERT_TRUE(first.setDWord(Root::CurrentUser, QStringLiteral("A\\B"), QStringLiteral("n"), 7));
    }
    RegistryStore second;
    const auto number = second.value(Root::CurrentUser, QStringLiteral("a\\b"), QStringLiteral("N"));
    ASSERT_TRUE(number.has_value());
    // 7 comes back as four little-endian bytes, found through another spelling of the key and
    // name.
    EXPECT_EQ(number->data, QByteArray("\x07\x00\x00\x00", 4));
}

TEST_F(RegistryStoreTest, AnUpdateIsKeptWholeOrNotAtAll)
{
    const QString key = QStringLiteral("SOFTWARE\\Record");
    // Rolls back first and commits second, so the rollback pass starts with the key absent.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "committed" : "rolled back");
        ASSERT_TRUE(store.begin()) << store.errorText().toStdString();
        // A second begin is refused while an update is open.
        EXPECT_FALSE(store.begin()) << "one update at a time";
        ASSERT_TRUE(store.setString(Root::LocalMachine, key, QStringLiteral("a"), QStringLiteral("1")));
        ASSERT_TRUE(store.setDWord(Root::LocalMachine, key, QStringLiteral("b"), 2));
        // Another connection sees nothing of it yet, and cannot write meanwhile.
        RegistryStore other(root.file(QStringLiteral("lns/registry.db")));
        // The other connection on the same file does not see the uncommitted key.
        EXPECT_FALSE(other.keyExists(Root::LocalMachine, key));
        if (keep) {
            ASSERT_TRUE(store.commit()) << store.errorText().toStdString();
        } else {
            store.rollback();
        }
        EXPECT_EQ(store.values(Root::LocalMachine, key).size(), keep ? 2 : 0);
        // After commit both connections see the two values; after rollback neither does.
        EXPECT_EQ(other.values(Root::LocalMachine, key).size(), keep ? 2 : 0);
    }
    // A store that ends in the middle of an update keeps nothing of it.
    {
        RegistryStore ending(root.file(QStringLiteral("lns/registry.db")));
        ASSERT_TRUE(ending.begin());
        ASSERT_TRUE(ending.setString(Root::LocalMachine, key, QStringLiteral("c"), QStringLiteral("3")));
    }
    // The update left open when "ending" was destroyed was discarded.
    EXPECT_FALSE(store.value(Root::LocalMachine, key, QStringLiteral("c")).has_value());
}

TEST(RegistryStoreOpen, AFileWithoutWritePermissionIsReadOnlyForEveryone)
{
    TempLnsRoot root;
    const QString file = root.file(QStringLiteral("ro/registry.db"));
    {
        RegistryStore prepare(file);
        ASSERT_TRUE(prepare.setString(Root::LocalMachine, QStringLiteral("A"), QStringLiteral("v"),
                                      QStringLiteral("x")));
    }
    // Read-only for owner, group and others, so no connection may write.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    RegistryStore store(file);
    // Opening still succeeds and reading works.
    ASSERT_TRUE(store.isOpen()) << store.errorText().toStdString();
    EXPECT_EQ(store.stringValue(Root::LocalMachine, QStringLiteral("A"), QStringLiteral("v")),
              QStringLiteral("x"));
    EXPECT_FALSE(
        store.setString(Root::LocalMachine, QStringLiteral("A"), QStringLiteral("v"), QStringLiteral("y")));
    // The error text names the file by its path.
    EXPECT_EQ(store.errorText(), QStringLiteral("the registry store %1 is read-only").arg(file));
    EXPECT_FALSE(store.begin());
    // A refused write leaves earlier data readable.
    EXPECT_EQ(store.stringValue(Root::LocalMachine, QStringLiteral("A"), QStringLiteral("v")),
              QStringLiteral("x"));
}

TEST(RegistryStoreOpen, UnusableFileIsReportedNotThrown)
{
    TempLnsRoot root;
    // A folder where the file should be: the store cannot open, and every call fails quietly.
    QDir().mkpath(root.file(QStringLiteral("blocked/registry.db")));
    // Opening fails but does not throw; each call below then returns false or an empty result.
    RegistryStore store(root.file(QStringLiteral("blocked/registry.db")));
    EXPECT_FALSE(store.isOpen());
    EXPECT_FALSE(store.errorText().isEmpty());
    EXPECT_FALSE(store.setString(Root::LocalMachine, QStringLiteral("A"), QString(), QStringLiteral("x")));
    // Even the root is reported missing while the store is not open.
    EXPECT_FALSE(store.keyExists(Root::LocalMachine, QString()));
    EXPECT_TRUE(store.subkeys(Root::LocalMachine, QString()).isEmpty());
}

// Several processes writing at once: each waits for the others, and nothing is lost.
TEST(RegistryStoreConcurrency, ParallelWritersLoseNothing)
{
    TempLnsRoot root;
    // Two writers of 200 values each, 400 in all, checked one by one afterwards.
    constexpr int Writers = 2;
    constexpr int WritesEach = 200;
    {
        RegistryStore prepare; // the file and its tables exist before the writers start
        ASSERT_TRUE(prepare.isOpen());
    }
    QList<pid_t> children;
    for (int writer = 0; writer < Writers; ++writer) {
        // The child runs the write loop; the parent records its pid and forks the next writer.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < WritesEach; ++i) {
                // A fresh connection now and then, as separate tool runs do.
                RegistryStore store;
                const QString key = QStringLiteral("Load\\W%1").arg(writer);
                // Each writer has its own key W0 or W1, with values v0 to v199 written in order.
                if (!store.setDWord(Root::LocalMachine, key, QStringLiteral("v%1").arg(i), quint32(i))) {
                    ++failures;
                    // A child cannot report through gtest, so failures go to stderr and into the
                    // exit code.
                    fprintf(stderr, "writer %d, write %d: %s\n", writer, i, qPrintable(store.errorText()));
                }
            }
            // _exit ends the child here, so it neither forks further writers nor runs the test
            // program's exit handlers.
            _exit(failures == 0 ? 0 : 1);
        }
        children.append(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Any child that exited nonzero had at least one failed write.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer reported failed writes";
    }
    RegistryStore check;
    for (int writer = 0; writer < Writers; ++writer) {
        const QList<RegistryStore::Value> values =
            check.values(Root::LocalMachine, QStringLiteral("Load\\W%1").arg(writer));
        ASSERT_EQ(values.size(), WritesEach) << "writer " << writer;
        for (int i = 0; i < WritesEach; ++i) {
            // Names come back in write order, per the store's first-write ordering.
            EXPECT_EQ(values.at(i).name, QStringLiteral("v%1").arg(i));
            // Checks the length before reading four bytes from the data.
            ASSERT_GE(values.at(i).data.size(), 4) << "writer " << writer << ", value " << i;
            // Decodes the little-endian DWORD and compares it with its index.
            EXPECT_EQ(qFromLittleEndian<quint32>(values.at(i).data.constData()), quint32(i));
        }
    }
}

} // namespace

namespace {
int openFiles()
{
    // Counts the entries in /proc/self/fd, one per open file descriptor of this process;
    // QDir::System lets descriptors of every kind count, not just regular files.
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}
} // namespace

// A store's connection is kept for the next store of the file, which then sees what other connections
// wrote; a file replaced at the same path is never read through a kept connection.
TEST(RegistryStoreReuse, KeptConnectionsSeeOtherWritersAndNeverAReplacedFile)
{
    TempLnsRoot root;
    // The setting is shared by all stores, so it is set back to 2 at the end for later tests.
    RegistryStore::setRestBeforeKeeping(0); // no waiting for the file to rest
    const QString file = root.file(QStringLiteral("keep/registry.db"));
    const QString key = QStringLiteral("SOFTWARE\\LonWorks");
    const QString name = QStringLiteral("LonWorks Path");
    int whileOpen = 0;
    {
        RegistryStore first(file);
        ASSERT_TRUE(first.setString(Root::LocalMachine, key, name, QStringLiteral("/one")));
        // The count is taken while the first connection is open.
        whileOpen = openFiles();
    }
    // The count stays the same after the store is destroyed, so its connection stayed open.
    EXPECT_EQ(openFiles(), whileOpen) << "the connection is kept";
    {
        RegistryStore again(file);
        RegistryStore writer(file); // another connection, as another process has
        ASSERT_TRUE(writer.setString(Root::LocalMachine, key, name, QStringLiteral("/two")));
        // "again" reuses the kept connection and still reads the value written through the other
        // connection.
        EXPECT_EQ(again.stringValue(Root::LocalMachine, key, name), QStringLiteral("/two"));
    }

    // Removes the file along with its "-wal" and "-shm" companions, so a new file is made at the
    // same path.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(file + suffix);
    {
        RegistryStore replaced(file);
        ASSERT_TRUE(replaced.setString(Root::LocalMachine, key, name, QStringLiteral("/three")));
    }
    RegistryStore reader(file);
    // The reader sees the new file's value, not data from the connection kept for the removed one.
    EXPECT_EQ(reader.stringValue(Root::LocalMachine, key, name), QStringLiteral("/three"));
    RegistryStore::setRestBeforeKeeping(2);
}
