#pragma once

#include <sys/types.h>

namespace zorv::test {

// A System V semaphore key of this test process alone (parallel test programs never share a
// set), whose set is removed when the object goes. `tag` tells apart the keys of several test
// programs that may run with the same process id in different pid namespaces.
class SemaphoreSet {
public:
    explicit SemaphoreSet(unsigned int tag);
    ~SemaphoreSet();
    SemaphoreSet(const SemaphoreSet&) = delete;
    SemaphoreSet& operator=(const SemaphoreSet&) = delete;

    int key() const { return mKey; }
    // The key `tag` gives this process. Process ids are reused, so a set that an earlier
    // process of the same id left behind may be there: clear it before a case relies on it.
    static int keyOf(unsigned int tag);
    // Removes the set of a key, if it has one.
    static void removeSetOf(int key);
    // The set's value and access rights; -1 when the key has no set.
    int value() const;
    int mode() const;
    void remove() const;

private:
    int mKey;
};

// Another process that takes the semaphore of a key as every iAP user takes it (with the
// kernel's undo) and holds it until `release` or the end of this object, when the process ends.
class SemaphoreHolder {
public:
    explicit SemaphoreHolder(int key);
    ~SemaphoreHolder();
    SemaphoreHolder(const SemaphoreHolder&) = delete;
    SemaphoreHolder& operator=(const SemaphoreHolder&) = delete;

    // Whether the other process got the semaphore.
    bool holding() const { return mHolding; }
    // Lets the other process end and waits for its end.
    void release();

private:
    pid_t mPid = -1;
    int mReleaseFd = -1;
    bool mHolding = false;
};

} // namespace zorv::test
