#pragma once

// The locks of the navigation resources, taken so that no thread asks again for a lock it
// already holds. A maneuver's JSON holds the follow-up maneuver, which lives in the same
// resource, so a read of the maneuvers reaches the maneuvers' lock a second time; with a
// writer waiting in between, a second shared lock would never be granted (waiting writers go
// first). Each guard notes the lock for its thread and only locks what the thread does not
// hold yet.

#include "platform/brax/util/ReadWriteLock.h"

namespace vyn {

class NavReadGuard {
public:
    explicit NavReadGuard(kelp::Util::ReadWriteLock& lock);
    ~NavReadGuard();
    NavReadGuard(const NavReadGuard&) = delete;
    NavReadGuard& operator=(const NavReadGuard&) = delete;

private:
    kelp::Util::ReadWriteLock& mLock;
    bool mTaken;
};

class NavWriteGuard {
public:
    explicit NavWriteGuard(kelp::Util::ReadWriteLock& lock);
    ~NavWriteGuard();
    NavWriteGuard(const NavWriteGuard&) = delete;
    NavWriteGuard& operator=(const NavWriteGuard&) = delete;

private:
    kelp::Util::ReadWriteLock& mLock;
    bool mTaken;
};

} // namespace vyn
