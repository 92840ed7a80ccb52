#pragma once
// A payload-free event whose message number identifies it in a test.

#include <atomic>

#include "tarq/runtime/event/QlmEvent.h"

namespace eventtest {

// Counts destructions, so that tests can tell deleted events from leaked or
// still queued ones.
inline std::atomic<int> gDestroyed{0};

class TestEvent : public QlmEvent {
public:
    explicit TestEvent(int id, VOSK_MESSAGE_GROUP_e group = MSG_GRP_MISC) : QlmEvent(group, id) {}
    ~TestEvent() override { ++gDestroyed; }
};

}  // namespace eventtest
