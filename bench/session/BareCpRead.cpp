/*
 * Reads the 37 CP values of the device named Hood7 straight from the SQLite file. It first looks
 * up the device's id and template in one query, then runs one prepared statement 37 times with
 * rebound keys. The result is all 37 values or an empty list.
 */
#include "BareCpRead.h"

#include <QFile>
#include <sqlite3.h>

QList<QByteArray> bareCpRead(const QString &databaseFile)
{
    constexpr int kCpCount = 37;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(databaseFile).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        // A failed open can still leave a handle behind, so it is closed before returning empty.
        sqlite3_close(db);
        return {};
    }
    sqlite3_stmt *ids = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, template_id FROM devices WHERE name = 'Hood7'", -1, &ids, nullptr);
    qint64 device = 0;
    qint64 templateId = 0;
    // If no device is named Hood7, both ids stay 0 and every read below looks for template 0.
    if (sqlite3_step(ids) == SQLITE_ROW) {
        device = sqlite3_column_int64(ids, 0);
        templateId = sqlite3_column_int64(ids, 1);
    }
    sqlite3_finalize(ids);
    sqlite3_stmt *read = nullptr;
    // The LEFT JOIN keeps the template row when the device has no stored value, and COALESCE then
    // falls back to default_raw.
    sqlite3_prepare_v2(
        db,
        "SELECT COALESCE(v.raw, c.default_raw) FROM template_cps c LEFT JOIN datapoint_values v "
        "ON v.device_id = ?1 AND v.kind = 1 AND v.key = c.cp_key "
        "WHERE c.template_id = ?2 AND c.cp_key = ?3",
        -1, &read, nullptr);
    QList<QByteArray> values;
    for (int position = 0; position < kCpCount; ++position) {
        sqlite3_bind_int64(read, 1, device);
        sqlite3_bind_int64(read, 2, templateId);
        // Keys run consecutively from 0x10000000: position 3 reads key 0x10000003.
        sqlite3_bind_int64(read, 3, 0x10000000 + position);
        if (sqlite3_step(read) == SQLITE_ROW) {
            const QByteArray raw(static_cast<const char *>(sqlite3_column_blob(read, 0)),
                                 sqlite3_column_bytes(read, 0));
            // An empty or NULL value is skipped, which leaves fewer than 37 values and makes the
            // whole result empty.
            if (!raw.isEmpty())
                values.append(raw);
        }
        sqlite3_reset(read);
    }
    sqlite3_finalize(read);
    sqlite3_close(db);
    return values.size() == kCpCount ? values : QList<QByteArray>();
}
