#pragma once

#include <memory>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lns {

class SqliteStatement;

// The prepared statements of one SQLite connection, kept for reuse: preparing a statement costs more
// than running it, and the object server runs the same few statements over and over. A statement is
// lent to one user at a time; a second request for the same text while it is lent (a nested query)
// gets a statement of its own.
class StatementCache
{
public:
    // More distinct texts than this are prepared each time instead of being kept.
    static constexpr size_t Capacity = 256;

    explicit StatementCache(sqlite3 *db);
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // The statement for this text, ready to bind and step; throws LnsError when it cannot be prepared.
    SqliteStatement *lend(const char *sql);
    // Resets a lent statement; one that is not kept is finalized.
    void giveBack(SqliteStatement *statement) noexcept;
    // Finalizes every kept statement (before the connection closes).
    void clear();
    size_t size() const { return m_entries.size(); }

private:
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    sqlite3 *m_db;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>, Hash, std::equal_to<>> m_entries;
};

} // namespace lns
