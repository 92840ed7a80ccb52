#pragma once

#include "platform/mediasdk/carlife/CinemoCarLife.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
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

// One data call (a unit, a block of PCM or of compressed audio handed to the SDK): "Object.Operation",
// the stream it went to ("" when the call has none), its time stamp as the caller gave it and
// its size in bytes.
struct DataCall {
    std::string name;
    std::string stream;
    int64_t timestamp = 0;
    uint64_t size = 0;
};

// Data calls kept; beyond, the oldest are forgotten (and counted), so that a long stream does
// not grow the record without end.
constexpr std::size_t kKeptDataCalls = 64 * 1024;

// The stand-in's record of the process: every call in order, the failures a test asked for,
// the CarLife engine's registered callback record and the player's event queue and callback,
// through which a test (playing the phone and the engine) reports back. What the projection
// source decoded is kept in VideoRecord.h.
class StandIn {
public:
    static StandIn& instance();

    // Records a call; answers the failure code set for its name, else 0. The texts are taken
    // over: a player's set-up records some forty calls, and copies of each would weigh on the
    // side that makes more of them.
    CinemoError record(std::string name, std::string args);
    std::vector<Call> calls() const;
    // The names of the calls, in order.
    std::vector<std::string> callNames() const;
    // Waits until `count` calls of that name are recorded; false when `timeout` passed first.
    bool waitForCalls(const std::string& name, std::size_t count, std::chrono::milliseconds timeout) const;
    // Forgets the calls, the data calls, the failures, the callbacks and the queue.
    void reset();

    void recordData(const std::string& name, const std::string& stream, int64_t timestamp, uint64_t size);
    // The kept data calls of that name, in order (all names when empty).
    std::vector<DataCall> dataCalls(const std::string& name = std::string()) const;
    // Data calls forgotten because more than kKeptDataCalls came.
    uint64_t forgottenDataCalls() const;

    // Every later call of that name answers `code` (0: succeeds again).
    void failCall(const std::string& name, CinemoError code);
    // The same for the calls of that name with exactly these arguments only.
    void failCallWith(const std::string& name, const std::string& args, CinemoError code);

    void setCallbacks(const CinemoCarLifeCallbacks* callbacks, void* context);
    // The registered record and its context; null when none is registered.
    const CinemoCarLifeCallbacks* callbacks() const;
    void* callbackContext() const;

    void setEventQueue(ICinemoEventQueue* queue);
    // The event callback of the newest player that registered one, with its owner's context
    // (which outlives the player); a player going away forgets its own.
    void setEventCallback(const void* player, CinemoEventCallback callback, void* context);
    void forgetEventCallback(const void* player);
    // Posts an engine event to the player's queue and calls the player's event callback, on the
    // calling thread; false when there is neither.
    bool postEvent(const CinemoEvent& event);
    bool postEvent(uint32_t code, uint32_t param = 0);

    // The engine's log hook that the configuration was given (Config.SetLog); kept across
    // `reset`, as the configuration keeps it. The engine logs an item through it on the calling
    // thread; false when no hook is kept.
    void setLogHook(CinemoLogCallback hook, void* context);
    bool engineLog(const CinemoLogItem& item);

    // Held, a player that opens a projection source raises the open event (1) but not the cue
    // (4): the test raises it with postEvent, as the SDK does once its pipeline runs.
    void holdCue(bool held);
    bool cueHeld() const;

    // Reads of event queues that wait for an event right now: a test that must know a reader
    // waits (and so has looked at everything it checks before reading) asks this.
    int waitingReads() const { return mWaitingReads; }
    void readWaits(bool waits) { mWaitingReads += waits ? 1 : -1; }

private:
    StandIn() = default;

    mutable std::mutex mMutex;
    mutable std::condition_variable mRecorded;
    // A deque: growing it copies no call recorded before.
    std::deque<Call> mCalls;
    std::deque<DataCall> mDataCalls;
    uint64_t mForgottenDataCalls = 0;
    std::map<std::string, CinemoError> mFailures;
    std::map<std::pair<std::string, std::string>, CinemoError> mFailuresWith;
    CinemoCarLifeCallbacks mCallbacks{};
    bool mHasCallbacks = false;
    void* mContext = nullptr;
    ICinemoEventQueue* mQueue = nullptr;
    const void* mEventPlayer = nullptr;
    CinemoEventCallback mEventCallback = nullptr;
    void* mEventContext = nullptr;
    bool mCueHeld = false;
    CinemoLogCallback mLogHook = nullptr;
    void* mLogContext = nullptr;
    std::atomic<int> mWaitingReads{0};
};

} // namespace mediasdk
