#include "InterfaceCache.h"

#include "NetworkDatabase.h"

namespace lns {

namespace {
const char *const counterName = "interfaces";
}

InterfaceCache::InterfaceCache(NetworkDatabase &db) : m_db(db), m_counter(db.file(), counterName) {}

const InterfaceCache::Interface *InterfaceCache::interfaceOf(qint64 templateId)
{
    if (!m_counter.isShared())
        return nullptr;
    // Read before the tables: a change in between moves the counter again for the next lookup.
    const quint64 now = m_counter.value();
    if (now != m_seen) {
        m_interfaces.clear();
        m_seen = now;
    }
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
        if (!read.nvsByName.contains(nv.name))
            read.nvsByName.insert(nv.name, nv);
    }
    return &*m_interfaces.insert(templateId, read);
}

void InterfaceCache::changed(NetworkDatabase &db)
{
    db.afterCommit([file = db.file()] { SharedCounter(file, counterName).raise(); });
}

} // namespace lns
