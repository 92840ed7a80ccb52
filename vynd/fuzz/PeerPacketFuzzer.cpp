// Feeds arbitrary packets from every peer of the projection service (Android Auto 2, the
// Bluetooth application 8, CarPlay 9, the daemon 12, MirrorLink 24, Wi-Fi 51, CarLife 1013, HiCar
// 1020) to its endpoint and runs every record they queue through the real handlers, as the
// manager thread does: navigation, the projection and phone-connection servers, the user
// interface's and the client tasks. The first byte of an input picks the sender, the rest is the
// packet. An input whose first byte is 0xFF holds several packets one after the other, each a
// sender byte, its length in two bytes (little-endian) and the packet: what only a sequence
// reaches (a CarPlay maneuver with its lanes, converted once a route-guidance list names it).
#include "testsupport/FreePort.h"
#include "testsupport/FuzzSeeds.h"
#include "vynd/client/CHandlerClient.h"
#include "vynd/client/DetachedTask.h"
#include "vynd/client/SBraxClientPermission.h"
#include "vynd/client/SClientDisplayManagement.h"
#include "vynd/client/VynFactoryResetClient.h"
#include "vynd/client/VynInputClient.h"
#include "vynd/client/VynNotificationClient.h"
#include "vynd/common/Queue.h"
#include "vynd/core/EventDispatch.h"
#include "vynd/hmi/HandlerHmi.h"
#include "vynd/jorn/IpcFrame.h"
#include "vynd/jorn/TechnologyRoutes.h"
#include "vynd/phone/PcmServer.h"
#include "vynd/resources/VynServer.h"

#include "common/VynPackets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::vector<unsigned short> kVyndSenders{2, 8, 9, 12, 24, 51, 1013, 1020};

void addRouteSeeds(std::vector<zorv::fuzz::Seed>& seeds, uint8_t sender, const std::vector<vyn::ReceiveRoute>& routes)
{
    for (const vyn::ReceiveRoute& route : routes) {
        const auto size = static_cast<std::size_t>(route.length > 0 ? route.length : 64);
        seeds.push_back(zorv::fuzz::seedOf(sender, route.id, size));
    }
}

// One packet of every id each bridge reads, its record zero-filled.
std::vector<zorv::fuzz::Seed> vyndSeeds()
{
    std::vector<zorv::fuzz::Seed> seeds;
    addRouteSeeds(seeds, 0, vyn::androidAutoRoutes());
    addRouteSeeds(seeds, 2, vyn::carPlayRoutes());
    addRouteSeeds(seeds, 4, vyn::mirrorLinkRoutes());
    addRouteSeeds(seeds, 6, vyn::carLifeRoutes());
    addRouteSeeds(seeds, 7, vyn::hiCarRoutes());
    const std::pair<int32_t, std::size_t> bluetooth[] = {
        {vynbtapp::E_BTAPP_AUTHENTICATION, sizeof(vynbtapp::authentication_)},
        {vynbtapp::E_BTAPP_RESPONSE_CHANGE_VISIBLE, sizeof(vynbtapp::DiscoveryModeBluetooth)},
        {vynbtapp::E_BTAPP_RESPONSE_FRIENDLY_NAME, sizeof(vynbtapp::FriendlyNameBluetooth_)},
        {vynbtapp::E_BTAPP_RESPONSE_STATE, sizeof(vynbtapp::StateBluetooth)},
        {vynbtapp::E_BTAPP_START_STATE, sizeof(vynbtapp::StateBluetooth)},
        {vynbtapp::E_BTAPP_START_FRIENDLY_NAME, sizeof(vynbtapp::FriendlyNameBluetooth_)},
        {vynbtapp::E_BTAPP_SERVICE_TYPE, sizeof(vynbtapp::btSupportedServices_)},
        {vynbtapp::E_BTAPP_STATE_PTT, 0},
        {vynbtapp::E_BTAPP_VISIBILITY_DIAG, sizeof(vynbtapp::VisibilityDiag)},
        {vynbtapp::E_BTAPP_OOB_PAIRING_REQUEST, sizeof(vynbtapp::StateBluetooth)},
    };
    for (const auto& [id, size] : bluetooth) {
        seeds.push_back(zorv::fuzz::seedOf(1, id, size));
    }
    const std::pair<int32_t, std::size_t> daemon[] = {
        {qlm::E_CONNECTION_NOTIFICATION, sizeof(qlm::QlmBraxConnectionNotification)},
        {qlm::E_CONNECTION, sizeof(qlm::QlmBraxConnection)},
        {qlm::E_DEVICE_REMOVAL, sizeof(qlm::QlmBraxDeviceRemoval)},
        {qlm::E_KNOWN_DEVICES, sizeof(qlm::QlmBraxKnownDevices)},
        {qlm::E_DISCOVERED_DEVICES, sizeof(qlm::QlmBraxDiscoveredDevices)},
        {qlm::E_DISCOVERY, sizeof(qlm::QlmBraxDiscovery)},
        {qlm::E_FACTORY_RESET, 1},
        {qlm::E_BT_PROPERTY, 68},
        {qlm::E_DIAG, 5},
        {qlm::E_COLLECT_FACTORY_RESET, sizeof(qlm::QlmBraxCollectFactoryReset)},
        {qlm::E_AUTO_RECONNECT_STATUS, sizeof(qlm::QlmBraxAutomaticReconnectStatus)},
        {qlm::E_WLAN_NOTIFICATION, sizeof(qlm::QlmBraxNotifications)},
        {qlm::E_SESSION_STATE, sizeof(qlm::QlmBraxSessionState)},
        {qlm::E_MERGE_DEVICE_ID, sizeof(qlm::QlmBraxMergeDeviceId)},
        {qlm::E_APPLY_PERMISSION, sizeof(qlm::QlmBraxApplyPermission)},
    };
    for (const auto& [id, size] : daemon) {
        seeds.push_back(zorv::fuzz::seedOf(3, id, size));
    }
    // Wi-Fi has no bridge: its packets are dropped with a line.
    seeds.push_back(zorv::fuzz::seedOf(5, 1, 4));
    return seeds;
}

struct VyndHarness {
    VyndHarness()
    {
        // An id space and server ports of its own.
        ::setenv("JORN_NS", ("vynd-fuzz-" + std::to_string(::getpid())).c_str(), 1);
        const std::string ports = "49531=" + std::to_string(zorv::test::freeLoopbackPort()) +
                                  ",49533=" + std::to_string(zorv::test::freeLoopbackPort());
        ::setenv("BRAX_PORT_MAP", ports.c_str(), 1);
        ::setenv("VYND_BRAND_ID_FILE", "/nonexistent/brand_id", 1);
        // As start-up makes them; the manager thread is not started: the input's records are
        // dispatched on the fuzzer's thread, one input at a time.
        vyn::core::CPcmServer::getInstance();
        vyn::core::CVynServer::getInstance();
        vyn::core::CHandlerHmi::getInstance();
        vyn::client::CHandlerClient::getInstance();
        frame = vyn::CIpcFrame::create(vyn::CIpcFrame::kOwnId);
        frame->createServiceModule();
        // The clients that the handlers start on detached threads, made before the exit hook
        // below, so that it runs before their destructors would.
        vyn::client::SClientDisplayManagement::getInstance();
        vyn::client::VynInputClient::getInstance();
        vyn::client::SBraxClientPermission::getInstance();
        vyn::client::VynFactoryResetClient::getInstance();
        vyn::client::VynNotificationClient::getInstance();
        // The service never runs its destructors: it ends with _Exit while those threads may
        // still use the singletons. The fuzzer's end does the same.
        std::atexit([] {
            std::fflush(nullptr);
            std::_Exit(0);
        });
    }

    void runQueued()
    {
        while (vyn::QUEUE()->QueueCount(0) > 0) {
            vyn::QueueMsg msg;
            if (!vyn::QUEUE()->QueueGet(0, msg)) {
                break;
            }
            vyn::core::dispatchQueueMsg(msg);
        }
    }

    vyn::CIpcFrame* frame = nullptr;  // lives until the fuzzer exits
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zorv::fuzz::writeSeedsIfAsked(vyndSeeds(), kVyndSenders);
    return 0;
}

namespace {

constexpr uint8_t kSequence = 0xFF;

void deliver(VyndHarness& harness, uint8_t senderByte, const uint8_t* data, std::size_t size)
{
    const unsigned short sender = kVyndSenders[senderByte % kVyndSenders.size()];
    // As the frame library hands a packet over: a private copy with one zero byte behind it.
    std::vector<char> packet(data, data + size);
    packet.push_back('\0');
    harness.frame->event_handler(sender, static_cast<unsigned int>(size), packet.data());
    harness.runQueued();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VyndHarness harness;
    if (size == 0) {
        return 0;
    }
    if (data[0] != kSequence) {
        deliver(harness, data[0], data + 1, size - 1);
    } else {
        for (std::size_t at = 1; at + 3 <= size;) {
            const std::size_t length = std::min<std::size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
            deliver(harness, data[at], data + at + 3, length);
            at += 3 + length;
        }
    }
    // The client work the input started ends before the next input: an exception still in
    // flight on its thread would look like a leak of this input to the leak check.
    vyn::client::waitForDetachedWork();
    return 0;
}
