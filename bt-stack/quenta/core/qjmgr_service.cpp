// The service registry: the start and stop of the profile service modules, and the entry points
// that links and pairing use. The modules have no service channels yet, so no service instance
// exists: links are used by pairings alone, and a link that comes or goes has no service to
// connect or reset.

#include "quenta/core/qjmgr_modules.h"
#include "quenta/core/qjservice_modules.h"

#include <initializer_list>

namespace quenta::manager {
namespace {

// Codec negotiation: wideband speech needs it among the hands-free features.
constexpr uint32_t kHfCodecNegotiation = 0x80;
// All ten hands-free feature bits, for a start without stack settings.
constexpr uint32_t kHfAllFeatures = 0x3FF;

void mediaAudioEvent(const QJMEDIA_AudioEvent_t*)
{
    // No media service can exist yet, so no audio event can concern one.
}

// The modules in the order of their start: call, phonebook, media, message, serial port.
constexpr int kModuleCount = 5;

QJSTATUS_t startModule(int index, uint32_t hfpSupportedFeatures)
{
    switch (index) {
    case 0:
        return QJCALL_Init(hfpSupportedFeatures);
    case 1:
        return QJPIM_Init();
    case 2:
        return QJMEDIA_Init(mediaAudioEvent);
    case 3:
        return QJMSG_Init();
    default:
        return QJSPP_Init();
    }
}

// Stops the modules that a failed start got going, latest first, so that the next start finds
// them all stopped.
void stopStartedModules(int started)
{
    using Stop = QJSTATUS_t (*)();
    static const Stop kStops[kModuleCount] = {QJCALL_DeInit, QJPIM_DeInit, QJMEDIA_DeInit, QJMSG_DeInit,
                                              QJSPP_DeInit};
    while (started-- > 0) {
        kStops[started]();
    }
}

} // namespace

QJSTATUS_t serviceInitServices(const QUENTA_StackSettings* stackSettings)
{
    if (stackSettings != nullptr && (stackSettings->hfpSupportedFeatures & kHfCodecNegotiation) == 0) {
        MGR_LOG(3, "Wideband Speech is activated (QJCALL_WBS is defined) but the Hands-Free supported features do "
                   "not include Codec Negotiation!");
        return QJSTATUS_ERROR;
    }
    const uint32_t features = stackSettings != nullptr ? stackSettings->hfpSupportedFeatures : kHfAllFeatures;
    for (int started = 0; started < kModuleCount; ++started) {
        const QJSTATUS_t status = startModule(started, features);
        if (status != QJSTATUS_OK) {
            MGR_LOG(3, "Service module start failed with %d", static_cast<int>(status));
            stopStartedModules(started);
            return status;
        }
    }
    return QJSTATUS_OK;
}

QJSTATUS_t serviceDeinitServices()
{
    MGR_LOG(7, "Deinit: Deinit services");
    for (QJSTATUS_t (*stop)() : {QJMEDIA_DeInit, QJCALL_DeInit, QJPIM_DeInit, QJMSG_DeInit, QJSPP_DeInit}) {
        const QJSTATUS_t status = stop();
        if (!QJ_CHECK(kModule, status == QJSTATUS_OK, "QJSTATUS_OK == status")) {
            return status;
        }
    }
    return QJSTATUS_OK;
}

void serviceOnAclConnected(Acl& acl)
{
    MGR_LOG(8, "No service waits for the link to " ADDR_FMT, ADDR_ARGS(acl.addr));
}

void serviceOnAclDisconnected(Acl& acl, uint8_t reason)
{
    MGR_LOG(8, "No service used the link to " ADDR_FMT " (reason 0x%02X)", ADDR_ARGS(acl.addr), reason);
}

bool serviceInUse(const bdAddr&)
{
    return false;
}

void serviceRenewConnecting() {}

uint32_t serviceIds(QUENTA_ServiceId*, uint32_t)
{
    return 0;
}

} // namespace quenta::manager
