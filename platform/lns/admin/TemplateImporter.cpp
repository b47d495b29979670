/*
 * Turns a device interface file into the stored interface of a device template. readCompiled
 * resolves the XIF path, requires both the XIF and its compiled XFB to exist, and parses the XFB.
 * importInto takes that document and rewrites the template's program ID, XIF path, network
 * variables, configuration properties and LonMark objects in one transaction. Network variables
 * and configuration properties are replaced wholesale, while LonMark objects are matched by block
 * index so their rows and ids survive a reimport.
 */
#include "TemplateImporter.h"

#include "ComponentOwner.h"
#include "InterfaceCache.h"
#include "platform/core/LnsPaths.h"
#include "platform/lns/ObjectServerErrors.h"
#include "platform/lns/database/NetworkDatabase.h"
#include "platform/lns/database/StoredPath.h"
#include "platform/xif/XfbFile.h"

#include <QFileInfo>

namespace lns {

XifDocument TemplateImporter::readCompiled(const QString &xifPath)
{
    // An empty local path is refused just like a missing file.
    const QString local = LnsPaths::toLocal(xifPath);
    if (local.isEmpty() || !QFileInfo(local).isFile())
        throw LnsError(errors::ImportFailed,
                       QStringLiteral("The device interface file %1 does not exist").arg(xifPath));
    // The XFB path is derived from the local XIF path and resolved again for the existence check
    // and the read.
    const QString xfb = LnsPaths::toLocal(XfbFile::pathFor(local));
    if (!QFileInfo(xfb).isFile())
        throw LnsError(
            errors::ImportFailed,
            QStringLiteral("The compiled interface file %1 is missing; convert %2 with XIF32BIN first")
                .arg(XfbFile::pathFor(local), local));
    // Any std::exception from the reader becomes ImportFailed carrying the XFB path and the
    // reader's message.
    try {
        return XfbFile::read(xfb);
    } catch (const std::exception &e) {
        throw LnsError(errors::ImportFailed,
                       QStringLiteral("The compiled interface file %1 cannot be read: %2")
                           .arg(xfb, QString::fromUtf8(e.what())));
    }
}

void TemplateImporter::importInto(NetworkDatabase &db, qint64 templateId, const XifDocument &doc,
                                  const QString &xifPath)
{
    NetworkDatabase::Transaction transaction(db);
    InterfaceCache::changed(db);
    // row_version rises by one on every import, and the XIF path is stored in StoredPath's form.
    db.prepare(
          "UPDATE templates SET program_id = ?, xif_path = ?, row_version = row_version + 1 WHERE id = ?")
        .bind(doc.programId)
        .bind(StoredPath::stored(xifPath))
        .bind(templateId)
        .exec();
    db.prepare("DELETE FROM template_nvs WHERE template_id = ?").bind(templateId).exec();
    db.prepare("DELETE FROM template_cps WHERE template_id = ?").bind(templateId).exec();

    auto insertNv = db.prepare("INSERT INTO template_nvs(template_id, nv_index, name, type_name, direction, "
                               "block_index, size, self_doc) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    // reset before each binding lets one prepared statement serve every row. Direction is stored
    // as 1 for output and 0 otherwise.
    for (const XifNv &nv : doc.nvs) {
        insertNv.reset();
        insertNv.bind(templateId)
            .bind(nv.index)
            .bind(nv.name)
            .bind(nv.typeName)
            .bind(nv.direction == XifDirection::Output ? 1 : 0)
            .bind(nv.functionalBlock)
            .bind(nv.size)
            .bind(nv.selfDoc)
            .exec();
    }
    auto insertCp =
        db.prepare("INSERT INTO template_cps(template_id, cp_key, name, type_name, size, default_raw) "
                   "VALUES(?, ?, ?, ?, ?, ?)");
    for (const XifCp &cp : doc.cps) {
        insertCp.reset();
        insertCp.bind(templateId)
            .bind(static_cast<qint64>(cp.key))
            .bind(cp.name)
            .bind(cp.name)
            .bind(cp.size)
            .bind(cp.defaultValue)
            .exec();
    }

    // LonMark objects keep their row (and so their component applications and mode) across imports.
    QList<int> kept;
    auto upsert = db.prepare("INSERT INTO lonmark_objects(template_id, block_index, name, profile_key) "
                             "VALUES(?, ?, ?, ?) ON CONFLICT(template_id, block_index) "
                             "DO UPDATE SET name = excluded.name, profile_key = excluded.profile_key, "
                             "row_version = lonmark_objects.row_version + 1");
    // A block already stored keeps its id, mode and component applications; only its name and
    // profile key change, and its row_version rises.
    for (const XifBlock &block : doc.blocks) {
        upsert.reset();
        upsert.bind(templateId).bind(block.index).bind(block.name).bind(block.profileKey).exec();
        kept.append(block.index);
    }
    // Ids are collected first and deleted only after this select has finished stepping. Example:
    // stored blocks 0, 1 and 2 with a document holding blocks 0 and 2 leave block 1 stale.
    auto stale = db.prepare("SELECT id, block_index FROM lonmark_objects WHERE template_id = ?");
    stale.bind(templateId);
    QList<qint64> staleIds;
    while (stale.next()) {
        if (!kept.contains(static_cast<int>(stale.integer(1))))
            staleIds.append(stale.integer(0));
    }
    for (qint64 id : std::as_const(staleIds)) {
        // The object's component applications are deleted before the object row they belong to.
        db.prepare("DELETE FROM component_apps WHERE owner_kind = ? AND owner_id = ?")
            .bind(int(ComponentOwner::LonMarkObject))
            .bind(id)
            .exec();
        db.prepare("DELETE FROM lonmark_objects WHERE id = ?").bind(id).exec();
    }
    transaction.commit();
}

} // namespace lns
