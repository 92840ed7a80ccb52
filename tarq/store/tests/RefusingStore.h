#pragma once
// A device store that refuses every write, as one on a full disk does, for the tests of what
// the daemon does with a change it could not store.

#include <sqlite3.h>

#include <string>

namespace storetest {

// While one of these lives, another connection holds the database's write lock: the store's
// wait for it (TARQ_DB_BUSY_TIMEOUT_MS, which the test shortens) runs out and the write fails
// and is rolled back, as a write on a full disk is.
class RefusingStore {
public:
    explicit RefusingStore(const std::string& path)
    {
        sqlite3_open_v2(path.c_str(), &mDb, SQLITE_OPEN_READWRITE, nullptr);
        mHeld = sqlite3_exec(mDb, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~RefusingStore()
    {
        sqlite3_exec(mDb, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close_v2(mDb);
    }
    RefusingStore(const RefusingStore&) = delete;
    RefusingStore& operator=(const RefusingStore&) = delete;

    bool held() const { return mHeld; }

private:
    sqlite3* mDb = nullptr;
    bool mHeld = false;
};

} // namespace storetest
