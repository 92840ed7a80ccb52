#pragma once

// The profile library's whole-file reads.

#include <cstddef>
#include <sys/types.h>

namespace tamber {

// Reads until `size` bytes arrived, the file ended or reading failed. Answers the number of
// bytes read, or -1 when reading failed. A caller takes a file only when the answer is its size.
ssize_t readFull(int fd, void* destination, std::size_t size);

} // namespace tamber
