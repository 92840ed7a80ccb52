// Feeds arbitrary events to the phone-manager adaptor's frame: the projection service's raw
// request packets (event type 40, from a peer) and the daemon's internal messages 32 to 58 (event
// type 12). Messages 30 and 31 are left out: they carry a pointer to an array the daemon's own
// frame adapter made in the same process, never bytes a peer sent. The first byte of an input
// picks the event type, the rest is the event.
#include "common/VynPackets.h"
#include "libfarrow/include/QlmAppBegin.h"
#include "libfarrow/src/AppFrame.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/BaseMsg.h"
#include "libmesquite/include/MsgId.h"
#include "testsupport/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::vector<unsigned short> kAdaptorEventTypes{qlm::kAppEventVynRequest, qlm::kAppEventInternal,
                                                     qlm::kAppEventYvxRequest, qlm::kAppEventPopupTimeout};

constexpr std::size_t kInternalBody = 300;

std::vector<zorv::fuzz::Seed> adaptorSeeds()
{
    using zorv::fuzz::seedOf;
    std::vector<zorv::fuzz::Seed> seeds;
    const std::pair<int32_t, std::size_t> requests[] = {
        {qlm::E_CONNECTION, sizeof(qlm::QlmBraxConnection)},
        {qlm::E_DEVICE_REMOVAL, sizeof(qlm::QlmBraxDeviceRemoval)},
        {qlm::E_KNOWN_DEVICES, 0},
        {qlm::E_DISCOVERY, sizeof(qlm::QlmBraxDiscovery)},
        {qlm::E_FACTORY_RESET, 1},
        {qlm::E_EMERGENCY_CALL, sizeof(qlm::QlmBraxCall)},
        {qlm::E_COLLECT_FACTORY_RESET, 0},
        {qlm::E_FOREGROUND_PHONE, sizeof(qlm::QlmBraxForegroundPhone)},
        {qlm::E_AUTO_RECONNECT_STATUS, sizeof(qlm::QlmBraxAutomaticReconnectStatus)},
        {qlm::E_FACTORY_RESET_STATUS, 1},
        {qlm::E_ACCEPT_TRANSFER_DATA, sizeof(qlm::QlmBraxAcceptTransferData)},
        {qlm::E_UPDATE_PERMISSION, sizeof(qlm::QlmBraxUpdatePermission)},
        {qlm::E_UPDATE_PERMISSION_INITIAL, sizeof(qlm::QlmBraxUpdatePermission)},
        {qlm::E_APPLY_PERMISSION, sizeof(qlm::QlmBraxApplyPermission)},
    };
    for (const auto& [id, size] : requests) {
        seeds.push_back(seedOf(0, id, size));
    }
    for (uint32_t id = qlm::MSGID_APP_UPDATE_KNOWN_DEVICES + 1; id <= 58; ++id) {
        qlm::BaseMsg header{};
        header.origin = qlm::MSG_ORIGIN_TARQ;
        header.msgId = id;
        std::string message(sizeof(header) + kInternalBody, '\0');
        std::memcpy(&message[0], &header, sizeof(header));
        seeds.push_back({1, message, "msg" + std::to_string(id)});
    }
    return seeds;
}

// Whether an internal message carries the daemon's device-list pointer.
bool carriesPointer(const std::vector<char>& event)
{
    if (event.size() < sizeof(qlm::BaseMsg)) {
        return false;
    }
    uint32_t id = 0;
    std::memcpy(&id, event.data() + offsetof(qlm::BaseMsg, msgId), sizeof(id));
    return id == qlm::MSGID_APP_UPDATE_DISCOVERED_DEVICES || id == qlm::MSGID_APP_UPDATE_KNOWN_DEVICES;
}

struct AdaptorHarness {
    AdaptorHarness()
    {
        ::setenv("JORN_NS", ("farrow-fuzz-" + std::to_string(::getpid())).c_str(), 1);
        app = std::make_unique<qlm::QlmAppBegin>();
        if (app->getFrame() == nullptr) {
            std::abort();
        }
    }

    std::unique_ptr<qlm::QlmAppBegin> app;  // lives until the fuzzer exits
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zorv::fuzz::writeSeedsIfAsked(adaptorSeeds(), kAdaptorEventTypes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AdaptorHarness* harness = new AdaptorHarness();
    if (size == 0) {
        return 0;
    }
    const unsigned long type = kAdaptorEventTypes[data[0] % kAdaptorEventTypes.size()];
    // The event as the frame hands it over: its bytes and a NUL in a buffer of exactly that
    // size, so that the sanitizer sees any read past the event's end.
    std::vector<char> event;
    event.reserve(size);
    event.assign(data + 1, data + size);
    if (type == qlm::kAppEventInternal && carriesPointer(event)) {
        return 0;
    }
    event.push_back('\0');
    harness->app->getFrame()->event_handler(type, static_cast<unsigned int>(size - 1), event.data());
    return 0;
}
