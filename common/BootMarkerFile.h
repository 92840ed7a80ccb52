#pragma once

// The boot-time measurement's marker file, which several programs of the head unit write: each
// marker is appended as a line of its own under an exclusive lock of the file, so that no
// program's markers overwrite another's.

#include <string>

namespace zorv {

enum class MarkerWrite {
    Absent,   // the file does not exist (or cannot be opened): nothing is written
    Written,
    Failed,   // the file is there, the write failed
};

// Appends `text`, with a line end unless it ends in one. The file is never created.
MarkerWrite appendBootMarker(const std::string& path, const std::string& text);

} // namespace zorv
