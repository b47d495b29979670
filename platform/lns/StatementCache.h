#pragma once

#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lns {

// The prepared statements of one database connection, kept for reuse: preparing a statement costs more
// than running it, and the object server runs the same few statements over and over. A statement is
// lent to one user at a time; a second request for the same text while it is lent (a nested query)
// gets a statement of its own.
class StatementCache
{
public:
    // More distinct texts than this are prepared each time instead of being kept.
    static constexpr size_t Capacity = 256;

    explicit StatementCache(sqlite3 *db) : m_db(db) {}
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    struct Lease
    {
        sqlite3_stmt *statement = nullptr;
        bool *lent = nullptr; // null: not kept, the user finalizes it
        int status = SQLITE_OK;
    };
    // The statement for this text, ready to bind and step.
    Lease lend(const char *sql);
    // Finalizes every kept statement (before the connection closes).
    void clear();
    size_t size() const { return m_entries.size(); }

private:
    struct Entry
    {
        sqlite3_stmt *statement = nullptr;
        bool lent = false;
    };
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    sqlite3 *m_db;
    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> m_entries;
};

} // namespace lns
