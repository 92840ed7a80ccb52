// Feeds arbitrary packets from every peer of the CarLife service (the Bluetooth application 8,
// the daemon 12, the projection service 40, Wi-Fi 51, the CAN gateway 57, diagnosis 59, and an
// id it does not serve) to its endpoint and the adapters behind it. The first byte of an input
// picks the sender, the rest is the packet. The service's waits pass through a clock whose waits
// last nothing, so that no input waits a real duration.
#include "common/IpcPeerId.h"
#include "common/VynPackets.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "selkra/src/jorn/CarLifeJORN.h"
#include "selkra/src/jorn/CarLifeJORNFromBT.h"
#include "selkra/src/jorn/CarLifeJORNFromWLAN.h"
#include "selkra/src/utils/Clock.h"
#include "testsupport/FuzzScratch.h"
#include "testsupport/FuzzSeeds.h"
#include "testsupport/PacketBytes.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::vector<unsigned short> kSelkraSenders{8, 12, 40, 51, 57, 59, 2};

// Every wait lasts nothing; the time is the system's.
class NoWaitClock final : public selkra::Clock {
public:
    unsigned int waitMs(unsigned int) const override { return 0; }
    void sleepMs(unsigned int) const override {}
};

// One packet of every id each adapter reads: the least length its table asks for.
std::vector<zorv::fuzz::Seed> selkraSeeds()
{
    using zorv::fuzz::seedOf;
    std::vector<zorv::fuzz::Seed> seeds;
    seeds.push_back(seedOf(0, CarLifeJORNFromBT::kFriendlyName, CarLifeJORNFromBT::kNameBytes));
    const std::pair<int32_t, std::size_t> daemon[] = {
        {qlm::BT_RESPONSE_GET_HEAD_ADDRESS, sizeof(qlm::AddressText18Packet)},
        {qlm::eSERVICE_REQUEST_PONTILO_CONNECT, sizeof(qlm::PontiloConnectRequestPacket)},
        {qlm::eSERVICE_REQUEST_PONTILO_DISCONNECT, sizeof(qlm::PontiloDisconnectRequestPacket)},
        {qlm::eSERVICE_REQUEST_PONTILO_UPNP_DEVICE, sizeof(qlm::PontiloUpnpDevicePacket)},
        {qlm::eSERVICE_INDICATE_PONTILO_DEVICE_INFO, sizeof(qlm::PontiloDeviceInfoPacket)},
        {qlm::eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO, sizeof(qlm::PontiloClUsbDeviceInfoPacket)},
        {qlm::eSERVICE_INDICATE_PONTILO_CHANGE_DEVICEID, sizeof(qlm::PontiloChangeDeviceIdPacket)},
        {qlm::eSERVICE_INDICATE_PONTILO_CONNECTED, 0},
    };
    // The daemon's packet records hold their id: the seed is the record alone.
    for (const auto& [id, size] : daemon) {
        zorv::fuzz::Seed seed = seedOf(1, id, size > sizeof(int32_t) ? size - sizeof(int32_t) : 0);
        seeds.push_back(seed);
    }
    // An iPhone's wired request: the session loop sets up the iAP link and asks the phone to
    // launch CarLife, while the next inputs (and the exit at the end) come.
    qlm::PontiloConnectRequestPacket iPhone{};
    iPhone.id = qlm::eSERVICE_REQUEST_PONTILO_CONNECT;
    iPhone.serviceType = qlm::ePONTILO_TECH_CARLIFE_IOS_WIRED;
    seeds.push_back({1, std::string(reinterpret_cast<const char*>(&iPhone), sizeof(iPhone)), "3000-iphone"});
    const std::pair<int32_t, std::size_t> projection[] = {
        {qlm::E_KEYEVENTS, sizeof(vyn::stKeyEvent)},
        {qlm::E_RESOLUTION, sizeof(vyn::stResolution)},
        {qlm::E_SCREEN_OWNER, sizeof(vyn::stScreenOwnerType)},
        {qlm::E_SCREEN_OWNER_TARGETAPP, sizeof(vyn::stScreenOwnerType)},
        {qlm::E_GUIDANCE_ACTIVE_STS, sizeof(vyn::stGuidanceMsg)},
        {qlm::E_SPEECH_ACTIVE_STS, sizeof(vyn::stAsrGrantEvent)},
        {qlm::E_TOUCH_PANEL_STATES, sizeof(vyn::stTouchPanelStates)},
        {qlm::E_AVAILABLE_KEYS, vyn::kAvailableKeyCount},
        {qlm::E_PTTKEY_EVENT, sizeof(int32_t)},
        {qlm::E_CLIENT_AVAILABLE_INFO, sizeof(vyn::stClientAvailableInfo)},
        {qlm::E_RENDERING_SURFACE_ID, sizeof(vyn::stRenderingSurfaceID)},
        {qlm::E_ASR_GRANT_EVENT, sizeof(vyn::stAsrGrantEvent)},
        {qlm::E_MEDIAAUDIOSTARTREQUEST, sizeof(uint8_t)},
        {qlm::E_PERMISSIONMANAGER_INIT, sizeof(qlm::QlmBraxUpdatePermission)},
        {qlm::E_PERMISSIONMANAGER_UPDATE, sizeof(qlm::QlmBraxUpdatePermission)},
    };
    for (const auto& [id, size] : projection) {
        seeds.push_back(seedOf(2, id, size));
    }
    seeds.push_back(seedOf(3, CarLifeJORNFromWLAN::kStationStatus, 64));
    // The CAN gateway's day/night record and diagnosis's brand record, as the process tests send them.
    seeds.push_back({4, std::string(5, '\0') + bytesOfHex("0005f00301"), "daynight"});
    seeds.push_back({5, bytesOfHex("00000006002b4c80"), "brand"});
    seeds.push_back(seedOf(6, 1, 0));
    return seeds;
}

struct SelkraHarness {
    SelkraHarness()
    {
        zorv::fuzz::ownScratch("selkra-fuzz");
        selkra::setClock(&clock);
        endpoint = new CarLifeJORN(IPC_PEER_CARLIFE);
        if (!endpoint->create_service_module()) {
            std::abort();
        }
    }

    NoWaitClock clock;
    CarLifeJORN* endpoint = nullptr;  // lives until the fuzzer exits
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zorv::fuzz::writeSeedsIfAsked(selkraSeeds(), kSelkraSenders);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SelkraHarness harness;
    if (size == 0) {
        return 0;
    }
    const unsigned short sender = kSelkraSenders[data[0] % kSelkraSenders.size()];
    // As the frame library hands a packet over: a private copy with one zero byte behind it.
    std::vector<char> packet(data + 1, data + size);
    packet.push_back('\0');
    harness.endpoint->event_handler(sender, static_cast<unsigned int>(size - 1), packet.data());
    return 0;
}
