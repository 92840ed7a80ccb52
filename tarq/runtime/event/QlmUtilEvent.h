#pragma once
// The one way to hand an event to another daemon thread.

#include <memory>
#include <mutex>
#include <string>

#include "tarq/runtime/event/TarqThread.h"
#include "tarq/runtime/log/DltTypes.h"

class QlmEvent;
class QlmEventHandler;

// It keeps, for each event-loop thread, the handler that runs that thread's
// events (its target). All state is class-wide: every QlmUtilEvent object sees
// the same targets.
class QlmUtilEvent {
public:
    QlmUtilEvent();
    virtual ~QlmUtilEvent();

    // From a successful call on, the handler belongs to QlmUtilEvent;
    // clearEnvForEventTransfer deletes it.
    bool setEnvForEventTransfer(TARQ_THREAD_t thread, QlmEventHandler* handler);
    bool clearEnvForEventTransfer(TARQ_THREAD_t thread);

    // How pushAndNotify delivers: queued as a normal event, queued to run
    // before any normal event (only timer expiries are emergencies), or not
    // at all: it then only answers whether the thread has a target, and
    // the event argument is not looked at.
    enum class Delivery { Normal, Emergency, TargetCheckOnly };

    // Queues the event for the thread and wakes the thread.
    // Ownership: on true the event belongs to the receiving handler; on false
    // it was NOT queued and still belongs to the caller, who must delete it.
    bool pushAndNotify(TARQ_THREAD_t thread, QlmEvent* event, Delivery delivery = Delivery::Normal);

    // The same post for a sender that keeps nothing of the event: an event
    // that could not be queued is deleted here.
    bool pushAndNotify(TARQ_THREAD_t thread, std::unique_ptr<QlmEvent> event, bool emergency);

    // Ends the retry pause of the thread: its events waiting for another try
    // run again now. False when the thread has no target.
    bool retryNow(TARQ_THREAD_t thread);

    // Drops, from the policy manager's suspended queue, the parked reconnect
    // actions (700) of a removed device that would start it as last
    // connected or after a wireless disconnection. Runs on the policy-manager
    // thread; must not be called while holding
    // QlmEventQueue::mMutexForReconnectEvent.
    void checkRemovedDeviceOnSuspendedEventQueue(const std::string& removedId);

private:
    // "[UTIL][<method>] ", the start of every line of the class.
    static std::string tag(const char* _method);
    bool getTargetInfo_l(TARQ_THREAD_t thread, QlmEventHandler**& slot);
    QlmEventHandler** findTarget_l(TARQ_THREAD_t thread, const char* prefix);
    bool push_l(QlmEvent* event, QlmEventHandler* handler, bool emergency);

    static QlmEventHandler* mEvtHdlrCommunicator;
    static QlmEventHandler* mEvtHdlrPolicyManager;
    static QlmEventHandler* mEvtHdlrReconnectManager;
    // Reserved for the USB device service; nothing sets it.
    static QlmEventHandler* mEvtHdlrVorsk;
    // Guards the three loops' handler pointers: the loops set and clear their own as they start and
    // stop, every posting thread holds it while it hands an event over, so a handler is never
    // withdrawn under a post.
    static std::mutex mMutex;

    static DltContext QLM_UTIL_EVENT;
};
