#pragma once

// The HiCar service's boot markers in the boot-time measurement's file.

namespace dravo {

// Appends one boot marker (at most 49 characters of the text, no terminator) to the boot-time
// measurement's file. The file is neither created nor truncated: where it is missing the marker
// is skipped; a failed write is logged.
void place_marker(const char* text);

} // namespace dravo
