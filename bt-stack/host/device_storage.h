#pragma once

// The application's storage of the library's device database, as files in one directory: the
// header record in "header.rec", each device record in "device-<address>.rec" and each core
// record (a link key) in "core-<address>.rec", readable by the owner only; <address> is the
// six address bytes, most significant first, then the type, in hexadecimal.

#include <quenta/qjdb.h>

#include <string>

namespace quenta::host {

// Uses `directory` (created when missing) for the callbacks below.
bool openDeviceStorage(const std::string& directory);

Boolean readRecord(uint32_t kind, void* record);
Boolean writeRecord(uint32_t kind, const void* record, Boolean deleteRecord);
Boolean enumerateRecords(uint32_t index, bdAddr* key);

} // namespace quenta::host
