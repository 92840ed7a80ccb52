// Feeds arbitrary packets from every peer of the HiCar service (the Bluetooth application 8, the
// daemon 12, the network service 26, the projection service 40, the CAN gateway 57, diagnosis 59,
// power 63 and the engineering menu 6003) to its frame, on the engine double. The first byte of
// an input picks the sender, the rest is the packet. The service's bounded waits pass through a
// clock that never waits, so that no input waits a real duration.
#include "common/VynPackets.h"
#include "dravo/src/DravoClock.h"
#include "dravo/src/JORNservice/HC_service.h"
#include "dravo/src/JORNservice/HC_xpm.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "testsupport/FuzzScratch.h"
#include "testsupport/FuzzSeeds.h"
#include "testsupport/PacketBytes.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::vector<unsigned short> kDravoSenders{8, 12, 26, 40, 57, 59, 63, 6003};

// A clock whose bounded waits end at once with their condition as it stands.
class NoWaitClock final : public dravo::Clock {
public:
    bool waitFor(std::condition_variable&, std::unique_lock<std::mutex>&, std::chrono::milliseconds,
                 const std::function<bool()>& done) override
    {
        return done();
    }
};

// One packet of every id each endpoint reads.
std::vector<zorv::fuzz::Seed> dravoSeeds()
{
    using zorv::fuzz::seedOf;
    std::vector<zorv::fuzz::Seed> seeds;
    const std::pair<int32_t, std::size_t> projection[] = {
        {qlm::E_CALL_STATE_TRANSITIONS, sizeof(vyn::stCallStateRransitions)},
        {qlm::E_GUIDANCE_ACTIVE_STS, sizeof(vyn::stGuidanceMsg)},
        {qlm::E_SPEECH_ACTIVE_STS, sizeof(vyn::stAsrGrantEvent)},
        {qlm::E_PTTKEY_EVENT, sizeof(int32_t)},
        {qlm::E_PHONE_INSTANCES, sizeof(vyn::stPhoneInstances)},
        {qlm::E_ASR_GRANT_EVENT, sizeof(vyn::stAsrGrantEvent)},
        {qlm::E_MEDIAAUDIOSTARTREQUEST, 1},
        {qlm::E_PERMISSIONMANAGER_INIT, sizeof(qlm::QlmBraxUpdatePermission)},
        {qlm::E_PERMISSIONMANAGER_UPDATE, sizeof(qlm::QlmBraxUpdatePermission)},
        {qlm::E_KEYEVENTS, sizeof(vyn::stKeyEvent)},
        {qlm::E_RESOLUTION, sizeof(vyn::stResolution)},
        {qlm::E_TOUCH_PANEL_STATES, sizeof(vyn::stTouchPanelStates)},
        {qlm::E_AVAILABLE_KEYS, vyn::kAvailableKeyCount},
        {qlm::E_RENDERING_SURFACE_ID, sizeof(vyn::stRenderingSurfaceID)},
        {qlm::E_SCREEN_OWNER_TARGETAPP, sizeof(vyn::stScreenOwnerType)},
        {qlm::E_SCREEN_OWNER, sizeof(vyn::stScreenOwnerType)},
        {qlm::E_TEMP_SCREEN_OVERLAY, sizeof(vyn::stScreenOwnerType)},
        {qlm::E_START_PREVIOUS_MEDIA_SOURCE, 1},
        {qlm::E_SPEECH_CONTROLLER_AVAILABLE, 1},
        {qlm::E_PERMISSIONMANAGER_LOCATION_ICON, 2},
    };
    for (const auto& [id, size] : projection) {
        seeds.push_back(seedOf(3, id, size));
    }
    // The daemon's packets are the id and a body of fixed length.
    const int32_t daemon[] = {
        qlm::FACTORY_RESET,
        qlm::EMERGENCY_CALL_INDICATOR,
        qlm::eSERVICE_INDICATE_PONTILO_CONNECTED,
        qlm::eSERVICE_INDICATE_PONTILO_STATE,
        qlm::eSERVICE_REQUEST_PONTILO_CONNECT,
        qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT,
        qlm::eSERVICE_INDICATE_PONTILO_DEVICE_INFO,
        qlm::eSERVICE_INDICATE_PONTILO_CHANGE_DEVICEID,
    };
    for (const int32_t id : daemon) {
        seeds.push_back(seedOf(1, id, 4096));
    }
    // The Bluetooth address (2111), the coding records of diagnosis, a power notice.
    seeds.push_back({0, bytesOfHex("3f080000112233445566"), "2111"});
    seeds.push_back({5, bytesOfHex("000000060014263b08"), "coding"});
    seeds.push_back({5, bytesOfHex("000000058201"), "function"});
    seeds.push_back({6, bytesOfHex("01000000"), "1"});
    seeds.push_back({2, bytesOfHex("01000000"), "1"});
    seeds.push_back({4, bytesOfHex("0000000000"), "0"});
    seeds.push_back({7, bytesOfHex("01000000"), "1"});
    return seeds;
}

struct DravoHarness {
    DravoHarness()
    {
        zorv::fuzz::ownScratch("dravo-fuzz");
        ::setenv("DRAVO_BOOT_KPI_FILE", "/nonexistent/kpi", 1);
        dravo::setClock(std::make_shared<NoWaitClock>());
        CIPCxpm::GetInstance();
        frame = CIPCframe::GetInstance();
    }

    CIPCframe* frame = nullptr;  // lives until the fuzzer exits
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zorv::fuzz::writeSeedsIfAsked(dravoSeeds(), kDravoSenders);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DravoHarness harness;
    if (size == 0) {
        return 0;
    }
    const unsigned short sender = kDravoSenders[data[0] % kDravoSenders.size()];
    // As the frame library hands a packet over: a private copy with one zero byte behind it.
    std::vector<char> packet(data + 1, data + size);
    packet.push_back('\0');
    harness.frame->event_handler(sender, static_cast<unsigned int>(size - 1), packet.data());
    return 0;
}
