#include "StoredCpValues.h"

#include "ServerCore.h"
#include "platform/lns/EmbeddedSupport.h"

namespace lns {

const StoredCpValues::Value *StoredCpValues::find(ServerCore &core, qint64 key)
{
    NetworkDatabase &db = core.db();
    const std::pair<qint64, qint64> now(db.dataVersion(), db.writesSent());
    if (now != m_readAt) {
        m_values.clear();
        m_readAt = {-1, -1}; // a read that fails half-way is read again
        auto statement =
            db.prepare("SELECT c.cp_key, COALESCE(v.raw, c.default_raw), COALESCE(v.row_version, 0), "
                       "CASE WHEN v.raw IS NULL THEN 0 ELSE 1 END "
                       "FROM template_cps c LEFT JOIN datapoint_values v "
                       "ON v.device_id = ?1 AND v.kind = ?2 AND v.key = c.cp_key WHERE c.template_id = ?3");
        statement.bind(m_deviceId).bind(int(CpValue)).bind(m_templateId);
        while (statement.next())
            m_values.insert(statement.integer(0),
                            {statement.blob(1), statement.integer(2), statement.integer(3) != 0});
        m_readAt = now;
    }
    const auto found = m_values.constFind(key);
    return found == m_values.cend() ? nullptr : &*found;
}

} // namespace lns
