#pragma once
// One one-shot signal timer per guarded request.

#include <time.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tarq/runtime/log/DltTypes.h"
#include "tarq/runtime/timer/QlmTimer.h"

// Every timer gets a key of its own when it is started; the pending entry it guards keeps
// the key, so the answer stops exactly that timer and the expiry names exactly that entry.
// Several timers may run on one signal number at once.
//
// The expiry runs on the signal thread: the timer is erased and the expiry callback is
// called with the timer's message and key. An expiry whose timer was already erased (it
// fired while being stopped) is dropped.
//
// This is also the test seam of the daemon's request timers: armed() shows what runs, and
// fire() runs a timer's expiry at once through the same path as its signal, so no test
// waits the real durations.
class RequestTimers {
public:
    using Key = uint64_t;
    using ExpiryCallback = std::function<void(int message, Key key)>;

    struct Armed {
        Key key;
        int message;     // what the expiry reports (a timer message number)
        int signo;
        int ms;
        std::string owner;
    };

    static RequestTimers& getInstance();

    // Replaces the function that every expiry calls.
    void setExpiryCallback(ExpiryCallback callback);

    // Starts a timer; its key, or 0 when no timer could be started.
    Key start(int message, int signo, int ms, const std::string& owner);
    // Stops a running timer; false when the key names none.
    bool erase(Key key);
    bool isArmed(Key key) const;
    // The running timers in the order they were started.
    std::vector<Armed> armed() const;

    // Runs the expiry of a running timer now; false when the key names none.
    bool fire(Key key);
    // Stops every running timer (a fresh state for the next test scenario).
    void eraseAll();
    // While set, every start fails as when the system cannot create a timer, so that tests
    // reach the paths of a request whose guard cannot run.
    void setStartsRefused(bool refused);

    RequestTimers(const RequestTimers&) = delete;
    RequestTimers& operator=(const RequestTimers&) = delete;

private:
    struct Entry {
        Armed armed;
        std::unique_ptr<timer_t> handle;  // the registry key of QlmTimer: a stable address
    };

    RequestTimers();
    ~RequestTimers() = delete;

    void expire(Key key);

    // Guards mTimers, mNextKey and mStartsRefused: taken by the threads that start and cancel
    // request timers and by the timer thread as one expires; no handler runs under it.
    mutable std::mutex mMutex;
    std::map<Key, Entry> mTimers;
    Key mNextKey = 1;
    bool mStartsRefused = false;
    QlmTimer mTimer;
    ExpiryCallback mCallback;

    static DltContext QLM_REQUEST_TIMERS;
};
