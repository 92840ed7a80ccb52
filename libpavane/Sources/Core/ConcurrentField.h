#pragma once

// A field of a configuration record, read and written by several threads under its own lock.

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

// Fields of the configuration records that the host or a command changes while a session runs
// and other threads read: each read and write is whole. Copying a record copies the value.
template <typename T>
class AtomicField {
public:
    AtomicField(T value = T()) : mValue(value) {}
    AtomicField(const AtomicField& other) : mValue(other.load()) {}
    AtomicField& operator=(const AtomicField& other)
    {
        store(other.load());
        return *this;
    }
    T load() const { return mValue.load(std::memory_order_acquire); }
    void store(T value) { mValue.store(value, std::memory_order_release); }

private:
    std::atomic<T> mValue;
};

// A guarded value too large for an atomic (a shared pointer, a byte vector): readers get a
// copy, writers replace the whole value.
template <typename T>
class GuardedField {
public:
    GuardedField() = default;
    explicit GuardedField(T value) : mValue(std::move(value)) {}
    GuardedField(const GuardedField& other) : mValue(other.load()) {}
    GuardedField& operator=(const GuardedField& other)
    {
        if (this != &other) {
            store(other.load());
        }
        return *this;
    }
    T load() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mValue;
    }
    void store(T value)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mValue = std::move(value);
    }

private:
    // Guards mValue: taken by whichever thread loads or stores it; a leaf.
    mutable std::mutex mMutex;
    T mValue{};
};
