#pragma once
// The bytes of a database file as SQLite hands them out.

#include <cstddef>
#include <memory>

namespace tarq {

// The bytes of a database file as SQLite hands them out, kept in SQLite's own allocation so
// that they are never copied again on their way to the disk.
class DatabaseImage {
public:
    DatabaseImage() = default;
    // Takes over `bytes`, allocated by SQLite.
    DatabaseImage(unsigned char* bytes, std::size_t size);

    const unsigned char* data() const { return mBytes.get(); }
    std::size_t size() const { return mBytes ? mSize : 0; }
    bool empty() const { return size() == 0; }

private:
    struct SqliteFree {
        void operator()(unsigned char* bytes) const;
    };

    std::unique_ptr<unsigned char, SqliteFree> mBytes;
    std::size_t mSize = 0;
};

} // namespace tarq
