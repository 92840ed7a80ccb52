// Opens the file read-only on a connection of its own and runs SQLite's quick integrity check.
#include "tarq/store/sqlite/DatabaseFileCheck.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarq {

namespace {

// Offsets in the 100-byte database header.
constexpr std::size_t kHeaderSize = 100;
constexpr std::size_t kPageSizeAt = 16;
constexpr std::size_t kChangeCounterAt = 24;
constexpr std::size_t kPageCountAt = 28;
constexpr std::size_t kPageCountValidForAt = 92;

// The header keeps its numbers with the most significant byte first, whatever the machine's own
// order: the bytes 0x10 0x00 give 0x1000, which is 4096. The result holds at most four bytes.
uint32_t bigEndian(const unsigned char* bytes, std::size_t count)
{
    uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// A read may deliver fewer bytes than asked for, so the loop goes on from where it stopped. A file
// that ends before byte 100 gives a count of 0 and fails here.
bool readHeader(int fd, unsigned char (&header)[kHeaderSize])
{
    std::size_t done = 0;
    while (done < kHeaderSize) {
        const ssize_t count = ::pread(fd, header + done, kHeaderSize - done, static_cast<off_t>(done));
        if (count <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace

bool hasWholePages(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    unsigned char header[kHeaderSize];
    // An empty file has no header, so its length is tested before readHeader, which would fail on
    // it.
    const bool examined = ::fstat(fd, &status) == 0 && (status.st_size == 0 || readHeader(fd, header));
    ::close(fd);
    if (!examined) {
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    if (size == 0) {
        return true;
    }
    uint64_t pageSize = bigEndian(header + kPageSizeAt, 2);
    // The two-byte field cannot hold 65536, so the file format writes that page size as 1.
    if (pageSize == 1) {
        pageSize = 65536;
    }
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 5000 & 4999
    // is not.
    const bool validPageSize = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
    if (!validPageSize || size % pageSize != 0) {
        return false;
    }
    // The recorded count is only valid while the change counter matches its copy.
    const uint64_t recordedPages = bigEndian(header + kPageCountAt, 4);
    const bool recordedIsValid =
        recordedPages != 0 && std::memcmp(header + kChangeCounterAt, header + kPageCountValidForAt, 4) == 0;
    // Ten recorded pages of 4096 bytes need 40960 bytes: a file of 36864 is a whole number of
    // pages and still fails. A longer file passes.
    return !recordedIsValid || size >= recordedPages * pageSize;
}

bool isIntactDatabaseFile(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    bool intact = false;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check ;", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* answer = sqlite3_column_text(stmt, 0);
        // The second step must find no further row, so "ok" has to be the whole answer.
        intact = answer != nullptr && std::strcmp(reinterpret_cast<const char*>(answer), "ok") == 0 &&
                 sqlite3_step(stmt) == SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return intact && hasWholePages(path);
}

} // namespace tarq
