// Writing a whole buffer to a file descriptor, and making it durable.
//
// A file that replaces another by rename must reach the disk before the rename does: otherwise a
// power cut can leave the new name on a file that is empty or cut short.
#pragma once

#include <cstddef>

namespace zorv {

// Writes every byte, resuming after a signal and after a short write. False on an error.
bool writeAll(int fd, const void* data, std::size_t size);

// writeAll, then fsync: true only when the bytes are on the disk.
bool writeAllDurably(int fd, const void* data, std::size_t size);

} // namespace zorv
