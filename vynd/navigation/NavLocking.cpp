// Takes the navigation resources' locks in one order and never twice on one thread.

#include "vynd/navigation/NavLocking.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>

namespace vyn {

namespace {

// The locks this thread holds, in the order taken. Trivially destructible, so that it is still
// there when the resources go at exit, after the thread's other locals. The navigation
// resources are five, and each is held once per thread at most.
struct HeldLocks {
    std::array<const kelp::Util::ReadWriteLock*, 8> locks;
    std::size_t count;
};
thread_local HeldLocks tHeld{};

bool holds(const kelp::Util::ReadWriteLock& lock)
{
    const auto end = tHeld.locks.begin() + static_cast<std::ptrdiff_t>(tHeld.count);
    return std::find(tHeld.locks.begin(), end, &lock) != end;
}

void noteTaken(const kelp::Util::ReadWriteLock& lock)
{
    if (tHeld.count == tHeld.locks.size()) {
        throw std::logic_error("more navigation locks held than there are resources");
    }
    tHeld.locks[tHeld.count++] = &lock;
}

void noteReleased(const kelp::Util::ReadWriteLock& lock)
{
    for (std::size_t i = tHeld.count; i-- > 0;) {
        if (tHeld.locks[i] == &lock) {
            std::copy(tHeld.locks.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      tHeld.locks.begin() + static_cast<std::ptrdiff_t>(tHeld.count),
                      tHeld.locks.begin() + static_cast<std::ptrdiff_t>(i));
            --tHeld.count;
            return;
        }
    }
}

} // namespace

NavReadGuard::NavReadGuard(kelp::Util::ReadWriteLock& lock) : mLock(lock), mTaken(!holds(lock))
{
    if (mTaken) {
        noteTaken(mLock);
        try {
            mLock.readLock();
        } catch (...) {
            noteReleased(mLock);
            throw;
        }
    }
}

NavReadGuard::~NavReadGuard()
{
    if (mTaken) {
        noteReleased(mLock);
        mLock.readUnlock();
    }
}

NavWriteGuard::NavWriteGuard(kelp::Util::ReadWriteLock& lock) : mLock(lock), mTaken(!holds(lock))
{
    if (mTaken) {
        noteTaken(mLock);
        try {
            mLock.writeLock();
        } catch (...) {
            noteReleased(mLock);
            throw;
        }
    }
}

NavWriteGuard::~NavWriteGuard()
{
    if (mTaken) {
        noteReleased(mLock);
        mLock.writeUnlock();
    }
}

} // namespace vyn
