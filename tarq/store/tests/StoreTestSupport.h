#pragma once
// Support of the device-store tests: complete records made from a seed.

#include "common/Device.h"

#include <functional>
#include <list>
#include <string>
#include <vector>

struct sqlite3;

namespace tarq::test {

// A complete record whose every stored field is set from `seed`; fields the store does not
// keep (technology 30, the ongoing flag, padding) stay zero so a reload is byte-identical.
DEVICE makeDevice(const std::string& deviceId, int seed);
std::list<DEVICE> makeList(const std::string& prefix, int count, int seed);
bool sameBytes(const DEVICE& left, const DEVICE& right);
bool sameList(const std::list<DEVICE>& left, const std::list<DEVICE>& right);

std::string databasePath();
std::string backupPath();

// Runs the function in a forked process (an earlier start of the daemon, for instance) and
// answers its exit code, -1 when it did not exit normally. The calling process must not have
// opened the database yet: a connection never crosses a fork.
int runInChild(const std::function<int()>& body);

// An earlier start of the daemon that stored the known list; its exit code, 0 on success.
int storeInEarlierStart(const std::list<DEVICE>& list);
// Makes the database refuse, with a real statement failure, every attribute of that text.
bool refuseAttributeText(const std::string& text);

bool fileExists(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
std::string readWholeFile(const std::string& path);
unsigned fileMode(const std::string& path);

// A connection of the test's own for looking into (or tampering with) a database file.
class RawDb {
public:
    explicit RawDb(const std::string& path);
    ~RawDb();
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Runs statements; true on success.
    bool exec(const std::string& sql);
    // Every row of a query, cells as text ("NULL" for a NULL cell).
    std::vector<std::vector<std::string>> rows(const std::string& sql);
    // The single cell of a one-row, one-column query; empty when there is none.
    std::string value(const std::string& sql);
    std::vector<std::string> tableNames();

private:
    sqlite3* mDb = nullptr;
};

} // namespace tarq::test
