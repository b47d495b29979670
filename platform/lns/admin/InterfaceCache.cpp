/*
 * Keeps the network variables and configuration properties of device templates in memory, keyed by
 * template id. current() decides before each lookup whether the kept map still holds, either by
 * comparing the shared counter with the value last seen or, on a site server, by comparing the
 * data version and own-change count and then the stored generation. interfaceOf() reads a missing
 * template from template_cps and template_nvs and keeps it. changed() announces a change through
 * whichever of the two channels applies to that process.
 */
#include "InterfaceCache.h"

#include "platform/lns/database/NetworkDatabase.h"

namespace lns {

namespace {
const char *const counterName = "interfaces";
const char *const generationKey = "interfaces_generation";
} // namespace

InterfaceCache::InterfaceCache(NetworkDatabase &db) : m_db(db), m_counter(db.file(), counterName) {}

bool InterfaceCache::current()
{
    if (m_counter.isShared()) {
        // Read before the tables: a change in between moves the counter again for the next lookup.
        const quint64 now = m_counter.value();
        if (now != m_seen) {
            m_interfaces.clear();
            m_seen = now;
        }
        return true;
    }
    // Neither shared memory nor a site server: nothing is kept, and the caller asks the database
    // itself.
    if (!m_db.isServer())
        return false;
    // The generation row is read only after dataVersion or ownChanges moved, so a lookup with no
    // announced change costs no query.
    const std::pair<qint64, qint64> changes(m_db.dataVersion(), m_db.ownChanges());
    if (changes != m_seenChanges) {
        m_seenChanges = changes;
        const qint64 generation = m_db.counter(generationKey);
        if (generation != m_generation) {
            m_interfaces.clear();
            m_generation = generation;
        }
    }
    return true;
}

const InterfaceCache::Interface *InterfaceCache::interfaceOf(qint64 templateId)
{
    if (!current())
        return nullptr;
    auto it = m_interfaces.find(templateId);
    if (it != m_interfaces.end())
        return &*it;
    Interface read;
    auto cps = m_db.prepare("SELECT cp_key, name, type_name, size FROM template_cps WHERE template_id = ?");
    cps.bind(templateId);
    while (cps.next())
        read.cps.insert(static_cast<quint32>(cps.integer(0)),
                        {cps.text(1), cps.text(2), static_cast<int>(cps.integer(3))});
    auto nvs = m_db.prepare("SELECT nv_index, name, type_name, direction, size FROM template_nvs "
                            "WHERE template_id = ? ORDER BY nv_index");
    nvs.bind(templateId);
    while (nvs.next()) {
        const Nv nv{static_cast<int>(nvs.integer(0)), nvs.text(1), nvs.text(2), nvs.integer(3) != 0,
                    static_cast<int>(nvs.integer(4))};
        read.nvsByIndex.insert(nv.index, nv);
        // Rows come in nv_index order, so of two NVs with one name the lower index is kept by
        // name; for indexes 3 and 7 named alike, the name finds 3.
        if (!read.nvsByName.contains(nv.name))
            read.nvsByName.insert(nv.name, nv);
    }
    return &*m_interfaces.insert(templateId, read);
}

void InterfaceCache::changed(NetworkDatabase &db)
{
    if (db.isServer()) {
        db.bumpCounter(generationKey);
        db.noteOwnChange();
        return;
    }
    // The raise waits for the commit, so a process that rereads on seeing the counter move finds
    // the committed rows.
    db.afterCommit([file = db.file()] { SharedCounter(file, counterName).raise(); });
}

} // namespace lns
