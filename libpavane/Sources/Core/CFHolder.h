#pragma once

// A scoped owner of one reference to an AirPlay library object.

#include "platform/airplay/CFTypes.h"

// Owns one reference (as a Create or Copy function hands it out) and releases it at the end of
// its scope, on every path out, thrown errors included. release() hands the reference on to
// whoever takes it over (a caller of a Copy function, a setter that adopts it).
template <typename Ref>
class CFHolder {
public:
    CFHolder() = default;
    explicit CFHolder(Ref ref) : mRef(ref) {}
    ~CFHolder() { CFReleaseNullSafe(mRef); }
    CFHolder(const CFHolder&) = delete;
    CFHolder& operator=(const CFHolder&) = delete;
    CFHolder(CFHolder&& other) noexcept : mRef(other.release()) {}
    CFHolder& operator=(CFHolder&& other) noexcept
    {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }

    Ref get() const { return mRef; }
    explicit operator bool() const { return mRef != nullptr; }
    // Gives the reference up without releasing it.
    Ref release()
    {
        Ref ref = mRef;
        mRef = nullptr;
        return ref;
    }
    // Releases the reference held, if any, and owns `ref` instead.
    void reset(Ref ref = nullptr)
    {
        Ref former = mRef;
        mRef = ref;
        CFReleaseNullSafe(former);
    }

private:
    Ref mRef = nullptr;
};
