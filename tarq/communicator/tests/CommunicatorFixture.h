#pragma once
// The communicator and its stub on a private system bus.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/communicator/QlmCommunicator.h"
#include "tarq/communicator/QlmCommunicatorStubImpl.h"
#include "tarq/communicator/tests/InterfaceClient.h"
#include "tarq/frame/tests/PublishedDeviceLists.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "testsupport/PrivateDbus.h"

namespace tarq::test {

// One event that reached the policy manager's queue: its pair and a description of its payload.
struct PostedEvent {
    int group;
    int message;
    std::string payload;
};

// Stands in for the policy-manager thread: it takes that thread's events and keeps what they
// carry, so that a test sees what the communicator side handed on.
class PolicyThreadRecorder {
public:
    PolicyThreadRecorder();
    ~PolicyThreadRecorder();
    PolicyThreadRecorder(const PolicyThreadRecorder&) = delete;
    PolicyThreadRecorder& operator=(const PolicyThreadRecorder&) = delete;

    // Runs what is queued and answers everything taken so far.
    std::vector<PostedEvent> taken();
    std::size_t count(int group, int message);

private:
    QlmEventHandler* mHandler;
    std::mutex mMutex;
    std::vector<PostedEvent> mTaken;
};

// The communicator and its stub on a private system bus, with the communicator's loop on a
// thread of its own, as the daemon's main thread runs it; clients are real bus connections.
class CommunicatorFixture : public ::testing::Test {
protected:
    CommunicatorFixture();
    ~CommunicatorFixture() override;

    // A client connection that has registered with the kind and name (registration answered).
    std::unique_ptr<InterfaceClient> registeredClient(unsigned type, const std::string& name);
    void post(QlmEvent* event);
    // Waits until every event posted to the communicator so far has run.
    void settle();

    zorv::test::PrivateDbus mBus;
    plumex::LogCapture mCapture;
    PolicyThreadRecorder mPolicy;
    // The device lists the daemon publishes before its stub prepares the IPC frame side.
    tarq::test::PublishedDeviceLists mDeviceLists;
    std::shared_ptr<QlmCommunicatorStubImpl> mStub;
    QlmCommunicator* mCommunicator = nullptr;
    std::thread mLoop;
    QlmUtilEvent mUtilEvent;

private:
    std::atomic<unsigned> mMarkers{0};
};

} // namespace tarq::test
