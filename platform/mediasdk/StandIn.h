#pragma once

#include "platform/mediasdk/carlife/CinemoCarLife.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace mediasdk {

// One call that the process made into the stand-in: "Object.Operation" and its arguments as
// text ("name=value" pairs separated by blanks).
struct Call {
    std::string name;
    std::string args;
};

// The stand-in's record of the process: every call in order, the failures a test asked for,
// the CarLife engine's registered callback record and the player's event queue, through which
// a test (playing the phone and the engine) reports back.
class StandIn {
public:
    static StandIn& instance();

    // Records a call; answers the failure code set for its name, else 0.
    CinemoError record(const std::string& name, const std::string& args);
    std::vector<Call> calls() const;
    // The names of the calls, in order.
    std::vector<std::string> callNames() const;
    // Waits until `count` calls of that name are recorded; false when `timeout` passed first.
    bool waitForCalls(const std::string& name, std::size_t count, std::chrono::milliseconds timeout) const;
    // Forgets the calls, the failures, the callbacks and the queue.
    void reset();

    // Every later call of that name answers `code` (0: succeeds again).
    void failCall(const std::string& name, CinemoError code);

    void setCallbacks(const CinemoCarLifeCallbacks* callbacks, void* context);
    // The registered record and its context; null when none is registered.
    const CinemoCarLifeCallbacks* callbacks() const;
    void* callbackContext() const;

    void setEventQueue(ICinemoEventQueue* queue);
    // Posts an engine event to the player's queue; false when there is none.
    bool postEvent(const CinemoEvent& event);
    bool postEvent(uint32_t code, uint32_t param = 0);

private:
    StandIn() = default;

    mutable std::mutex mMutex;
    mutable std::condition_variable mRecorded;
    std::vector<Call> mCalls;
    std::map<std::string, CinemoError> mFailures;
    CinemoCarLifeCallbacks mCallbacks{};
    bool mHasCallbacks = false;
    void* mContext = nullptr;
    ICinemoEventQueue* mQueue = nullptr;
};

} // namespace mediasdk
