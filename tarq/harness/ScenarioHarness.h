#pragma once
// The daemon's decision core in one test process.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/DeviceRecord.h"
#include "common/Technology.h"
#include "tarq/harness/CommunicatorRecorder.h"
#include "tarq/runtime/timer/RequestTimers.h"
#include "tarq/util/QlmUtilTypes.h"

class QlmEvent;

namespace tarq::harness {

// What a scenario puts into a device record.
struct DeviceSpec {
    std::string deviceId;
    std::string btMac;
    std::string usbSerial;
    unsigned usbPort = 0;
    // Session-state bits per technology.
    std::vector<std::pair<TECHNOLOGY_e, uint8_t>> sessionStates;
};

DEVICE makeDevice(const DeviceSpec& spec);

// The daemon's decision core in one test process: the real "PolicyMgr" thread (policy
// manager, procedure, controller, handlers and the "ReconnectMgr" thread it starts) on the
// isolated data directory of the test, with the communicator thread replaced by a recorder.
// Inbound calls are posted as the stub posts them; what leaves for applications, cores,
// Bluetooth, the USB device service and the media client is recorded. The request timers are
// read and fired through their real expiry path, so no scenario waits their durations.
class ScenarioHarness {
public:
    ScenarioHarness();
    ~ScenarioHarness();

    ScenarioHarness(const ScenarioHarness&) = delete;
    ScenarioHarness& operator=(const ScenarioHarness&) = delete;

    // Posts an inbound event to "PolicyMgr" as the stub does.
    bool post(std::unique_ptr<QlmEvent> event);
    // Waits until "PolicyMgr" (its normal, emergency and retry queues) and the recorder are
    // idle; false when they never became idle.
    bool drain();

    CommunicatorRecorder& outgoing() { return mRecorder; }
    // The reconnect actions (700, 701) that "PolicyMgr" handled, in order, with their action in
    // `request`; an action answered "retry" is recorded when it is finally handled.
    std::vector<OutgoingEvent> reconnectActions() const;

    std::vector<RequestTimers::Armed> armedTimers() const;
    // The running timer of one timeout message that was started first; 0 when none runs.
    RequestTimers::Key armedTimer(int message) const;
    // Fires a running timer through its expiry path and drains.
    bool fireTimer(RequestTimers::Key key);

    // Known-list helpers; they take the known-device-list lock as "PolicyMgr" does.
    void addKnownDevice(const DEVICE& device);
    uint8_t knownSessionState(const std::string& deviceId, TECHNOLOGY_e technology);
    bool inKnownList(const std::string& deviceId);
    // Marks the core and the application client of a projection technology as registered.
    void setClientsReady(PREPARED_ITEM_t core, PREPARED_ITEM_t app);

private:
    CommunicatorRecorder mRecorder;
    // Guards mReconnectActions: taken by the harness's stand-in reconnect thread that records and
    // by the test's thread that reads them.
    mutable std::mutex mReconnectActionsMutex;
    std::vector<OutgoingEvent> mReconnectActions;
    std::thread mPolicyThread;
    std::atomic<bool> mPolicyConstructed{false};
};

} // namespace tarq::harness
