#pragma once

#include <mutex>

namespace zorv::test {

// Data that a test hands to a GLib callback on another thread (an idle source, a signal
// subscription, a message filter) is published through GLib's own locks, which are not built
// with the thread sanitizer: it would see the callback's reads race with the writes made
// before. Both sides take this lock, which exists before any thread: the side that hands
// over once it has written what the callback reads, the callback before it reads it.
inline std::mutex& glibHandOverLock()
{
    static std::mutex lock;
    return lock;
}

// Called after the data is written, before GLib is given the callback.
inline void handOverToGlib()
{
    std::lock_guard<std::mutex> lock(glibHandOverLock());
}

// Called first in the callback.
inline void takeOverFromGlib()
{
    std::lock_guard<std::mutex> lock(glibHandOverLock());
}

} // namespace zorv::test
