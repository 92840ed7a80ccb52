#pragma once
// Test stand-in for the diagnostic checker.

#include <cstdint>
#include <vector>

// Test stand-in for the diagnostic checker, linked in its place so a test can choose which
// projection technologies count as enabled. Every technology starts enabled.
namespace diag_stand_in {

void setSupported(uint32_t technology, bool supported);
// The technologies asked about, in order.
std::vector<uint32_t> asked();

} // namespace diag_stand_in
