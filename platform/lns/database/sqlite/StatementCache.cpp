/*
 * Keeps up to Capacity prepared statements keyed by their text and lends each to one user at a
 * time.
 */
#include "StatementCache.h"

#include "SqliteStatement.h"

namespace lns {

StatementCache::StatementCache(sqlite3 *db) : m_db(db) {}

StatementCache::~StatementCache()
{
    clear();
}

SqliteStatement *StatementCache::lend(const char *sql)
{
    const auto it = m_entries.find(std::string_view(sql));
    // The lookup takes a string_view through the transparent hash, so no std::string is built on a
    // hit.
    if (it != m_entries.end() && !it->second->lent) {
        it->second->lent = true;
        return it->second.get();
    }
    auto statement = std::make_unique<SqliteStatement>(m_db, sql);
    statement->lent = true;
    // The kept statement is busy or the cache is full, so this fresh statement is not kept and
    // giveBack deletes it.
    if (it != m_entries.end() || m_entries.size() >= Capacity)
        return statement.release();
    // Entries are never erased before clear(), so the statement stays where the user holds it.
    statement->kept = true;
    return m_entries.emplace(std::string(sql), std::move(statement)).first->second.get();
}

void StatementCache::giveBack(SqliteStatement *statement) noexcept
{
    statement->reset();
    if (statement->kept)
        statement->lent = false;
    else
        delete statement;
}

void StatementCache::clear()
{
    m_entries.clear();
}

} // namespace lns
