// A site moved between a laptop's embedded file and a site server (lns db export / import), and the paths
// the shared database keeps, which each machine finds under its own LNS_ROOT.
#include "LnsTestSite.h"

#include "platform/core/LnsPaths.h"
#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/admin/SiteTransfer.h"
#include "platform/lns/database/DatabaseLocation.h"
#include "platform/lns/database/NetworkDatabase.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <functional>
#include <gtest/gtest.h>

using namespace lns;

namespace {

// Four tests move the demo site between an embedded LnsTestSite and a TestSiteServer and judge
// each move by what the other side reads back, not only by SiteTransfer's counts. cpValues
// snapshots a device's configuration properties so a round trip is one map comparison. tablesOf
// reduces an export to its tables so two exports made at different times can compare equal.
// storedText reads one stored column straight through SQL. Within a test, server.select() or
// selectServer runs before laptop.open() or NetworkAdmin so that they work against the server
// instead of the embedded file.
constexpr int setVmax = 0x1000001e; // UCPTsetVmax

// Every configuration property of a device as the object server formats it, by key.
QMap<int, QString> cpValues(const LnsTestSite::Session &session, const QString &device)
{
    // Properties are looked up by key, not by index: position 0..Count()-1 becomes key
    // 0x10000000..0x10000000+Count()-1. A device with three properties yields keys 0x10000000,
    // 0x10000001 and 0x10000002, so the map compares equal only when the same keys hold the same
    // formatted text.
    const auto properties = session.device(device)->Interface()->ConfigProperties();
    QMap<int, QString> values;
    for (int position = 0; position < properties->Count(); ++position)
        values.insert(0x10000000 + position, properties->ItemByKey(0x10000000 + position)->Value());
    return values;
}

// The tables of an export, without what says where and when it was made.
QJsonValue tablesOf(const QByteArray &exported)
{
    // Only the "tables" member is returned, because the other top-level members of two exports of
    // the same data differ.
    return QJsonDocument::fromJson(exported).object().value(QStringLiteral("tables"));
}

QString storedText(NetworkDatabase &db, const char *sql)
{
    SqlStatement statement = db.prepare(sql);
    // Only column 0 of the first row is read. When there is no row the result is the marker "(no
    // row)" rather than an empty string, so a missing row cannot pass for a stored empty value.
    return statement.next() ? statement.text(0) : QStringLiteral("(no row)");
}

TEST(SiteTransferTest, AnEmbeddedSiteMovesToTheServerWithItsValuesAndBackUnchanged)
{
    LnsTestSite laptop;
    QMap<int, QString> before;
    {
        const LnsTestSite::Session session = laptop.open();
        const auto hood7 = session.device(QStringLiteral("Hood7"));
        // A non-default value is set before the snapshot, so the final comparison proves that an
        // edited value survives both moves.
        hood7->Interface()->ConfigProperties()->ItemByKey(setVmax)->setValue(QStringLiteral("345"));
        before = cpValues(session, QStringLiteral("Hood7"));
        // The plug-in's command, as its registration puts it on the template.
        const ComponentAppPtr command =
            session.system->TemplateLibrary()
                ->deviceTemplates()
                ->Item(QStringLiteral("KELM ZX01"))
                ->componentApps()
                ->Add(QStringLiteral("Configure"), QStringLiteral("ZX01.Plugin"), 7);
        // The command id is set apart from Add, and the end of the test checks that both the name
        // and the id came back.
        command->setCommandId(13);
    }
    // The session's block has ended here, so the export below reads the database after the edits.
    ASSERT_EQ(before.value(setVmax).trimmed(), QStringLiteral("345"));
    const QString file = laptop.lonWorks() + QStringLiteral("/site.json");
    const SiteTransfer::Counts exported = SiteTransfer::exportToFile(laptop.admin().db(), file);
    // The demo site has two networks and three devices, and one component app from the
    // registration above.
    EXPECT_EQ(exported.networks, 2);
    EXPECT_EQ(exported.devices, 3);
    EXPECT_GE(exported.values, 1);
    EXPECT_EQ(exported.componentApps, 1) << "the plug-in's registered command moves with the site";

    TestSiteServer server;
    ASSERT_TRUE(server.isReady());
    {
        NetworkDatabase onServer(DatabaseLocation::server(server.connectionString()));
        // False means no replace; the freshly made server database holds no site, so nothing needs
        // replacing.
        const SiteTransfer::Counts imported = SiteTransfer::importFromFile(onServer, file, false);
        EXPECT_EQ(imported.networks, exported.networks);
        EXPECT_EQ(imported.devices, exported.devices);
        EXPECT_EQ(imported.templates, exported.templates);
        EXPECT_EQ(imported.values, exported.values);
        EXPECT_EQ(imported.componentApps, exported.componentApps);
        // Everything the file holds came over as it was: the server's own export is the same.
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // If the server's export of its own data has the same tables as the file, the import
        // stored every row of every table unchanged.
        EXPECT_EQ(tablesOf(SiteTransfer::exportSite(onServer)), tablesOf(written.readAll()));
        // New rows get ids after the moved ones.
        EXPECT_NO_THROW(onServer.prepare("INSERT INTO networks(name) VALUES('Lab4')").exec());
    }

    // The same machine now works on the server: the device opens there with the same values.
    server.select();
    const LnsTestSite::Session onServer = laptop.open();
    EXPECT_EQ(cpValues(onServer, QStringLiteral("Hood7")), before);
    // The folder is resolved under this machine's own LonWorks folder, not taken as stored.
    EXPECT_EQ(onServer.system->FolderPath(), laptop.lonWorks() + QStringLiteral("/Database/Lab2"));
    const auto commands = onServer.system->TemplateLibrary()
                              ->deviceTemplates()
                              ->Item(QStringLiteral("KELM ZX01"))
                              ->componentApps();
    ASSERT_EQ(commands->Count(), 1);
    // The component-app collection is indexed from 1.
    EXPECT_EQ(commands->Item(1)->Name(), QStringLiteral("Configure"));
    EXPECT_EQ(commands->Item(1)->commandId(), 13);
}

TEST(SiteTransferTest, AnImportIntoADatabaseThatHoldsASiteIsRefusedUnlessToldToReplaceIt)
{
    LnsTestSite laptop;
    {
        const LnsTestSite::Session session = laptop.open();
        session.device(QStringLiteral("Hood7"))
            ->Interface()
            ->ConfigProperties()
            ->ItemByKey(setVmax)
            ->setValue(QStringLiteral("345"));
    }
    const QString file = laptop.lonWorks() + QStringLiteral("/site.json");
    SiteTransfer::exportToFile(laptop.admin().db(), file);

    // The server's own site: the demo with another value, and a network of its own.
    TestSiteServer server;
    ASSERT_TRUE(server.isReady());
    server.select();
    {
        // With the server selected, NetworkAdmin writes the demo site and an extra network Lab9 to
        // the server. That makes three networks the file does not fully match.
        NetworkAdmin onServer(laptop.lonWorks());
        onServer.createDemoSite(laptop.xifSource());
        onServer.ensureNetwork(QStringLiteral("Lab9"));
    }
    // A fresh session is opened on every call, so each call reads the value stored at that moment.
    const auto vmaxOnServer = [&] {
        const LnsTestSite::Session session = laptop.open();
        return session.device(QStringLiteral("Hood7"))
            ->Interface()
            ->ConfigProperties()
            ->ItemByKey(setVmax)
            ->Value()
            .trimmed();
    };
    const QString serverVmax = vmaxOnServer();
    // The server's value must differ from the file's, or the check after the replace could not
    // tell whether the replace happened.
    ASSERT_NE(serverVmax, QStringLiteral("345"));

    // The command-line tool is run without --replace. It must fail with exit code 1 and name every
    // network already present, including the server's own Lab9.
    const ToolRun refused =
        ToolRun::run(QStringLiteral("lns"), {QStringLiteral("db"), QStringLiteral("import"), file});
    EXPECT_EQ(refused.exitCode, 1) << refused.errText().toStdString();
    EXPECT_TRUE(
        refused.errText().contains(QStringLiteral("already holds a site (networks Lab2, Lab3, Lab9)")))
        << refused.errText().toStdString();
    EXPECT_TRUE(refused.errText().contains(QStringLiteral("--replace"))) << refused.errText().toStdString();
    EXPECT_EQ(vmaxOnServer(), serverVmax) << "a refused import changes nothing";
    {
        NetworkAdmin onServer(laptop.lonWorks());
        // All three networks remain: the refused import removed nothing.
        EXPECT_EQ(onServer.networks().size(), 3);
    }

    const ToolRun replaced =
        ToolRun::run(QStringLiteral("lns"),
                     {QStringLiteral("db"), QStringLiteral("import"), file, QStringLiteral("--replace")});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.errText().toStdString();
    // The tool's summary reports the file's counts, the same two networks and three devices the
    // export held.
    EXPECT_TRUE(replaced.outText().contains(QStringLiteral("2 networks, 3 devices")))
        << replaced.outText().toStdString();
    EXPECT_EQ(vmaxOnServer(), QStringLiteral("345"));
    NetworkAdmin onServer(laptop.lonWorks());
    // Lab9 is gone, so a replace drops the server's own networks instead of merging the file into
    // them.
    EXPECT_EQ(onServer.networks(), QStringList({QStringLiteral("Lab2"), QStringLiteral("Lab3")}));
}

TEST(SiteTransferTest, AFileThatIsNoSiteOfOursIsRefusedAndNothingIsWritten)
{
    LnsTestSite laptop;
    const QString file = laptop.lonWorks() + QStringLiteral("/site.json");
    SiteTransfer::exportToFile(laptop.admin().db(), file);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QJsonObject good = QJsonDocument::fromJson(written.readAll()).object();

    // The copy of good is changed only in the table named datapoint_values. QJsonObject and
    // QJsonArray elements are values, so the edited table is written back into the array, and the
    // array back into the document, before it is serialized.
    const auto withTable = [&good](const std::function<void(QJsonObject &)> &change) {
        QJsonObject document = good;
        QJsonArray tables = document.value(QStringLiteral("tables")).toArray();
        for (qsizetype at = 0; at < tables.size(); ++at) {
            QJsonObject table = tables[at].toObject();
            if (table.value(QStringLiteral("name")) == QStringLiteral("datapoint_values")) {
                change(table);
                tables[at] = table;
            }
        }
        document.insert(QStringLiteral("tables"), tables);
        return QJsonDocument(document).toJson();
    };
    // The given row is appended to datapoint_values as it stands, whatever its length or types.
    const auto badRow = [&withTable](const QJsonArray &row) {
        return withTable([&row](QJsonObject &table) {
            QJsonArray rows = table.value(QStringLiteral("rows")).toArray();
            rows.append(row);
            table.insert(QStringLiteral("rows"), rows);
        });
    };
    QJsonObject newer = good;
    // The expected text "format version 2" matches only while FormatVersion is 1.
    newer.insert(QStringLiteral("version"), SiteTransfer::FormatVersion + 1);
    QJsonObject other = good;
    other.insert(QStringLiteral("format"), QStringLiteral("something-else"));

    struct Case
    {
        const char *name;
        QByteArray content;
        const char *says;
    };
    // Each case pairs a content with text its error must contain. An empty says matches any
    // description, because every string contains the empty string. The bad rows give five values
    // in the order of the table's columns, except the short one.
    const Case cases[] = {
        {"not JSON", "{ \"format\": ", "no JSON document"},
        {"another format", QJsonDocument(other).toJson(), "no site file"},
        {"a newer format", QJsonDocument(newer).toJson(), "format version 2"},
        {"an unknown column", withTable([](QJsonObject &table) {
             QJsonArray columns = table.value(QStringLiteral("columns")).toArray();
             columns.append(QStringLiteral("colour"));
             table.insert(QStringLiteral("columns"), columns);
         }),
         "column this program does not know: 'colour'"},
        {"a blob that is no hexadecimal", badRow({1, 1, 0x10000001, QStringLiteral("zz"), 1}), "hexadecimal"},
        {"text where a number belongs",
         badRow({1, QStringLiteral("one"), 0x10000001, QStringLiteral("00"), 1}), "a whole number"},
        {"a row too short", badRow({1, 1}), "2 values for 5 columns"},
        // The database's own check: a value of a device that is not in the file.
        {"a value of no device", badRow({999, 1, 0x10000001, QStringLiteral("00"), 1}), ""},
    };
    // Each case gets a new server, so rows one case left behind cannot affect another.
    for (const Case &c : cases) {
        TestSiteServer server;
        ASSERT_TRUE(server.isReady());
        NetworkDatabase onServer(DatabaseLocation::server(server.connectionString()));
        try {
            SiteTransfer::importSite(onServer, c.content, false);
            ADD_FAILURE() << c.name << ": imported";
        } catch (const LnsError &e) {
            EXPECT_TRUE(e.description().contains(QLatin1String(c.says)))
                << c.name << ": " << e.description().toStdString();
        }
        // Zero networks shows that a refused file leaves nothing behind, even when the refusal
        // comes from the database's own check.
        EXPECT_EQ(storedText(onServer, "SELECT count(*) FROM networks"), QStringLiteral("0")) << c.name;
    }
}

TEST(SiteTransferTest, TwoMachinesWithTheirOwnLnsRootFindTheSitesFoldersUnderTheirOwn)
{
    // The first technician makes the site on the server under their LNS_ROOT.
    LnsTestSite first(LnsTestSite::Engine::SiteServer);
    ASSERT_TRUE(first.server() && first.server()->isReady());
    // The first root is kept now, because TempLnsRoot below changes what LnsPaths::root() returns.
    const QString firstRoot = LnsPaths::root();
    {
        NetworkDatabase db(DatabaseLocation::server(first.server()->connectionString()));
        // Kept relative to the LNS_ROOT, so the next machine's root fits.
        EXPECT_EQ(storedText(db, "SELECT folder_path FROM systems s JOIN networks n ON n.id = s.network_id "
                                 "WHERE n.name = 'Lab2'"),
                  QStringLiteral("LonWorks/Database/Lab2"));
        // A template's xif path is stored without a leading slash, like the folder path above.
        EXPECT_FALSE(storedText(db, "SELECT xif_path FROM templates LIMIT 1").startsWith(QLatin1Char('/')));
    }
    const QString hood7Image = first.open().device(QStringLiteral("Hood7"))->AppImagePath();
    // Read through the object server, the same paths come back absolute under the first root.
    ASSERT_TRUE(hood7Image.startsWith(firstRoot + QLatin1Char('/'))) << hood7Image.toStdString();

    // The second technician's laptop: another LNS_ROOT, set up for the same server.
    TempLnsRoot second;
    // The second root is pointed at the first technician's server, so both machines share one
    // database.
    TestSiteServer::selectServer(first.server()->connectionString());
    const QString secondRoot = LnsPaths::root();
    const QString lonWorks = LnsPaths::defaultLonWorksFolder();
    ASSERT_TRUE(secondRoot.startsWith(second.path()) && lonWorks.startsWith(secondRoot));
    // The object server is opened directly on the second root's LonWorks folder, without an
    // LnsTestSite.
    EmbeddedObjectServer server(lonWorks);
    server.Open();
    const auto network = server.Networks()->Item(QStringLiteral("Lab2"));
    network->Open();
    const auto system = network->Systems()->Item(1);
    system->Open();
    EXPECT_EQ(system->FolderPath().toStdString(),
              (secondRoot + QStringLiteral("/LonWorks/Database/Lab2")).toStdString());
    const auto hood7 = system->Subsystems()
                           ->ItemByName(QStringLiteral("Floor3"))
                           ->AppDevices()
                           ->ItemByName(QStringLiteral("Hood7"));
    EXPECT_EQ(hood7->AppImagePath().toStdString(),
              (secondRoot + hood7Image.mid(firstRoot.size())).toStdString());
    NetworkAdmin admin(lonWorks);
    // NetworkAdmin resolves the stored folder the same way the object server does.
    EXPECT_EQ(admin.folderPath(QStringLiteral("Lab2")), system->FolderPath());

    // Rows written before paths were kept relative still read as what they say.
    struct Row
    {
        const char *stored;
        QString read;
    };
    // An absolute POSIX path and a Windows drive path are read as stored. An empty value reads as
    // a null QString. A relative path is joined to the current root.
    const Row rows[] = {
        {"/srv/site/Database/Lab2", QStringLiteral("/srv/site/Database/Lab2")},
        {"C:\\LonWorks\\Database\\Lab2", QStringLiteral("C:\\LonWorks\\Database\\Lab2")},
        {"", QString()},
        {"Shared/Lab2", secondRoot + QStringLiteral("/Shared/Lab2")},
    };
    for (const Row &row : rows) {
        // The UPDATE has no WHERE clause, so it changes every system row. The already open system
        // must return the new value on its next FolderPath() call, without being reopened.
        ASSERT_TRUE(first.server()->run(
            QStringLiteral("UPDATE systems SET folder_path = '%1'").arg(QLatin1String(row.stored))));
        EXPECT_EQ(system->FolderPath().toStdString(), row.read.toStdString()) << row.stored;
    }
}

} // namespace
