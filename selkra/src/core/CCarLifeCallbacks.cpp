#include "selkra/src/core/CCarLifeCallbacks.h"

#include "selkra/src/core/CCarLifeCore.h"
#include "selkra/src/utils/Log.h"

namespace {

constexpr const char* kCallbackLog = "selkra/src/core/CCarLifeCallbacks";

#define CALLBACK_LOG(level, ...) CARLIFE_LOG(kCallbackLog, level, __VA_ARGS__)

const char* orNull(const char* text)
{
    return text == nullptr ? "<NULL>" : text;
}

CCarLifeCore* coreOf(void* context)
{
    return static_cast<CCarLifeCore*>(context);
}

const char* connectStatusText(int32_t status)
{
    switch (status) {
    case 0:
        return "[CARLIFE] CINEMO_CARLIFE_CONNECT_STATUS_AOAP_USB_INITIALIZED";
    case 1:
        return "[CARLIFE] CINEMO_CARLIFE_CONNECT_STATUS_AOAP_DETECT_MODE";
    case 2:
        return "[CARLIFE] CINEMO_CARLIFE_CONNECT_STATUS_AOAP_SWITCH_MODE";
    case 3:
        return "[CARLIFE] CINEMO_CARLIFE_CONNECT_STATUS_AOAP_ENDPOINTS_DETECTED";
    case 4:
        return "[CARLIFE] CINEMO_CARLIFE_CONNECT_STATUS_AOAP_SOCKETS_SIMULATED";
    default:
        return nullptr;
    }
}

} // namespace

const CinemoCarLifeCallbacks& CCarLifeCallbacks::record()
{
    static const CinemoCarLifeCallbacks callbacks = [] {
        CinemoCarLifeCallbacks made{};
        made.onConnectStatus = &CCarLifeCallbacks::onConnectStatus;
        made.onBeginSession = &CCarLifeCallbacks::onBeginSession;
        made.onEndSession = &CCarLifeCallbacks::onEndSession;
        made.onDeviceInfo = &CCarLifeCallbacks::onDeviceInfo;
        made.onScreenEvent = &CCarLifeCallbacks::onScreenEvent;
        made.onNotification = &CCarLifeCallbacks::onNotification;
        made.onGoToForegroundResponse = &CCarLifeCallbacks::onEntryAndExitOnly;
        made.onRequestGoToForeground = &CCarLifeCallbacks::onEntryAndExitOnly;
        made.OnFocusAreaStatus = &CCarLifeCallbacks::OnFocusAreaStatus;
        made.onAudioUIActionSound = &CCarLifeCallbacks::onEntryAndExitOnly;
        return made;
    }();
    return callbacks;
}

void CCarLifeCallbacks::onConnectStatus(void*, int32_t status)
{
    const char* text = connectStatusText(status);
    if (text != nullptr) {
        CALLBACK_LOG(plumex::kTraceInfo, "%s", text);
    } else {
        CALLBACK_LOG(plumex::kTraceInfo, "[CARLIFE] connect status: %d", status);
    }
}

void CCarLifeCallbacks::onBeginSession(void* context)
{
    coreOf(context)->onBeginCarLifeSession();
}

void CCarLifeCallbacks::onEndSession(void* context)
{
    coreOf(context)->onEndCarLifeSession();
}

void CCarLifeCallbacks::onDeviceInfo(void* context, const CinemoCarLifeDeviceInfo& info)
{
    const std::pair<const char*, const char*> texts[] = {
        {"os", info.os},           {"board", info.board},     {"brand", info.brand},
        {"manufacturer", info.manufacturer}, {"model", info.model}, {"release", info.release},
        {"sdk", info.sdk},
    };
    for (const auto& [name, value] : texts) {
        CALLBACK_LOG(plumex::kTraceInfo, "[CARLIFE]  -> %s = %s\n", name, orNull(value));
    }
    CALLBACK_LOG(plumex::kTraceInfo, "[CARLIFE]  -> sdk_int = %d\n", info.sdk_int);
    // The token identifies the phone's account: it is never written out.
    CALLBACK_LOG(plumex::kTraceInfo, "[CARLIFE]  -> token = %s\n", info.token == nullptr ? "<NULL>" : "****");
    CALLBACK_LOG(plumex::kTraceInfo, "[CARLIFE]  -> bt_address = %s\n", orNull(info.bt_address));
    CALLBACK_LOG(plumex::kTraceInfo, "[CARLIFE]  -> bt_name = %s\n", orNull(info.bt_name));
    coreOf(context)->OnDeviceInfo(info.os, info.bt_address);
}

void CCarLifeCallbacks::onScreenEvent(void*, int32_t state)
{
    switch (state) {
    case 0:
        CALLBACK_LOG(plumex::kTraceInfo, "[CARLIFE] onScreenEvent: SCREEN_STATE_ON");
        break;
    case 1:
        CALLBACK_LOG(plumex::kTraceInfo, "[CARLIFE] onScreenEvent: SCREEN_STATE_OFF");
        break;
    case 2:
        CALLBACK_LOG(plumex::kTraceInfo, "[CARLIFE] onScreenEvent: SCREEN_STATE_USERPRESENT");
        break;
    default:
        CALLBACK_LOG(plumex::kTraceInfo, "[CARLIFE] onScreenEvent: %d", state);
        break;
    }
}

void CCarLifeCallbacks::onNotification(void*, int32_t notification)
{
    if (notification == 0) {
        CALLBACK_LOG(plumex::kTraceInfo, "[CARLIFE] A screen share request is pending on the mobile device!");
    }
}

void CCarLifeCallbacks::OnFocusAreaStatus(void*, uint32_t area)
{
    CALLBACK_LOG(plumex::kTraceInfo, "[CARLIFE] focusArea : %d\n", static_cast<int>(area));
}

void CCarLifeCallbacks::onEntryAndExitOnly(void*)
{
    CALLBACK_LOG(plumex::kTraceInfo, "[CARLIFE] %s Enter", __func__);
    CALLBACK_LOG(plumex::kTraceInfo, "[CARLIFE] %s Exit", __func__);
}

#undef CALLBACK_LOG
