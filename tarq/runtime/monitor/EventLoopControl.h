#pragma once
// The run flag and the event handler of one of the daemon's event-loop threads.

#include <atomic>
#include <mutex>
#include <string>

#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

// The run flag and the event handler of one of the daemon's event-loop threads, as the
// communicator, the policy manager and the reconnect manager hold them: the owner creates the
// handler once and registers it as its thread's target, runs the wait-and-run loop while the
// flag is set, and any thread may clear the flag, which also stops the handler and so wakes
// the loop.
class EventLoopControl {
public:
    struct Texts {
        DltContext* context;
        const char* tag;              // the owner's log tag, e.g. "[PM]"
        const char* loopCaller;       // the name the loop gives when it reads the flag
        const char* notPreparedLine;  // written when the loop finds the flag cleared
        DltLogLevelType notPreparedLevel;
    };

    explicit EventLoopControl(const Texts& texts);

    EventLoopControl(const EventLoopControl&) = delete;
    EventLoopControl& operator=(const EventLoopControl&) = delete;

    // The handler; created with the worker on the first call.
    QlmEventHandler* getEventHandler(const QlmEventHandler::Worker& worker);
    // Withdraws the handler as the thread's target, which deletes it. False when it was not
    // the target; a handler that was never handed over is freed here.
    bool withdrawEventHandler(QlmUtilEvent& utilEvent, TARQ_THREAD_t thread);

    // Logged under the owner's tag as its own setPreparedState and getPreparedState. Clearing
    // the flag stops the handler for good, so the flag cannot be set again until a new handler
    // is created: a loop over a stopped handler would only spin.
    void setPreparedState(bool state);
    bool getPreparedState(const std::string& caller);

    // Waits for events and runs them while the flag is set. Returns when the flag is found
    // cleared or a std::exception ended the loop; `method` names the owner's loop in the log.
    void runLoop(const char* method);

private:
    // "<the owner's tag>[<method>] ", the start of every line of the control.
    std::string tag(const char* method) const;

    const Texts mTexts;
    std::atomic<bool> mPrepared{false};
    // Guarded so that a stop from another thread never reaches a deleted handler.
    QlmEventHandler* mEventHandler = nullptr;
    bool mEventHandlerStopped = false;
    // Guards mEventHandler and mEventHandlerStopped: taken by the loop's own thread as it makes and
    // deletes its handler and by the thread that stops it.
    std::mutex mMutexForEventHandler;
};
