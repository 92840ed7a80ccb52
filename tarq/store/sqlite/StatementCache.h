#pragma once
// The prepared statements of one connection, kept by their text.

#include <cstddef>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace tarq {

// The prepared statements of one connection, kept by their text: the store runs the same few
// dozen statements for every device it writes, and compiling them is most of what a write
// costs. A statement is reset and its values unbound as soon as its use ends, so a kept
// statement never holds a lock, a read transaction or a value beyond the call that ran it.
class StatementCache {
public:
    // One use of a statement; it ends with the object.
    class Use {
    public:
        Use(Use&& other) noexcept;
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        Use& operator=(Use&&) = delete;

        sqlite3_stmt* get() const { return mStatement; }
        explicit operator bool() const { return mStatement != nullptr; }

    private:
        friend class StatementCache;
        Use(sqlite3_stmt* statement, bool kept) : mStatement(statement), mKept(kept) {}

        sqlite3_stmt* mStatement;
        // A statement that is not kept is finalized when its use ends.
        bool mKept;
    };

    StatementCache() = default;
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The statement of this text on the connection, prepared on its first use. `rc` is the
    // result of the preparation (SQLITE_OK for a kept statement); an empty use on failure.
    Use acquire(sqlite3* db, const std::string& sql, int& rc);
    // Finalizes every kept statement; required before the connection closes.
    void clear();

private:
    // The store's statements are a fixed set; texts beyond the bound are prepared for each use.
    static constexpr std::size_t kCapacity = 128;

    std::unordered_map<std::string, sqlite3_stmt*> mStatements;
};

} // namespace tarq
