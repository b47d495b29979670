#include "StatementCache.h"

namespace lns {

StatementCache::~StatementCache()
{
    clear();
}

StatementCache::Lease StatementCache::lend(const char *sql)
{
    Lease lease;
    const auto it = m_entries.find(std::string_view(sql));
    if (it != m_entries.end() && !it->second.lent) {
        it->second.lent = true;
        lease.statement = it->second.statement;
        lease.lent = &it->second.lent;
        return lease;
    }
    lease.status = sqlite3_prepare_v2(m_db, sql, -1, &lease.statement, nullptr);
    if (lease.status != SQLITE_OK || it != m_entries.end() || m_entries.size() >= Capacity)
        return lease;
    // Entries are never erased before clear(), so the flag's address stays valid for the lease.
    Entry &entry = m_entries.emplace(std::string(sql), Entry{lease.statement, true}).first->second;
    lease.lent = &entry.lent;
    return lease;
}

void StatementCache::clear()
{
    for (auto &[text, entry] : m_entries)
        sqlite3_finalize(entry.statement);
    m_entries.clear();
}

} // namespace lns
