#pragma once
// The wake-up slots through which "PolicyMgr" reaches the reconnect side.

#include <cstdint>
#include <functional>
#include <mutex>

#include "common/VoskResult.h"

// The wake-up slots through which "PolicyMgr" reaches the reconnect side: the current
// reconnector's answer and idle-time wake-ups, which each reconnector fills when it is
// prepared and empties before it is destroyed, and the reconnect manager's rest and client
// wake-ups, which the manager fills once. Every set, clear and call of a slot happens under one
// lock, so a callable is never destroyed while it runs; a callback must therefore not set or
// clear a slot itself.
class ReconnectorWakeUps {
public:
    // The answer (705) to a reconnector's connect request, with the request's sequence number.
    using RequestDoneCallback = std::function<void(VOSK_RESULT_e, uint32_t)>;

    static void setCallbackOnReconnectorRequestDone(RequestDoneCallback _callback);
    static void setCallbackOnWakeIdleTime(std::function<void()> _callback);
    // Ends every wait of the current reconnector, when the reconnect manager is told to stop.
    static void setCallbackOnStopWaits(std::function<void()> _callback);
    static void setCallbackOnWakeLinkLossTryRest(std::function<void()> _callback);
    static void setCallbackOnWakeWaitClient(std::function<void()> _callback);
    // Empties the reconnector's three slots; the manager's slots stay.
    static void setCallbackClear();
    // Empties the manager's two slots, when the manager goes.
    static void clearManagerCallbacks();

    // Each calls its slot when it holds a function; false when it was empty.
    static bool callRequestDone(VOSK_RESULT_e _result, uint32_t _sequence);
    static bool callWakeIdleTime();
    static bool callStopWaits();
    static bool callWakeLinkLossTryRest();

private:
    struct Slots {
        RequestDoneCallback mCbOnReconnectorRequestDone;
        std::function<void()> mCbOnWakeIdleTime;
        std::function<void()> mCbOnStopWaits;
        std::function<void()> mCbOnWakeLinkLossTryRest;
        std::function<void()> mCbOnWakeWaitClient;
        // Guards the five slots above: the reconnect manager and the reconnectors set and clear
        // them, the policy manager's reconnect handler calls one with it held.
        std::mutex mMutexForReconnectorWakeUp;
    };
    // The slots live until the process ends: the reconnect thread is never joined and may
    // still reach them while static objects are destroyed at exit.
    static Slots& slots();
};
