#pragma once

// Boot markers written to the boot-time measurement's file.

namespace vyn::core {

// Writes one boot marker (at most 49 characters of the text) to the boot-time measurement's
// file, VYND_BOOT_KPI_FILE (default "/debug/bootkpi/kpi_values"). The file is written only
// where it exists: it is neither created nor truncated, and each marker is appended as a line
// under the file's lock, so the start marker, and the daemon's markers in the same file, are
// still there after the ready marker.
void place_marker(const char* text);

} // namespace vyn::core
