#pragma once
// Takes the place of the communicator thread.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tarq/runtime/event/EvtDoneType.h"

class QlmEvent;
class QlmEventHandler;

namespace tarq::harness {

// One event that left the policy side for the communicator thread, with the fields a
// scenario checks. Fields an event does not carry stay at -1 or empty.
struct OutgoingEvent {
    int group = -1;
    int message = -1;
    std::string deviceId;
    std::string macAddress;
    int technology = -1;
    int request = -1;
    int result = -1;
    int notice = -1;
};

// Takes the place of the communicator thread: it serves THREAD_COMMUNICATOR with an event
// loop of its own and records every event that reaches it. Like the registered clients, it
// confirms every list notice at once unless told not to.
class CommunicatorRecorder {
public:
    CommunicatorRecorder();
    ~CommunicatorRecorder();

    CommunicatorRecorder(const CommunicatorRecorder&) = delete;
    CommunicatorRecorder& operator=(const CommunicatorRecorder&) = delete;

    std::vector<OutgoingEvent> events() const;
    // The recorded events, leaving the record empty.
    std::vector<OutgoingEvent> take();
    // True while no event waits and none is being handled.
    bool idle() const;

    void setConfirmListNotices(bool confirm);
    // Releases the list-notice gate as the clients' confirmation does.
    void confirmListNotice();

private:
    EVT_DONE_TYPE_e record(QlmEvent* event);

    QlmEventHandler* mHandler = nullptr;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mBusy{false};
    std::atomic<bool> mConfirmListNotices{true};
    // Guards mEvents: taken by the recorder's own thread (mThread) as it records and by the test's
    // thread as it reads or takes them.
    mutable std::mutex mMutex;
    std::vector<OutgoingEvent> mEvents;
};

} // namespace tarq::harness
