#pragma once
// Ends the daemon with the given exit status while other threads may still run.

namespace tarq {

// The trace library's held-back counts and buffered output are written first; no static
// destructor and no atexit handler runs, so nothing that a live thread still uses is torn down
// underneath it.
[[noreturn]] void endProcess(int status);

} // namespace tarq
