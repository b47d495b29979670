/*
 * Serializes the site tables of a network database to a JSON document and loads such a document
 * back. A static table list fixes which tables and columns move, the order in which they depend on
 * each other, and a row order. exportSite reads every table in that order inside one transaction,
 * turning each cell into JSON by its column kind. importSite checks the whole file against the
 * same list before writing anything, deletes the moved tables in reverse order, and inserts the
 * file's rows with their ids. cell and bindCell are the two directions of one conversion per kind,
 * and count fills the few totals that are reported back.
 */
#include "SiteTransfer.h"

#include "InterfaceCache.h"
#include "platform/core/AtomicFile.h"
#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/database/NetworkDatabase.h"
#include "platform/lns/database/StoredPath.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace lns {

namespace {

// How a column's value crosses into JSON. Integer and Real become JSON numbers and Text becomes a
// string. Blob becomes a string of hex digits. Path is text that export rewrites relative through
// StoredPath, while import binds it as it stands.
enum class Kind { Integer, Real, Text, Blob, Path };

struct Column
{
    const char *name;
    Kind kind;
};

// One table that moves: its SQL name, the ORDER BY text used on export, and the columns read for
// it. The column list is also the set a site file's columns are checked against.
struct Table
{
    const char *name;
    const char *order; // rows in a stable order, so two exports of one site are the same file
    std::vector<Column> columns;
};

// Short names keep the list below readable; Real, Blob and Path are spelled out where they occur.
constexpr Kind I = Kind::Integer;
constexpr Kind T = Kind::Text;

// What moves, each table after those it refers to.
const std::vector<Table> &tables()
{
    // Built once on first use. tableNamed hands out pointers into it, which stay valid for the
    // rest of the program, and importSite matches file entries to tables by comparing those
    // pointers.
    static const std::vector<Table> list = {
        {"network_interfaces", "id", {{"id", I}, {"name", T}}},
        {"networks", "id", {{"id", I}, {"name", T}}},
        {"systems",
         "id",
         {{"id", I},
          {"network_id", I},
          {"name", T},
          {"domain", T},
          {"network_mode", I},
          {"folder_path", Kind::Path}}},
        {"subsystems", "id", {{"id", I}, {"system_id", I}, {"name", T}}},
        {"templates",
         "id",
         {{"id", I},
          {"system_id", I},
          {"name", T},
          {"program_id", T},
          {"xif_path", Kind::Path},
          {"row_version", I}}},
        {"template_nvs",
         "template_id, nv_index",
         {{"template_id", I},
          {"nv_index", I},
          {"name", T},
          {"type_name", T},
          {"direction", I},
          {"block_index", I},
          {"size", I},
          {"self_doc", T}}},
        {"template_cps",
         "template_id, cp_key",
         {{"template_id", I},
          {"cp_key", I},
          {"name", T},
          {"type_name", T},
          {"size", I},
          {"default_raw", Kind::Blob},
          {"row_version", I}}},
        {"lonmark_objects",
         "id",
         {{"id", I},
          {"template_id", I},
          {"block_index", I},
          {"name", T},
          {"profile_key", I},
          {"mode", I},
          {"row_version", I}}},
        {"devices",
         "id",
         {{"id", I},
          {"subsystem_id", I},
          {"name", T},
          {"program_id", T},
          {"neuron_id", T},
          {"app_image_path", Kind::Path},
          {"description", T},
          {"self_documentation", T},
          {"subnet_id", I},
          {"node_id", I},
          {"state", I},
          {"channel", T},
          {"template_id", I},
          {"commission_status", I},
          {"test_answers", I},
          {"row_version", I}}},
        {"datapoint_values",
         "device_id, kind, key",
         {{"device_id", I}, {"kind", I}, {"key", I}, {"raw", Kind::Blob}, {"row_version", I}}},
        {"component_apps",
         "id",
         {{"id", I},
          {"owner_kind", I},
          {"owner_id", I},
          {"name", T},
          {"program_identifier", T},
          {"object_class_id", I},
          {"command_id", I},
          {"description", T},
          {"default_action", I},
          {"version", T},
          {"manufacturer_id", T},
          {"row_version", I}}},
        {"sim_inputs",
         "device_id",
         {{"device_id", I},
          {"sash", I},
          {"motion", I},
          {"di1", I},
          {"di2", I},
          {"pressure_switch", I},
          {"vmax_pressed_at", I},
          {"fault_auto_zero", I},
          {"fault_mdt", I},
          {"fault_velocity_sensor", I},
          {"fault_reference_switch", I},
          {"row_version", I}}},
        {"lonip_channels",
         "network_id",
         {{"network_id", I},
          {"address", T},
          {"device_prefix", T},
          {"subnet", I},
          {"node", I},
          {"budget", Kind::Real},
          {"timeout_ms", I},
          {"retries", I}}},
        {"lonip_addresses", "device_id", {{"device_id", I}, {"address", T}, {"port", I}}},
    };
    return list;
}

// Linear search by exact, case-sensitive name; null tells importSite the file names a table that
// does not move.
const Table *tableNamed(const QString &name)
{
    for (const Table &table : tables()) {
        if (name == QLatin1String(table.name))
            return &table;
    }
    return nullptr;
}

// Null for a column missing from the table's list, which importSite refuses before it writes
// anything.
const Column *columnNamed(const Table &table, const QString &name)
{
    for (const Column &column : table.columns) {
        if (name == QLatin1String(column.name))
            return &column;
    }
    return nullptr;
}

// Every refusal of a site file is an ImportFailed error. Because it is noreturn, callers such as
// bindCell's wrong lambda need no path after it.
[[noreturn]] void refuse(const QString &text)
{
    throw LnsError(errors::ImportFailed, text);
}

// Reads column at of the current row. SQL NULL becomes JSON null whatever the kind, and bindCell's
// null branch turns it back into NULL.
QJsonValue cell(const SqlStatement &row, int at, Kind kind)
{
    if (row.isNull(at))
        return QJsonValue::Null;
    switch (kind) {
    case Kind::Integer:
        return QJsonValue(row.integer(at));
    case Kind::Real:
        return QJsonValue(row.real(at));
    case Kind::Text:
        return QJsonValue(row.text(at));
    case Kind::Path:
        // A row written before paths were kept relative is written as the relative path it means here.
        return QJsonValue(StoredPath::stored(StoredPath::resolved(row.text(at))));
    case Kind::Blob:
        // toHex writes two lowercase digits per byte, e.g. bytes 0x0A 0xFF become "0aff"; bindCell
        // accepts either case.
        return QJsonValue(QString::fromLatin1(row.blob(at).toHex()));
    }
    return QJsonValue::Null;
}

// Binds one JSON value to the next parameter of insert after checking that it fits the column's
// kind. A mismatch throws ImportFailed naming the table, the column and the offending value.
void bindCell(SqlStatement &insert, const QJsonValue &value, const Table &table, const Column &column)
{
    // The value is wrapped in an array because QJsonDocument holds only objects or arrays, so a
    // stray 7 is shown as [7].
    const auto wrong = [&](const char *what) {
        refuse(QStringLiteral("The site file's %1.%2 holds %3 where %4 belongs")
                   .arg(QLatin1String(table.name), QLatin1String(column.name),
                        QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)),
                        QLatin1String(what)));
    };
    if (value.isNull()) {
        insert.bindNull();
        return;
    }
    switch (column.kind) {
    case Kind::Integer: {
        // toInteger gives 0 for a value that is not whole, so 2.5 is compared with 0 and refused,
        // while 3.0 yields 3 and passes. A JSON string fails isDouble first.
        const double number = value.toDouble();
        if (!value.isDouble() || number != double(value.toInteger()))
            wrong("a whole number");
        insert.bind(value.toInteger());
        return;
    }
    case Kind::Real:
        // Any JSON number passes here, whole or not.
        if (!value.isDouble())
            wrong("a number");
        insert.bind(value.toDouble());
        return;
    case Kind::Text:
    case Kind::Path:
        if (!value.isString())
            wrong("text");
        insert.bind(value.toString());
        return;
    case Kind::Blob: {
        // Odd length is refused because each byte takes two digits: "abc" fails, "0aFF" passes.
        const QByteArray hex = value.toString().toLatin1();
        const auto isHex = [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        };
        if (!value.isString() || hex.size() % 2 != 0 || !std::all_of(hex.begin(), hex.end(), isHex))
            wrong("hexadecimal bytes");
        insert.bind(QByteArray::fromHex(hex));
        return;
    }
    }
}

// Keeps a total for five of the fourteen moved tables; rows of the others move but are not
// counted. Assigning is enough because each table is visited once per export or import.
void count(SiteTransfer::Counts &counts, const QString &table, int rows)
{
    if (table == QStringLiteral("networks"))
        counts.networks = rows;
    else if (table == QStringLiteral("devices"))
        counts.devices = rows;
    else if (table == QStringLiteral("templates"))
        counts.templates = rows;
    else if (table == QStringLiteral("datapoint_values"))
        counts.values = rows;
    else if (table == QStringLiteral("component_apps"))
        counts.componentApps = rows;
}

} // namespace

// Runs one SELECT per table in list order and builds each table as {name, columns, rows}, where
// every row is an array aligned with columns. counts is written only after the read transaction
// commits.
QByteArray SiteTransfer::exportSite(NetworkDatabase &db, Counts *counts)
{
    Counts found;
    QJsonArray list;
    // One transaction: on the embedded file every table is read as one moment of the site.
    NetworkDatabase::Transaction transaction(db);
    for (const Table &table : tables()) {
        QStringList names;
        QJsonArray columns;
        for (const Column &column : table.columns) {
            names.append(QLatin1String(column.name));
            columns.append(QLatin1String(column.name));
        }
        // The SQL is assembled from the list's own column names and order text.
        const QByteArray sql =
            QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                .arg(names.join(QStringLiteral(", ")), QLatin1String(table.name), QLatin1String(table.order))
                .toUtf8();
        SqlStatement select = db.prepare(sql.constData());
        QJsonArray rows;
        while (select.next()) {
            QJsonArray row;
            // Column index at matches the SELECT's column order, which is the list's order.
            for (int at = 0; at < int(table.columns.size()); ++at)
                row.append(cell(select, at, table.columns[size_t(at)].kind));
            rows.append(row);
        }
        count(found, QLatin1String(table.name), int(rows.size()));
        list.append(QJsonObject{{QStringLiteral("name"), QLatin1String(table.name)},
                                {QStringLiteral("columns"), columns},
                                {QStringLiteral("rows"), rows}});
    }
    transaction.commit();
    if (counts)
        *counts = found;
    // The header records the format, its version, the schema version, and where and when the file
    // was exported. importSite checks only the format and the version.
    const QJsonObject document{
        {QStringLiteral("format"), QLatin1String(FormatName)},
        {QStringLiteral("version"), FormatVersion},
        {QStringLiteral("schemaVersion"), NetworkDatabase::SchemaVersion},
        {QStringLiteral("exportedFrom"), db.description()},
        {QStringLiteral("exportedAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("tables"), list}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// Builds the whole content in memory first, then hands it to AtomicFile. A write failure surfaces
// as DatabaseError with the file name and AtomicFile's reason, and no counts are returned.
SiteTransfer::Counts SiteTransfer::exportToFile(NetworkDatabase &db, const QString &file)
{
    Counts counts;
    const QByteArray content = exportSite(db, &counts);
    QString error;
    if (!AtomicFile::write(file, content, &error))
        throw LnsError(errors::DatabaseError,
                       QStringLiteral("The site file %1 cannot be written: %2").arg(file, error));
    return counts;
}

// Checks the document in stages before writing: JSON syntax, then format name and version, then
// every table and column name. Only after all of that does it open the write transaction.
SiteTransfer::Counts SiteTransfer::importSite(NetworkDatabase &db, const QByteArray &content, bool replace)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(content, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        refuse(QStringLiteral("The site file is no JSON document (at byte %1: %2)")
                   .arg(parseError.offset)
                   .arg(parseError.errorString()));
    // A document whose top level is an array gives an empty object here, so its missing format
    // fails the next check.
    const QJsonObject top = document.object();
    if (top.value(QStringLiteral("format")).toString() != QLatin1String(FormatName))
        refuse(QStringLiteral("The file is no site file of this program (its format is not \"%1\")")
                   .arg(QLatin1String(FormatName)));
    // A missing or non-numeric version reads as 0 and is refused; with FormatVersion 1, only 1
    // passes.
    const int version = top.value(QStringLiteral("version")).toInt();
    if (version < 1 || version > FormatVersion)
        refuse(QStringLiteral("The site file has format version %1; this program reads versions up to %2")
                   .arg(version)
                   .arg(FormatVersion));

    // Every table of the file is known, and every column of it, before anything is written.
    const QJsonArray fileTables = top.value(QStringLiteral("tables")).toArray();
    // Pairs each known table with its file entry. A table named twice is kept twice, but the
    // insert loop's find_if uses only the first entry.
    std::vector<std::pair<const Table *, QJsonObject>> found;
    for (const QJsonValue &entry : fileTables) {
        const QJsonObject object = entry.toObject();
        const QString name = object.value(QStringLiteral("name")).toString();
        const Table *table = tableNamed(name);
        if (!table)
            refuse(QStringLiteral("The site file has a table this program does not know: '%1'").arg(name));
        for (const QJsonValue &column : object.value(QStringLiteral("columns")).toArray()) {
            if (!columnNamed(*table, column.toString()))
                refuse(QStringLiteral("The site file's table %1 has a column this program does not know: "
                                      "'%2'")
                           .arg(name, column.toString()));
        }
        found.emplace_back(table, object);
    }

    // Everything from here on runs in one transaction, and any refusal below throws before commit.
    // No delete or insert of this call is committed unless every row binds.
    NetworkDatabase::Transaction transaction(db);
    QStringList networks;
    {
        // The block ends this statement's life before the deletes prepare their own.
        SqlStatement existing = db.prepare("SELECT name FROM networks ORDER BY name");
        while (existing.next())
            networks.append(existing.text(0));
    }
    // With replace unset, any existing network refuses the import with DuplicateName and lists the
    // network names. An empty networks table lets the leftover rows of other tables be deleted
    // below.
    if (!networks.isEmpty() && !replace)
        throw LnsError(errors::DuplicateName,
                       QStringLiteral("The network database (%1) already holds a site (networks %2); nothing "
                                      "was imported")
                           .arg(db.description(), networks.join(QStringLiteral(", "))));
    // What moves is replaced as a whole; what depends on it (leases, outputs, claimed nodes) goes with it.
    for (auto table = tables().rbegin(); table != tables().rend(); ++table) {
        // Runs in reverse of the dependency order, so rows that refer to others are deleted before
        // the rows they refer to, e.g. devices before subsystems.
        const QByteArray sql = QByteArray("DELETE FROM ") + table->name;
        db.prepare(sql.constData()).exec();
    }

    Counts counts;
    // Inserts in dependency order. A table the file lacks is skipped and stays empty after the
    // delete above.
    for (const Table &table : tables()) {
        const auto entry = std::find_if(found.begin(), found.end(),
                                        [&table](const auto &pair) { return pair.first == &table; });
        if (entry == found.end())
            continue;
        // Only the file's columns are named in the INSERT, in the file's order, so a column the
        // file omits takes whatever the schema gives it.
        const QJsonArray columnNames = entry->second.value(QStringLiteral("columns")).toArray();
        std::vector<const Column *> columns;
        QStringList names;
        QStringList marks;
        for (const QJsonValue &name : columnNames) {
            columns.push_back(columnNamed(table, name.toString()));
            names.append(name.toString());
            marks.append(QStringLiteral("?"));
        }
        const QByteArray sql = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                                   .arg(QLatin1String(table.name), names.join(QStringLiteral(", ")),
                                        marks.join(QStringLiteral(", ")))
                                   .toUtf8();
        const QJsonArray rows = entry->second.value(QStringLiteral("rows")).toArray();
        for (const QJsonValue &rowValue : rows) {
            const QJsonArray row = rowValue.toArray();
            // Each row needs exactly one value per listed column; e.g. 5 values for 6 columns
            // refuses the whole import.
            if (row.size() != qsizetype(columns.size()))
                refuse(QStringLiteral("A row of the site file's table %1 has %2 values for %3 columns")
                           .arg(QLatin1String(table.name))
                           .arg(row.size())
                           .arg(columns.size()));
            SqlStatement insert = db.prepare(sql.constData());
            for (size_t at = 0; at < columns.size(); ++at)
                bindCell(insert, row.at(qsizetype(at)), table, *columns[at]);
            insert.exec();
        }
        // Counts the file's rows. All of them reached the table, since any failure would have
        // thrown before this point.
        count(counts, QLatin1String(table.name), int(rows.size()));
    }
    // The rows came with their ids: new rows made later must get ids after them.
    db.followInsertedIds();
    // Called inside the transaction, before commit, as importInto also does.
    InterfaceCache::changed(db);
    transaction.commit();
    return counts;
}

// A file that cannot be opened is an ImportFailed refusal, unlike the DatabaseError of
// exportToFile. The whole file is read into memory before parsing.
SiteTransfer::Counts SiteTransfer::importFromFile(NetworkDatabase &db, const QString &file, bool replace)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("The site file %1 cannot be read: %2").arg(file, input.errorString()));
    return importSite(db, input.readAll(), replace);
}

} // namespace lns
