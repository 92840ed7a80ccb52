#pragma once

// Recording doubles of what the service registry and the authorization call: the call, media,
// phonebook, message and serial-port modules, the manager's links, lock and state, the event
// lane, the clock, the log and the kit's authorization answer. A test program compiles the
// registry's sources with them and scripts every answer here.

#include <stackkit/authorization.h>

#include "bt-stack/testing/LogOutcome.h"
#include "quenta/manager/qjmgr_modules.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quenta::test {

// A connect or disconnect that reached a module.
struct ModuleCall {
    std::string operation; // "connect" or "disconnect"
    QUENTA_ServiceId id;
    bdAddr device;
    bool withParams;
};

// An event that went to the event lane, with a copy of its record.
struct QueuedEvent {
    uint32_t event;
    uint32_t fid;
    uint32_t service;
    std::vector<uint8_t> record;

    template <typename T>
    const T& as() const
    {
        return *reinterpret_cast<const T*>(record.data());
    }
};

struct Doubles {
    // Modules: their answers by service type (OK when not set), the device their connection
    // information names by (type, id) (none: the information cannot be read), what reached them,
    // and the features the call module was started with.
    std::map<uint32_t, QJSTATUS_t> connectAnswer;
    std::map<uint32_t, QJSTATUS_t> disconnectAnswer;
    std::map<std::pair<uint32_t, uint8_t>, bdAddr> connectedDevice;
    std::vector<ModuleCall> moduleCalls;
    std::vector<std::string> started; // module prefixes in the order of their start
    uint32_t hfFeatures = 0;

    // The manager: its state, inquiry, a remote-started pairing, and the links.
    uint32_t managerState = QJMGR_STATE_ACTIVE;
    bool inquiry = false;
    bool remotePairing = false;
    std::vector<std::unique_ptr<manager::Acl>> acls;
    bool createAclFails = false;
    bool abortUnderWay = true;
    // "create", "abort", "force <reason>", "check" with the device's first byte after a space.
    std::vector<std::string> aclCalls;

    // The event lane, the clock, the log lines.
    std::vector<QueuedEvent> events;
    uint32_t now = 1000;
    std::vector<std::string> logs;
    std::vector<uint32_t> logLevels; // the level of each of logs
    // A failed assertion of the code under test.
    std::vector<std::string> failedChecks;

    // The multi-profile record and the multi-device handling.
    std::vector<std::pair<QUENTA_ServiceId, bool>> mpsUpdates;
    std::vector<std::string> streamCalls; // "stop <id>" or "start <id>"

    // The kit: devices it knows (by the address's first byte), its answer to SEC_AuthorizeServiceB,
    // and the answers it was given.
    std::map<uint8_t, BtRemoteDevice> remoteDevices;
    BtStatus authorizeStatus = BT_STATUS_SUCCESS;
    std::vector<std::pair<uint8_t, bool>> kitAnswers; // device's first byte, allow

    manager::Acl& addAcl(const bdAddr& device, uint32_t state);
    ::testing::AssertionResult logged(const std::string& text) const;
    // The level of the first line that holds `text`, or 0 when none does.
    uint32_t levelOf(const std::string& text) const;
};

Doubles& doubles();
// Back to the defaults, with empty records; also empties the registry's and authorization's lists.
void resetDoubles();

// Service ids of the tests.
constexpr QUENTA_ServiceId kCall0{0, QUENTA_SERVICE_CALL};
constexpr QUENTA_ServiceId kMedia0{0, QUENTA_SERVICE_MEDIA_AUDIO};
constexpr QUENTA_ServiceId kMedia1{1, QUENTA_SERVICE_MEDIA_AUDIO};
constexpr QUENTA_ServiceId kPim0{0, QUENTA_SERVICE_PIM};
constexpr QUENTA_ServiceId kPim1{1, QUENTA_SERVICE_PIM};
constexpr QUENTA_ServiceId kMsg0{0, QUENTA_SERVICE_MESSAGE};
constexpr QUENTA_ServiceId kMsg1{1, QUENTA_SERVICE_MESSAGE};
constexpr QUENTA_ServiceId kSpp0{0, QUENTA_SERVICE_SERIAL_PORT};
constexpr QUENTA_ServiceId kSpp1{1, QUENTA_SERVICE_SERIAL_PORT};

// Device `n`: address n, 0, 0, 0, 0, 0 of type BR/EDR.
bdAddr device(uint8_t n);

} // namespace quenta::test
