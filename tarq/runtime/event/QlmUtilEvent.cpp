// The one way to hand an event to another daemon thread.
#include "tarq/runtime/event/QlmUtilEvent.h"

#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/event/QlmEvent.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/util/QlmReconnectInfo.h"

// Routes events between threads through one static handler pointer per event loop. A loop's
// handler is registered with setEnvForEventTransfer; after that pushAndNotify and retryNow look
// the slot up and call the handler, until clearEnvForEventTransfer deletes it and empties the
// slot. These four hold mMutex from the lookup to the end of the handler call, which keeps the
// handler alive meanwhile. The purge of parked reconnections works differently: it walks the
// policy manager's suspended queue under the process-wide reconnect mutex and does not take
// mMutex.
std::string QlmUtilEvent::tag(const char* _method) {
    return std::string("[UTIL][") + _method + "] ";
}

// The slots start out null, so a post made before the target loop has registered its handler
// returns false and leaves the event with the sender.
QlmEventHandler* QlmUtilEvent::mEvtHdlrCommunicator = nullptr;
QlmEventHandler* QlmUtilEvent::mEvtHdlrPolicyManager = nullptr;
QlmEventHandler* QlmUtilEvent::mEvtHdlrReconnectManager = nullptr;
QlmEventHandler* QlmUtilEvent::mEvtHdlrVorsk = nullptr;
std::mutex QlmUtilEvent::mMutex;
DltContext QlmUtilEvent::QLM_UTIL_EVENT;

namespace {
// Turns a pointer into a number for the log lines. It compiles only where unsigned long is at
// least as wide as a pointer.
unsigned long addressOf(const void* pointer) { return reinterpret_cast<unsigned long>(pointer); }
}  // namespace

QlmUtilEvent::QlmUtilEvent() {
    vosk::VoskLogWrapper::instance(true)->registerContext(QLM_UTIL_EVENT, "QLMU", "QlmUtil");
    TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_DEBUG, "constructor");
}

QlmUtilEvent::~QlmUtilEvent() {
    TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_DEBUG, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLM_UTIL_EVENT);
}

// Hands out the address of the slot rather than the handler in it, so that
// clearEnvForEventTransfer can null the slot through it. On false, slot is left as it was.
// THREAD_MAX ends in the default branch, like any other value without a loop. The callers already
// hold mMutex.
bool QlmUtilEvent::getTargetInfo_l(TARQ_THREAD_t thread, QlmEventHandler**& slot) {
    TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_DEBUG, "_target:", thread, getTarqThreadName(thread));
    switch (thread) {
        case THREAD_COMMUNICATOR:
            slot = &mEvtHdlrCommunicator;
            return true;
        case THREAD_POLICY_MANAGER:
            slot = &mEvtHdlrPolicyManager;
            return true;
        case THREAD_RECONNECT_MANAGER:
            slot = &mEvtHdlrReconnectManager;
            return true;
        default:
            TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_ERROR, "@@@ ERR. ", "Unexpected target!");
            return false;
    }
}

// The slot of a thread that has a target, or null after the line that says
// why not (written with the caller's prefix).
QlmEventHandler** QlmUtilEvent::findTarget_l(TARQ_THREAD_t thread, const char* prefix) {
    QlmEventHandler** slot = nullptr;
    if (!getTargetInfo_l(thread, slot)) {
        TARQ_LOG_START(QLM_UTIL_EVENT, DLT_LOG_ERROR, prefix, "@@@ ERR. ", "getTargetInfo_l() failed! Return!");
        return nullptr;
    }
    if (*slot == nullptr) {
        TARQ_LOG_START(QLM_UTIL_EVENT, DLT_LOG_WARN, prefix, "@@@ WARN. ", "*eventHandler is nullptr! Return!");
        return nullptr;
    }
    return slot;
}

bool QlmUtilEvent::setEnvForEventTransfer(TARQ_THREAD_t thread, QlmEventHandler* handler) {
    TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_DEBUG, "_target:", thread, getTarqThreadName(thread),
             ", _handler:", addressOf(handler));
    std::lock_guard<std::mutex> lock(mMutex);
    // Null is refused here, so a slot goes back to null only through clearEnvForEventTransfer. On
    // either false return the handler has not been taken over and stays with the caller.
    if (handler == nullptr) {
        TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_ERROR, "@@@ ERR. ", "(_handler == nullptr) is true! Return!");
        return false;
    }
    switch (thread) {
        case THREAD_POLICY_MANAGER:
            TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_DEBUG, "case SENDTO_POLICYMANAGER:");
            mEvtHdlrPolicyManager = handler;
            return true;
        case THREAD_RECONNECT_MANAGER:
            TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_DEBUG, "case TARQTHREAD_RECONNECTMANAGER:");
            mEvtHdlrReconnectManager = handler;
            return true;
        case THREAD_COMMUNICATOR:
            TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_DEBUG, "case TARQTHREAD_COMMUNICATOR:");
            mEvtHdlrCommunicator = handler;
            return true;
        default:
            TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_ERROR, "@@@ ERR. ", "Unexpected _sendTo!");
            return false;
    }
}

bool QlmUtilEvent::clearEnvForEventTransfer(TARQ_THREAD_t thread) {
    TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_DEBUG, "_target:", thread, getTarqThreadName(thread));
    std::lock_guard<std::mutex> lock(mMutex);
    QlmEventHandler** slot = findTarget_l(thread, "[UTIL][clearEnvForEventTransfer] ");
    if (slot == nullptr) {
        return false;
    }
    // The handler's destructor and those of its still queued events run with mMutex held. The
    // mutex is not recursive, so none of them may post through this class. The loop must have
    // finished with the handler before this point.
    delete *slot;
    *slot = nullptr;
    TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_DEBUG, "mEvtHdlrCommunicator:", addressOf(mEvtHdlrCommunicator),
             ", mEvtHdlrPolicyManager:", addressOf(mEvtHdlrPolicyManager),
             ", mEvtHdlrReconnectManager:", addressOf(mEvtHdlrReconnectManager),
             ", mEvtHdlrVorsk:", addressOf(mEvtHdlrVorsk));
    return true;
}

bool QlmUtilEvent::pushAndNotify(TARQ_THREAD_t thread, QlmEvent* event, Delivery delivery)
{
    const bool emergency = delivery == Delivery::Emergency;
    const bool notifyOnly = delivery == Delivery::TargetCheckOnly;
    TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_DEBUG, "_target:", thread, getTarqThreadName(thread), ", _emergency:", emergency,
             ", _notifyOnly:", notifyOnly);
    std::lock_guard<std::mutex> lock(mMutex);
    QlmEventHandler** slot = findTarget_l(thread, "[UTIL][pushAndNotify] ");
    if (slot == nullptr) {
        return false;
    }
    // Answers before push_l looks at the event, so a null event is fine for this delivery, whereas
    // the other two fail on it.
    if (notifyOnly) {
        return true;
    }
    if (!push_l(event, *slot, emergency)) {
        TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_ERROR, "@@@ ERR. ", "push_l() failed! Return!");
        return false;
    }
    return true;
}

bool QlmUtilEvent::pushAndNotify(TARQ_THREAD_t thread, std::unique_ptr<QlmEvent> event, bool emergency) {
    if (!pushAndNotify(thread, event.get(), emergency ? Delivery::Emergency : Delivery::Normal)) {
        return false;
    }
    // Only a successful post gives up ownership; on the false path above, the unique_ptr deletes
    // the event. The receiving thread may already have run and deleted the event by now, so
    // nothing here may dereference it. release() merely forgets the pointer.
    event.release();
    return true;
}

bool QlmUtilEvent::retryNow(TARQ_THREAD_t thread) {
    TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_DEBUG, "_target:", thread, getTarqThreadName(thread));
    std::lock_guard<std::mutex> lock(mMutex);
    QlmEventHandler** slot = findTarget_l(thread, "[UTIL][retryNow] ");
    if (slot == nullptr) {
        return false;
    }
    (*slot)->retryNow();
    // True means that the handler has been told, not that the waiting events have already run.
    return true;
}

bool QlmUtilEvent::push_l(QlmEvent* event, QlmEventHandler* handler, bool emergency) {
    TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_DEBUG, "");
    if (event == nullptr) {
        TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_ERROR, "@@@ ERR. ", "(_event == nullptr) is true! Return!");
        return false;
    }
    // The event is read for the log before it is queued: once addEventToQueue has it, the
    // receiving thread may run and delete it at any moment.
    TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_DEBUG, "_event.mMsgGrp:", event->getMessageGroup(),
             ", _event.mMsg:", event->getMessage());
    if (handler == nullptr) {
        TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_ERROR, "@@@ ERR. ", "(_eventHandler == nullptr) is true! Return!");
        return false;
    }
    handler->addEventToQueue(event, emergency);
    return true;
}

void QlmUtilEvent::checkRemovedDeviceOnSuspendedEventQueue(const std::string& removedId) {
    std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
    // Steps of every removal from the known list, which has its own line; an empty queue of
    // parked reconnections is the usual case.
    TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_DEBUG, "_removedId:", removedId);
    // The policy manager's slot is set before its thread runs its first event
    // and emptied only after its loop has ended, and this runs on that thread.
    QlmEventHandler* handler = mEvtHdlrPolicyManager;
    if (handler == nullptr) {
        TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_ERROR, "@@@ ERR. ", "eventHandler is nullptr! Return!");
        return;
    }
    QlmEventQueue& suspended = handler->mSuspendedEventQueue;
    TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_DEBUG, "mSuspendedEventQueue.size():", suspended.size());
    if (suspended.empty()) {
        TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_DEBUG, "mSuspendedEventQueue is empty! Return!");
        return;
    }
    int removedEventCount = 0;
    // end() is asked for again in each round because erase() on a deque can invalidate an iterator
    // kept from before. Each branch either advances the iterator or takes the one erase() returns,
    // so no entry is skipped or visited twice.
    for (auto it = suspended.begin(); it != suspended.end();) {
        auto* action = dynamic_cast<EventActionToReconnector*>(*it);
        // The class alone does not decide: an EventActionToReconnector can also carry the
        // once-only message 701, and such an event stays parked. The cast yields null for other
        // event classes, which is tested before the message is read.
        if (action == nullptr || action->getMessage() != REC_MSG_ACTION_TO_RECONNECTOR) {
            TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_WARN, "@@@ WARN. ",
                     "(*it)->getMessage() is not ACTION_TO_RECONNECTOR! Continue!");
            ++it;
            continue;
        }
        QlmReconnectInfo info;
        action->getReconnectInfo(info);
        if (info.mDeviceId != removedId) {
            TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_INFO, "(deviceId != _removedId) is true. Continue.",
                     " Extracted deviceId is : ", info.mDeviceId);
            ++it;
            continue;
        }
        // Other actions for the removed device stay parked. With a removed id of A and the queue
        // A/START_LAST_CONNECTED, B/START_LAST_CONNECTED, A/some other action, only the first
        // entry goes and the count ends at 1.
        if (info.mAction == RECACT_START_LAST_CONNECTED || info.mAction == RECACT_START_WL_DISCON) {
            TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_INFO, "Found! Erase this!");
            // The queue drops only its pointer, so the event has to be deleted here. action still
            // holds the address after the erase.
            it = suspended.erase(it);
            delete action;
            ++removedEventCount;
            continue;
        }
        ++it;
    }
    TARQ_LOG(QLM_UTIL_EVENT, DLT_LOG_INFO, "removedEventCount:", removedEventCount);
}
