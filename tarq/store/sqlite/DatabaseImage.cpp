// The bytes of a database file as SQLite hands them out.
#include "tarq/store/sqlite/DatabaseImage.h"

#include <sqlite3.h>

namespace tarq {

DatabaseImage::DatabaseImage(unsigned char* bytes, std::size_t size) : mBytes(bytes), mSize(size) {}

void DatabaseImage::SqliteFree::operator()(unsigned char* bytes) const
{
    sqlite3_free(bytes);
}

} // namespace tarq
