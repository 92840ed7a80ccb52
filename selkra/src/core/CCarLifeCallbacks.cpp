// The engine's callbacks, each traced and passed on to the session core's handlers.

#include "selkra/src/core/CCarLifeCallbacks.h"

#include "selkra/src/core/CCarLifeSession.h"
#include "selkra/src/core/CCinemoCarLifeBT.h"
#include "selkra/src/core/CarLifeCallbackTarget.h"
#include "selkra/src/utils/Log.h"

namespace {

constexpr const char* kCallbackLog = "selkra/src/core/CCarLifeCallbacks";

#define CALLBACK_LOG(...) CARLIFE_LOG(kCallbackLog, plumex::kTraceInfo, __VA_ARGS__)

const char* orNull(const char* text)
{
    return text == nullptr ? "<NULL>" : text;
}

CarLifeCallbackTarget* targetOf(void* context)
{
    return static_cast<CarLifeCallbackTarget*>(context);
}

// The entry and exit lines of a callback, with its name.
class CallbackTrace {
public:
    explicit CallbackTrace(const char* name) : mName(name) { CALLBACK_LOG("[CARLIFE] %s Enter", mName); }
    ~CallbackTrace() { CALLBACK_LOG("[CARLIFE] %s Exit", mName); }
    CallbackTrace(const CallbackTrace&) = delete;
    CallbackTrace& operator=(const CallbackTrace&) = delete;

private:
    const char* mName;
};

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
    case 7:
        return "[CARLIFE] CINEMO_CARLIFE_CONNECT_STATUS_SOCKETS_CONNECTED";
    default:
        return nullptr;
    }
}

// The request texts of the phone's hands-free commands 1 to 7.
const char* const kHfpRequestTexts[] = {
    "[CARLIFE] CCarLifeCallbacks::onBTHFPRequest CINEMO_CARLIFE_BT_HFP_REQUEST_TYPE_STARTCALL",
    "[CARLIFE] CCarLifeCallbacks::onBTHFPRequest CINEMO_CARLIFE_BT_HFP_REQUEST_TYPE_TERMINATECALL",
    "[CARLIFE] CCarLifeCallbacks::onBTHFPRequest CINEMO_CARLIFE_BT_HFP_REQUEST_TYPE_ANSWERCALL",
    "[CARLIFE] CCarLifeCallbacks::onBTHFPRequest CINEMO_CARLIFE_BT_HFP_REQUEST_TYPE_REJECTCALL",
    "[CARLIFE] CCarLifeCallbacks::onBTHFPRequest CINEMO_CARLIFE_BT_HFP_REQUEST_TYPE_DTMFCODE",
    "[CARLIFE] CCarLifeCallbacks::onBTHFPRequest CINEMO_CARLIFE_BT_HFP_REQUEST_TYPE_MUTEMIC",
    "[CARLIFE] CCarLifeCallbacks::onBTHFPRequest CINEMO_CARLIFE_BT_HFP_REQUEST_TYPE_MUTEMIC OFF",
};

} // namespace

const CinemoCarLifeCallbacks& CCarLifeCallbacks::record()
{
    static const CinemoCarLifeCallbacks callbacks = {
        &CCarLifeCallbacks::onConnectStatus,
        &CCarLifeCallbacks::onBeginSession,
        &CCarLifeCallbacks::onEndSession,
        &CCarLifeCallbacks::onDeviceInfo,
        &CCarLifeCallbacks::onVideoEncoderEvent,
        &CCarLifeCallbacks::onScreenEvent,
        &CCarLifeCallbacks::onFocusEvent,
        &CCarLifeCallbacks::onNotification,
        &CCarLifeCallbacks::onTelephoneStateChanged,
        &CCarLifeCallbacks::onGoToDesktop,
        &CCarLifeCallbacks::onGoToForegroundResponse,
        &CCarLifeCallbacks::onRequestGoToForeground,
        &CCarLifeCallbacks::onModuleStatus,
        &CCarLifeCallbacks::OnFocusAreaStatus,
        nullptr,
        &CCarLifeCallbacks::onAudioUIActionSound,
        &CCarLifeCallbacks::onAudioPlaybackStart,
        &CCarLifeCallbacks::onAudioPlaybackStop,
        &CCarLifeCallbacks::onAudioVoiceSessionStatus,
        &CCarLifeCallbacks::onBTHFPRequest,
        &CCarLifeCallbacks::onBTStartAutopair,
        &CCarLifeCallbacks::onBTHFPStatusRequest,
        &CCarLifeCallbacks::onBTIdentifyResult,
        &CCarLifeCallbacks::onBTHFPCallStatusCover,
        &CCarLifeCallbacks::onBTOOBInfo,
        &CCarLifeCallbacks::onMediaInfo,
        &CCarLifeCallbacks::onMediaProgress,
        &CCarLifeCallbacks::onNavSubscribeDone,
        &CCarLifeCallbacks::onNavNextTurnInfo,
        &CCarLifeCallbacks::onNavGuideInfo,
        &CCarLifeCallbacks::onSensorSubscribe,
        &CCarLifeCallbacks::onSensorStart,
        &CCarLifeCallbacks::onSensorStop,
    };
    return callbacks;
}

int32_t CCarLifeCallbacks::onConnectStatus(void*, int32_t status)
{
    CallbackTrace trace(__func__);
    const char* text = connectStatusText(status);
    if (text != nullptr) {
        CALLBACK_LOG("%s", text);
    } else {
        CALLBACK_LOG("[CARLIFE] unknown status: %d", status);
    }
    return 0;
}

int32_t CCarLifeCallbacks::onBeginSession(void* context)
{
    CallbackTrace trace(__func__);
    targetOf(context)->onBeginCarLifeSession();
    return 0;
}

int32_t CCarLifeCallbacks::onEndSession(void* context)
{
    CallbackTrace trace(__func__);
    targetOf(context)->onEndCarLifeSession();
    return 0;
}

int32_t CCarLifeCallbacks::onDeviceInfo(void* context, const CinemoCarLifeDeviceInfo& info)
{
    CallbackTrace trace(__func__);
    const std::pair<const char*, const char*> texts[] = {
        {"os", info.os},
        {"board", info.board},
        {"bootloader", info.bootloader},
        {"brand", info.brand},
        {"cpu_abi", info.cpu_abi},
        {"cpu_abi2", info.cpu_abi2},
        {"device", info.device},
        {"display", info.display},
        {"fingerprint", info.fingerprint},
        {"hardware", info.hardware},
        {"host", info.host},
        {"cid", info.cid},
        {"manufacturer", info.manufacturer},
        {"model", info.model},
        {"product", info.product},
        {"serial", info.serial},
        {"codename", info.codename},
        {"incremental", info.incremental},
        {"release", info.release},
        {"sdk", info.sdk},
    };
    for (const auto& [name, value] : texts) {
        CALLBACK_LOG("[CARLIFE]  -> %s = %s\n", name, orNull(value));
    }
    CALLBACK_LOG("[CARLIFE]  -> sdk_int = %d\n", info.sdk_int);
    // The token identifies the phone's account: it is never written out.
    CALLBACK_LOG("[CARLIFE]  -> token = %s\n", info.token == nullptr ? "<NULL>" : "****");
    CALLBACK_LOG("[CARLIFE]  -> bt_address = %s\n", orNull(info.bt_address));
    CALLBACK_LOG("[CARLIFE]  -> bt_name = %s\n", orNull(info.bt_name));
    targetOf(context)->OnDeviceInfo(info.os, info.bt_address);
    return 0;
}

int32_t CCarLifeCallbacks::onVideoEncoderEvent(void* context, int32_t event, uint32_t width, uint32_t height,
                                               uint32_t framerate)
{
    CallbackTrace trace(__func__);
    if (event == 0) {
        CALLBACK_LOG("[CARLIFE] ==> VIDEO_ENCODER_EVENT_INIT_DONE");
        targetOf(context)->onVideoInitDone(width, height, framerate);
    } else if (event == 1) {
        CALLBACK_LOG("[CARLIFE] ==> FRAMERATE_CHANGE_DONE");
    }
    return 0;
}

int32_t CCarLifeCallbacks::onScreenEvent(void*, int32_t state)
{
    CallbackTrace trace(__func__);
    switch (state) {
    case 0:
        CALLBACK_LOG("[CARLIFE] onScreenEvent: SCREEN_STATE_ON");
        break;
    case 1:
        CALLBACK_LOG("[CARLIFE] onScreenEvent: SCREEN_STATE_OFF");
        break;
    case 2:
        CALLBACK_LOG("[CARLIFE] onScreenEvent: SCREEN_STATE_USERPRESENT");
        break;
    default:
        CALLBACK_LOG("[CARLIFE] onScreenEvent: %d", state);
        break;
    }
    return 0;
}

int32_t CCarLifeCallbacks::onFocusEvent(void* context, int32_t state)
{
    CallbackTrace trace(__func__);
    targetOf(context)->onCarLifeFocusEvent(state);
    return 0;
}

int32_t CCarLifeCallbacks::onNotification(void*, int32_t notification)
{
    CallbackTrace trace(__func__);
    if (notification == 0) {
        CALLBACK_LOG("[CARLIFE] A screen share request is pending on the mobile device!");
    }
    return 0;
}

int32_t CCarLifeCallbacks::onTelephoneStateChanged(void* context, int32_t state)
{
    CallbackTrace trace(__func__);
    CALLBACK_LOG("[CARLIFE] Telephony state: %d", state);
    targetOf(context)->onTelephoneState(state);
    return 0;
}

int32_t CCarLifeCallbacks::onGoToDesktop(void* context)
{
    CallbackTrace trace(__func__);
    targetOf(context)->onGotoDesktop();
    return 0;
}

int32_t CCarLifeCallbacks::onGoToForegroundResponse(void*)
{
    CallbackTrace trace(__func__);
    return 0;
}

int32_t CCarLifeCallbacks::onRequestGoToForeground(void*)
{
    CallbackTrace trace(__func__);
    return 0;
}

int32_t CCarLifeCallbacks::onModuleStatus(void* context, const CinemoCarLifeModuleStatus& status)
{
    CallbackTrace trace(__func__);
    CALLBACK_LOG("[CARLIFE] Modules: phone(%d), navi(%d), music(%d), VR(%d), connect(%d), mic(%d), pcm(%d), edog(%d), "
                 "cruise(%d)",
                 status.phone.present, status.navi.present, status.music.present, status.vr.present,
                 status.connect.present, status.mic.present, status.pcm.present, status.edog.present,
                 status.cruise.present);
    CarLifeCallbackTarget* target = targetOf(context);
    if (status.vr.present != 0) {
        handleVoiceModule(context, status.vr.state);
    }
    if (status.mic.present != 0) {
        handleMicModule(context, status.mic.state);
    }
    if (status.connect.present != 0) {
        CALLBACK_LOG("[CARLIFE] onModuleStatus: Conn %d", status.connect.state);
    }
    if (status.music.present != 0) {
        CALLBACK_LOG("[CARLIFE] onModuleStatus: Music %d", status.music.state);
        CCarLifeSession* session = target->session();
        session->mMusicState = status.music.state;
        if (session->mDeviceType.load() == CARLIFE_DEVICE_IOS && status.music.state == 1) {
            CALLBACK_LOG("[CARLIFE] IOS processes media init when music state is running");
            target->onMediaPlayStatus(true);
        }
    }
    if (status.navi.present != 0) {
        CALLBACK_LOG("[CARLIFE] onModuleStatus: Navi %d", status.navi.state);
        target->onNavStatus(status.navi.state);
    }
    if (status.phone.present != 0) {
        CALLBACK_LOG("[CARLIFE] onModuleStatus: Phone %d", status.phone.state);
        target->onPhoneState(status.phone.state);
    }
    return 0;
}

void CCarLifeCallbacks::handleVoiceModule(void* context, int32_t state)
{
    CarLifeCallbackTarget* target = targetOf(context);
    CCarLifeSession* session = target->session();
    CALLBACK_LOG("[CARLIFE] onModuleStatus: VR %d", state);
    const bool vehicleMicrophone = session->mMicState.load() == 0;
    if (state == 1 && session->mSpeechState.load() == 0) {
        if (vehicleMicrophone) {
            target->onStartMic();
        }
        target->onSpeechPlayStatus(true);
        target->onStartVRSession();
        target->onTTSPlayStatus(false);
    } else if (state == 0 && session->mSpeechState.load() == 1) {
        target->onSpeechPlayStatus(false);
        if (vehicleMicrophone) {
            target->onStopMic();
        }
        target->onStopVRSession();
    }
    session->mSpeechState = state;
}

void CCarLifeCallbacks::handleMicModule(void* context, int32_t state)
{
    CarLifeCallbackTarget* target = targetOf(context);
    CCarLifeSession* session = target->session();
    switch (state) {
    case 0:
        CALLBACK_LOG("[CARLIFE] onModuleStatus: MIC: use vehicle microphone");
        if (session->mMicState.load() != 0) {
            target->setMicState(0);
        }
        break;
    case 1:
        CALLBACK_LOG("[CARLIFE] onModuleStatus: MIC: use mobile microphone");
        if (session->mMicState.load() != 1) {
            if (session->mMicrophone.load() == 1) {
                target->onStopMic();
            }
            target->setMicState(1);
        }
        break;
    default:
        CALLBACK_LOG("[CARLIFE] onModuleStatus: MIC: not supported");
        break;
    }
}

int32_t CCarLifeCallbacks::OnFocusAreaStatus(void*, uint32_t area)
{
    CallbackTrace trace(__func__);
    CALLBACK_LOG("[CARLIFE] focusArea : %d\n", static_cast<int>(area));
    return 0;
}

int32_t CCarLifeCallbacks::onAudioUIActionSound(void*)
{
    CallbackTrace trace(__func__);
    return 0;
}

int32_t CCarLifeCallbacks::onAudioPlaybackStart(void* context, int32_t stream)
{
    CallbackTrace trace(__func__);
    CarLifeCallbackTarget* target = targetOf(context);
    CALLBACK_LOG("[CARLIFE] start AUDIO STREAM: %d", stream);
    switch (stream) {
    case 0:
        target->onMediaPlayStatus(true);
        break;
    case 1:
        // Guidance of the phone's navigation; the head unit's own navigation keeps the focus.
        if (target->session()->getStatus(MD_STATUS_NAVI_RUNNING)) {
            target->onTTSPlayStatus(true);
        } else {
            CALLBACK_LOG("[CARLIFE] ==> Native Navigation Foucs");
        }
        break;
    case 2:
        target->onTTSPlayStatus(false);
        break;
    default:
        break;
    }
    return 0;
}

int32_t CCarLifeCallbacks::onAudioPlaybackStop(void* context, int32_t stream)
{
    CallbackTrace trace(__func__);
    CALLBACK_LOG("[CARLIFE] stop AUDIO STREAM: %d", stream);
    if (stream == 0) {
        targetOf(context)->onMediaPlayStatus(false);
    } else if (stream == 1) {
        targetOf(context)->onTTSPlayStatus(false);
    }
    return 0;
}

int32_t CCarLifeCallbacks::onAudioVoiceSessionStatus(void* context, int32_t status)
{
    CallbackTrace trace(__func__);
    CarLifeCallbackTarget* target = targetOf(context);
    switch (status) {
    case 0:
        CALLBACK_LOG("[CARLIFE] onAudioVoiceSessionStatus: WAKEUP");
        return 1;
    case 1: {
        CCarLifeSession* session = target->session();
        CALLBACK_LOG("[CARLIFE] onAudioVoiceSessionStatus: RECOG VR State : %d", session->mSpeechState.load());
        if (session->mSpeechState.load() == 0) {
            target->onSpeechPlayStatus(true);
            if (session->mMicState.load() == 0) {
                target->onStartMic();
            }
            target->onStartVRSession();
            target->onTTSPlayStatus(false);
            session->mSpeechState = 1;
        }
        return 0;
    }
    case 2:
        CALLBACK_LOG("[CARLIFE] onAudioVoiceSessionStatus: STOP");
        return 0;
    default:
        return 1;
    }
}

int32_t CCarLifeCallbacks::onBTHFPRequest(void* context, const CinemoCarlifeBTHFPRequest& request)
{
    CallbackTrace trace(__func__);
    CarLifeCallbackTarget* target = targetOf(context);
    CALLBACK_LOG("[CARLIFE]  ==> command: %d, phone number: %s, dtmf: %d", request.command,
                 orNull(request.phoneNumber), request.dtmfCode);
    const auto modulesHeld = target->lockModules();
    CCinemoCarLifeBT* bluetooth = target->bluetooth();
    if (bluetooth == nullptr) {
        CALLBACK_LOG("[CARLIFE] no Bluetooth module: request %d dropped", request.command);
        return 0;
    }
    if (request.command >= 1 && request.command <= 7) {
        CALLBACK_LOG("%s", kHfpRequestTexts[request.command - 1]);
    }
    switch (request.command) {
    case 1:
        bluetooth->onCallRequest(request.phoneNumber);
        break;
    case 2:
        bluetooth->onCallTerminate();
        break;
    case 3:
        bluetooth->onIncomingCallRequest();
        break;
    case 4:
        bluetooth->onCallReject();
        break;
    case 5:
        target->onHandleDTMFCode(static_cast<char>(request.dtmfCode & 0xFF));
        break;
    case 6:
        bluetooth->onMute(1);
        break;
    case 7:
        bluetooth->onMute(0);
        break;
    default:
        break;
    }
    bluetooth->sendHFPResponse(request.command, request.dtmfCode);
    return 0;
}

int32_t CCarLifeCallbacks::onBTStartAutopair(void*, const CinemoCarLifeBTAutoPair&)
{
    CallbackTrace trace(__func__);
    CALLBACK_LOG("[CARLIFE] CarLife does not support BT pairing");
    return 0;
}

int32_t CCarLifeCallbacks::onBTHFPStatusRequest(void* context, int32_t)
{
    CallbackTrace trace(__func__);
    const auto modulesHeld = targetOf(context)->lockModules();
    CCinemoCarLifeBT* bluetooth = targetOf(context)->bluetooth();
    if (bluetooth != nullptr) {
        bluetooth->onHFPStatusResponse();
    }
    return 0;
}

int32_t CCarLifeCallbacks::onBTIdentifyResult(void* context, const CinemoCarLifeBTIdentifyResult& result)
{
    CallbackTrace trace(__func__);
    CALLBACK_LOG("[CARLIFE]  ==> identify status: %d, bt address: %s", result.status, orNull(result.address));
    targetOf(context)->onBTIdentifyResult(result.status);
    return 0;
}

int32_t CCarLifeCallbacks::onBTHFPCallStatusCover(void*, const CinemoCarLifeBTHFPCallStatusCover&)
{
    CallbackTrace trace(__func__);
    return 0;
}

int32_t CCarLifeCallbacks::onBTOOBInfo(void* context, const CinemoCarLifeBTPairInfo& info)
{
    CallbackTrace trace(__func__);
    CarLifeCallbackTarget* target = targetOf(context);
    if (target->session()->mConnState.load() != 2) {
        CALLBACK_LOG("[CARLIFE] OOB failed due to session not established completely");
        return 0;
    }
    CALLBACK_LOG("[CARLIFE] BT Mac Address: %s", orNull(info.address));
    CALLBACK_LOG("[CARLIFE] Device Name: %s", orNull(info.name));
    CALLBACK_LOG("[CARLIFE] BT pair status: %d", info.status);
    target->onBTOOBInfo(info.address, info.status);
    return 0;
}

int32_t CCarLifeCallbacks::onMediaInfo(void* context, const CinemoCarLifeMediaInfo& info)
{
    CallbackTrace trace(__func__);
    CALLBACK_LOG("[CARLIFE]  ==> source: %s", orNull(info.source));
    CALLBACK_LOG("[CARLIFE]  ==> song: %s", orNull(info.song));
    CALLBACK_LOG("[CARLIFE]  ==> artist: %s", orNull(info.artist));
    CALLBACK_LOG("[CARLIFE]  ==> album: %s", orNull(info.album));
    CALLBACK_LOG("[CARLIFE]  ==> albumArtSize: %lu", static_cast<unsigned long>(info.albumArtSize));
    CALLBACK_LOG("[CARLIFE]  ==> duration: %u", static_cast<unsigned>(info.duration));
    CALLBACK_LOG("[CARLIFE]  ==> playlist number: %d", info.playlistNumber);
    CALLBACK_LOG("[CARLIFE]  ==> songID: %s", orNull(info.songId));
    CALLBACK_LOG("[CARLIFE]  ==> play mode: %d", info.mode);
    targetOf(context)->onMediaInfo(info);
    return 0;
}

int32_t CCarLifeCallbacks::onMediaProgress(void* context, int32_t position)
{
    CallbackTrace trace(__func__);
    targetOf(context)->onMediaProgress(position);
    return 0;
}

int32_t CCarLifeCallbacks::onNavSubscribeDone(void*, const CinemoCarLifeNavDataSubscription& subscription)
{
    CallbackTrace trace(__func__);
    if (subscription.length > 7 && subscription.entries != nullptr) {
        CALLBACK_LOG("[CARLIFE] moduleID: %d", subscription.entries[0].module);
        CALLBACK_LOG("[CARLIFE] supportFlag: %d", subscription.entries[0].supported);
    }
    return 0;
}

int32_t CCarLifeCallbacks::onNavNextTurnInfo(void* context, const CinemoCarLifeNextTurnInfo& info)
{
    CallbackTrace trace(__func__);
    CALLBACK_LOG("[CARLIFE] action: %d", info.action);
    CALLBACK_LOG("[CARLIFE] turnKind: 0x%02X", static_cast<unsigned>(info.turnKind));
    CALLBACK_LOG("[CARLIFE] roadName: %s", orNull(info.roadName));
    CALLBACK_LOG("[CARLIFE] totalDistance: %u", static_cast<unsigned>(info.totalDistance));
    CALLBACK_LOG("[CARLIFE] remainDistance: %u", static_cast<unsigned>(info.remainDistance));
    CALLBACK_LOG("[CARLIFE] turnIconData: 0x%p", info.icon);
    CALLBACK_LOG("[CARLIFE] turnIconSize: %lu", static_cast<unsigned long>(info.iconSize));
    targetOf(context)->onNavNextTurnInfo(&info);
    return 0;
}

int32_t CCarLifeCallbacks::onNavGuideInfo(void*, const CinemoCarLifeGuideInfo& info)
{
    CallbackTrace trace(__func__);
    CALLBACK_LOG("[CARLIFE] action: %d", info.action);
    CALLBACK_LOG("[CARLIFE] assistantType: %d", info.assistantType);
    CALLBACK_LOG("[CARLIFE] trafficSignType: %d", info.trafficSignType);
    CALLBACK_LOG("[CARLIFE] totalDistance: %u", static_cast<unsigned>(info.totalDistance));
    CALLBACK_LOG("[CARLIFE] remainDistance: %u", static_cast<unsigned>(info.remainDistance));
    CALLBACK_LOG("[CARLIFE] cameraSpeed: %u", static_cast<unsigned>(info.cameraSpeed));
    return 0;
}

int32_t CCarLifeCallbacks::onSensorSubscribe(void* context, const CinemoCarLifeSensorSubscription& subscription)
{
    CallbackTrace trace(__func__);
    targetOf(context)->onSubscribeSensor(subscription);
    return 0;
}

void CCarLifeCallbacks::logSensorSubscription(const CinemoCarLifeSensorSubscription& subscription)
{
    CALLBACK_LOG("[CARLIFE] vehicel info size: %lu", static_cast<unsigned long>(subscription.count));
    if (subscription.count != 0 && subscription.entries != nullptr) {
        CALLBACK_LOG("[CARLIFE] vehicel info - module(%d), flag(%d), freq(%u)", subscription.entries[0].module,
                     subscription.entries[0].supported, static_cast<unsigned>(subscription.entries[0].frequency));
    }
}

int32_t CCarLifeCallbacks::onSensorStart(void* context, const CinemoCarLifeSensorSubscription& subscription)
{
    CallbackTrace trace(__func__);
    logSensorSubscription(subscription);
    targetOf(context)->onSensorStartStop(true);
    return 0;
}

int32_t CCarLifeCallbacks::onSensorStop(void* context, const CinemoCarLifeSensorSubscription& subscription)
{
    CallbackTrace trace(__func__);
    logSensorSubscription(subscription);
    targetOf(context)->onSensorStartStop(false);
    return 0;
}

#undef CALLBACK_LOG
