// The run flag and the event handler of one of the daemon's event-loop threads.
#include "tarq/runtime/monitor/EventLoopControl.h"

#include <exception>

#include "tarq/util/PreparedStateSignal.h"

namespace {

using vosk::kErr;

} // namespace

EventLoopControl::EventLoopControl(const Texts& texts) : mTexts(texts) {}

std::string EventLoopControl::tag(const char* method) const
{
    return std::string(mTexts.tag) + "[" + method + "] ";
}

QlmEventHandler* EventLoopControl::getEventHandler(const QlmEventHandler::Worker& worker)
{
    std::lock_guard<std::mutex> lock(mMutexForEventHandler);
    if (mEventHandler == nullptr) {
        mEventHandler = new QlmEventHandler(worker);
        mEventHandlerStopped = false;
    }
    return mEventHandler;
}

bool EventLoopControl::withdrawEventHandler(QlmUtilEvent& utilEvent, TARQ_THREAD_t thread)
{
    std::lock_guard<std::mutex> lock(mMutexForEventHandler);
    const bool withdrawn = utilEvent.clearEnvForEventTransfer(thread);
    if (!withdrawn) {
        delete mEventHandler;
    }
    mEventHandler = nullptr;
    mEventHandlerStopped = false;
    return withdrawn;
}

void EventLoopControl::setPreparedState(bool state)
{
    TARQ_LOG(*mTexts.context, DLT_LOG_DEBUG, "_state:", state);
    // Held across the change so that a stop (SIGTERM, say) and a late start of the owner never
    // interleave: the start either comes first and is undone, or finds the handler stopped.
    std::lock_guard<std::mutex> lock(mMutexForEventHandler);
    if (state && mEventHandlerStopped) {
        TARQ_LOG(*mTexts.context, DLT_LOG_WARN, "@@@ WARN. ",
                 "The event handler has been stopped. The state stays false!");
        return;
    }
    if (mPrepared.exchange(state) == state) {
        TARQ_LOG(*mTexts.context, DLT_LOG_INFO, "(smPrepared == _state) is true. Trying duplicated setting !");
    } else {
        PreparedStateSignal::announceChange();
    }
    if (!state && mEventHandler != nullptr) {
        // A stopped handler no longer waits, so a loop that read the flag just before it was
        // cleared still comes back to find it cleared.
        mEventHandler->stop();
        mEventHandlerStopped = true;
    }
}

bool EventLoopControl::getPreparedState(const std::string& caller)
{
    const bool prepared = mPrepared;
    TARQ_LOG(*mTexts.context, DLT_LOG_DEBUG, "smPrepared:", prepared, ", caller:", caller);
    return prepared;
}

void EventLoopControl::runLoop(const char* method)
{
    try {
        for (;;) {
            if (!getPreparedState(mTexts.loopCaller)) {
                const bool isError = mTexts.notPreparedLevel == DLT_LOG_ERROR;
                TARQ_LOG_AS(*mTexts.context, mTexts.notPreparedLevel, method, isError ? kErr : "",
                            mTexts.notPreparedLine);
                return;
            }
            TARQ_LOG_AS(*mTexts.context, DLT_LOG_DEBUG, method, "wait to receive msg..");
            // The handler is only withdrawn by the owner on this thread, after the loop.
            if (mEventHandler->waitForNextEvent()) {
                continue;
            }
            TARQ_LOG_AS(*mTexts.context, DLT_LOG_DEBUG, method, "received msg. run event ~");
            mEventHandler->run();
        }
    } catch (const std::exception& ex) {
        TARQ_LOG_AS(*mTexts.context, DLT_LOG_ERROR, method, kErr,
                    "Exception occurred! ex.what():", std::string(ex.what()));
    }
}
