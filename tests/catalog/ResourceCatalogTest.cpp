#include "platform/catalog/ResourceCatalog.h"
#include "platform/catalog/ResourceInstaller.h"
#include "platform/catalog/ValueCodec.h"
#include "tests/support/TempLnsRoot.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using RC = ResourceCatalog;

class CatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        types = root.file(QStringLiteral("LonWorks/Types"));
        ASSERT_TRUE(QDir().mkpath(types));
    }

    // A resource set with one profile in "<Types>/<folder>".
    QString addSet(const QString &folder, const char *key, int scope, int profileKey = 20010)
    {
        const QString dir = types + QLatin1Char('/') + folder;
        EXPECT_TRUE(QDir().mkpath(dir));
        const QByteArray identity = QByteArray("[ResourceSet]\nProgramIdKey = ") + key +
                                    "\nScope = " + QByteArray::number(scope) + "\n";
        write(dir + QStringLiteral("/Set.typ"),
              identity + "[UNVT_a]\nField = unsigned 1 1 0 0 10\nDefault = 1\n");
        write(dir + QStringLiteral("/Set.fpt"),
              identity + "[Profile " + QByteArray::number(profileKey) + "]\nName = P\n");
        return dir;
    }

    static void write(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    RC::Catalog openWritable()
    {
        RC::Catalog c;
        EXPECT_EQ(RC::OpenCatalog(types, RC::ReadWrite, c), RC::Ok);
        return c;
    }

    void catalogue(const QString &folder)
    {
        RC::Catalog c = openWritable();
        ASSERT_EQ(RC::AddCatalogFolder(c, folder), RC::Ok);
        ASSERT_EQ(RC::RefreshCatalog(c), RC::Ok);
        ASSERT_EQ(RC::CloseCatalog(c), RC::Ok);
    }

    quint32 find(const QString &programId, int scope, int kind = RC::TypeFile)
    {
        RC::Catalog c;
        EXPECT_EQ(RC::OpenCatalog(types, RC::ReadOnly, c), RC::Ok);
        QString path;
        int value = 0;
        const quint32 status = RC::FindFile(c, programId, scope, kind, 0, path, value);
        EXPECT_EQ(status == RC::Ok, !path.isEmpty());
        RC::CloseCatalog(c);
        return status;
    }

    TempLnsRoot root;
    QString types;
};

} // namespace

TEST_F(CatalogTest, ScopesMatchNarrowerFieldsStepByStep)
{
    addSet(QStringLiteral("User/Maker/Family"), "9000B3500A040400", 3);
    addSet(QStringLiteral("User/Maker/Usage"), "9000B3500A040400", 5);
    addSet(QStringLiteral("User/Maker/Class"), "9000B3500B040400", 4); // another device class
    catalogue(types + QStringLiteral("/User"));

    struct Case
    {
        const char *programId;
        int scope;
        quint32 status;
    };
    const Case cases[] = {
        {"9000B3500A040440", 3, RC::Ok},           // the controller
        {"9000B3500A070441", 3, RC::Ok},           // another usage and model of the manufacturer
        {"8000B3123406060A", 3, RC::Ok},           // another class and format, same manufacturer
        {"9000B4500A040440", 3, RC::NotInCatalog}, // another manufacturer
        {"9000B3500A040440", 5, RC::Ok},           // usage 04 matches
        {"9000B3500A040501", 5, RC::Ok},           // channel and model are not part of scope 5
        {"9000B3500A070440", 5, RC::NotInCatalog}, // another usage
        {"9000B3500B040440", 5, RC::NotInCatalog}, // another device class
        {"9000B3500A040440", 4, RC::NotInCatalog}, // the scope-4 set is of another device class
        {"9000B3500B070101", 4, RC::Ok},           // its class: usage, channel and model do not count
        {"9000B3500B040440", 3, RC::Ok},           // scope 3 is still the manufacturer's set
        {"9000B3500A040440", 6, RC::NotInCatalog},
        {"9000b3500a040440", 3, RC::Ok}, // hex digits in any case
        {"9000B3500A04044", 3, RC::InvalidArgument},
        {"9000B3500A040440", 2, RC::InvalidArgument},
        {"9000B3500A040440", 7, RC::InvalidArgument},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.programId) + " scope " + std::to_string(c.scope));
        EXPECT_EQ(find(QLatin1String(c.programId), c.scope), c.status);
    }
}

TEST_F(CatalogTest, SetsAreFoundOnlyAfterAddAndRefresh)
{
    EXPECT_EQ(find(QStringLiteral("9000B3500A040440"), 3), RC::NotInCatalog);
    addSet(QStringLiteral("User/Maker/Family"), "9000B3500A040400", 3);
    EXPECT_EQ(find(QStringLiteral("9000B3500A040440"), 3), RC::NotInCatalog); // not catalogued yet

    RC::Catalog c = openWritable();
    ASSERT_EQ(RC::AddCatalogFolder(c, types + QStringLiteral("/User/Maker")), RC::Ok);
    QString path;
    int value = 0;
    EXPECT_EQ(RC::FindFile(c, QStringLiteral("9000B3500A040440"), 3, RC::TypeFile, 0, path, value),
              RC::NotInCatalog);
    ASSERT_EQ(RC::RefreshCatalog(c), RC::Ok);
    EXPECT_EQ(RC::FindFile(c, QStringLiteral("9000B3500A040440"), 3, RC::TypeFile, 0, path, value), RC::Ok);
    EXPECT_TRUE(path.endsWith(QStringLiteral("/User/Maker/Family/Set.typ"))) << qPrintable(path);
    EXPECT_EQ(RC::CloseCatalog(c), RC::Ok);
    EXPECT_EQ(RC::CloseCatalog(c), RC::InvalidHandle);

    // The index persists for the next opening.
    EXPECT_EQ(find(QStringLiteral("9000B3500A040440"), 3), RC::Ok);

    // A refresh replaces what the last one found: a set that went is no longer found, one whose scope
    // changed is found at its new scope only.
    addSet(QStringLiteral("User/Maker/Family"), "9000B3500A040400", 5);
    addSet(QStringLiteral("User/Maker/Gone"), "9000B3500A040400", 4);
    catalogue(types + QStringLiteral("/User/Maker"));
    ASSERT_EQ(find(QStringLiteral("9000B3500A040440"), 4), RC::Ok);
    ASSERT_TRUE(QDir(types + QStringLiteral("/User/Maker/Gone")).removeRecursively());
    catalogue(types + QStringLiteral("/User/Maker"));
    EXPECT_EQ(find(QStringLiteral("9000B3500A040440"), 4), RC::NotInCatalog);
    EXPECT_EQ(find(QStringLiteral("9000B3500A040440"), 3), RC::NotInCatalog);
    EXPECT_EQ(find(QStringLiteral("9000B3500A040440"), 5), RC::Ok);
}

TEST_F(CatalogTest, ProfileFileKindFindsTheProfiles)
{
    addSet(QStringLiteral("User/Maker/Family"), "9000B3500A040400", 3, 20010);
    catalogue(types + QStringLiteral("/User"));
    RC::Catalog c;
    ASSERT_EQ(RC::OpenCatalog(types, RC::ReadOnly, c), RC::Ok);
    QString path;
    int value = 0;
    ASSERT_EQ(RC::FindFile(c, QStringLiteral("9000B3500A040440"), 3, RC::ProfileFile, 0, path, value),
              RC::Ok);
    EXPECT_TRUE(path.endsWith(QStringLiteral("Set.fpt")));
    RC::File file;
    ASSERT_EQ(RC::OpenFile(path, RC::ProfileFile, value, 0, file), RC::Ok);
    EXPECT_EQ(RC::FindProfile(file, 20010), RC::Ok);
    EXPECT_EQ(RC::FindProfile(file, 20011), RC::ProfileNotFound);
    EXPECT_EQ(RC::CloseFile(file), RC::Ok);
    EXPECT_EQ(RC::FindProfile(file, 20010), RC::InvalidHandle);
    EXPECT_EQ(RC::CloseCatalog(c), RC::Ok);

    RC::File none;
    EXPECT_EQ(RC::OpenFile(types + QStringLiteral("/none.fpt"), RC::ProfileFile, 0, 0, none),
              RC::CannotOpenFile);
    EXPECT_EQ(RC::OpenFile(path, 9, 0, 0, none), RC::InvalidArgument);

    // The set's scope changed since the catalog was refreshed: the file value from FindFile no longer
    // matches, and OpenFile says so instead of handing out a set of another scope.
    addSet(QStringLiteral("User/Maker/Family"), "9000B3500A040400", 4, 20010);
    RC::File stale;
    EXPECT_EQ(RC::OpenFile(path, RC::ProfileFile, value, 0, stale), RC::CannotOpenFile);
    EXPECT_EQ(stale, nullptr);
    EXPECT_EQ(RC::OpenFile(path, RC::ProfileFile, 0, 0, stale), RC::Ok) << "0 skips the check";
}

TEST_F(CatalogTest, NarrowestSetWinsForTheDevice)
{
    addSet(QStringLiteral("User/Maker/Family"), "9000B3500A040400", 3);
    addSet(QStringLiteral("User/Maker/Device"), "9000B3500A040440", 6);
    catalogue(types + QStringLiteral("/User"));
    const auto set =
        RC::findResourceSet(root.file(QStringLiteral("LonWorks")), QStringLiteral("9000B3500A040440"));
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->scope(), 6);
    EXPECT_TRUE(set->typeFilePath().contains(QStringLiteral("/Device/"))) << qPrintable(set->typeFilePath());
    // Another model of the family has only the manufacturer's set.
    const auto family =
        RC::findResourceSet(root.file(QStringLiteral("LonWorks")), QStringLiteral("9000B3500A040441"));
    ASSERT_TRUE(family.has_value());
    EXPECT_EQ(family->scope(), 3);
}

TEST_F(CatalogTest, ModesFoldersAndBadInput)
{
    RC::Catalog c;
    EXPECT_EQ(RC::OpenCatalog(root.file(QStringLiteral("missing")), RC::ReadOnly, c), RC::CannotOpenCatalog);
    EXPECT_EQ(RC::OpenCatalog(types, 5, c), RC::InvalidArgument);

    // Windows-style path with the folder in other letter case.
    ASSERT_EQ(
        RC::OpenCatalog(root.file(QStringLiteral("LonWorks")) + QStringLiteral("\\types"), RC::ReadOnly, c),
        RC::Ok);
    EXPECT_EQ(RC::AddCatalogFolder(c, types), RC::CannotWriteCatalog); // opened read-only
    EXPECT_EQ(RC::RefreshCatalog(c), RC::CannotWriteCatalog);
    RC::CloseCatalog(c);

    c = openWritable();
    EXPECT_EQ(RC::AddCatalogFolder(c, root.file(QStringLiteral("nowhere"))), RC::InvalidArgument);
    RC::CloseCatalog(c);

    // A malformed set below a catalogued folder is left out; the good one is still found.
    addSet(QStringLiteral("User/Maker/Family"), "9000B3500A040400", 3);
    QDir().mkpath(types + QStringLiteral("/User/Broken"));
    write(types + QStringLiteral("/User/Broken/Bad.typ"), "garbage\n");
    catalogue(types + QStringLiteral("/User"));
    EXPECT_EQ(find(QStringLiteral("9000B3500A040440"), 3), RC::Ok);

    // A damaged index refuses to open rather than losing its folders silently.
    write(types + QLatin1Char('/') + RC::indexFileName(), "[Sets]\nSet = nonsense\n");
    EXPECT_EQ(RC::OpenCatalog(types, RC::ReadOnly, c), RC::CannotOpenCatalog);
}

TEST(ResourceInstall, InstallsAndCataloguesTheControllerSet)
{
    TempLnsRoot root;
    const QString lonWorks = root.file(QStringLiteral("LonWorks"));
    ASSERT_TRUE(QDir().mkpath(lonWorks));
    EXPECT_FALSE(RC::findResourceSet(lonWorks, QStringLiteral("9000B3500A040440")).has_value());

    installResourceFiles(lonWorks);
    installResourceFiles(lonWorks); // again: same result, the folder is catalogued once
    const QString folder = lonWorks + QStringLiteral("/Types/User/Vorivovi Kelm GmbH/Vorivovi Kelm GmbH");
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Zx01.typ")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Zx01.fpt")));

    // What the plug-in asks: the set of key 9000B3500A040400, scope 3, kind 3.
    RC::Catalog c;
    ASSERT_EQ(RC::OpenCatalog(lonWorks + QStringLiteral("\\types"), RC::ReadOnly, c), RC::Ok);
    QString path;
    int value = 0;
    EXPECT_EQ(RC::FindFile(c, QStringLiteral("9000B3500A040400"), 3, RC::TypeFile, 0, path, value), RC::Ok);
    RC::CloseCatalog(c);

    const auto set = RC::findResourceSet(lonWorks, QStringLiteral("9000B3500A040440"));
    ASSERT_TRUE(set.has_value());
    EXPECT_TRUE(set->hasProfile(20010));
    const ValueCodec codec(&*set);
    EXPECT_EQ(codec.format(QStringLiteral("UNVT_voltAI"), QByteArray("\x02\x0B", 2)), QStringLiteral("5.23"));

    QFile index(lonWorks + QStringLiteral("/Types/catalog.ini"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_EQ(index.readAll().count("Folder = "), 1);
}
