// The engine wrapper: sets up the CarLife engine and its player for a session's phone.

#include "selkra/src/core/CCinemoCarLife.h"

#include "common/Settings.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/src/utils/Log.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kWrapperLog = "selkra/src/core/CCinemoCarLife";

#define WRAPPER_LOG(level, ...) CARLIFE_LOG(kWrapperLog, level, __VA_ARGS__)

constexpr std::size_t kCuidExamined = 9;
constexpr std::size_t kVehicleNameSize = 101;
constexpr int kLaunchModeCount = 4;

struct AudioDeviceSpec {
    int stream;  // -1: the capture
    const char* format;
    int appId;
    int number;
};
constexpr AudioDeviceSpec kAudioDevices[] = {
    {0, "default?app_id=%d&samplerate=48000&buffer_ms=64&period_ms=16&channels=2&period_size_pow2_roundup=0", 180,
     1},
    {1, "default?app_id=%d&samplerate=48000&buffer_ms=50", 184, 3},
    {2, "default?app_id=%d&samplerate=48000&buffer_ms=50", 183, 2},
    {-1, "default?device=NmeAudioCaptureSmSound&app_id=%d", 186, 4},
};

struct PlayerOption {
    const char* name;
    const char* value;
};
constexpr PlayerOption kPlayerOptions[] = {
    {CINEMO_OPTION_VIDEO_FRAME_DROP_THRESHOLD, "50"}, {CINEMO_OPTION_DISTRIBUTED_ENABLE_AUDIO, "FALSE"},
    {CINEMO_OPTION_DISTRIBUTED_ENABLE, "FALSE"},      {CINEMO_OPTION_DISTRIBUTED_DELAY_MS, "0"},
    {CINEMO_OPTION_AUDIO_DEVICE_BUFFER_MS, "64"},     {CINEMO_OPTION_AUDIO_DEVICE_PERIOD_MS, "16"},
};

// Logs an SDK failure that ends an operation; true when there was one.
bool failed(CinemoError result)
{
    if (result == CinemoNoError) {
        return false;
    }
    WRAPPER_LOG(plumex::kTraceError, "[CARLIFE]  returned %s\n", CinemoErrorToString(result));
    return true;
}

} // namespace

std::string CCinemoCarLife::channelId()
{
    return zorv::setting("SELKRA_CARLIFE_CHANNEL", "51736094");
}

std::string CCinemoCarLife::defaultCuid()
{
    return zorv::setting("SELKRA_CARLIFE_CUID", "OKTA5.1 CHN");
}

CCinemoCarLife::CCinemoCarLife(CarLifeEngineOwner* owner) : mOwner(owner)
{
    mIapLock.createSemaphore(IAP2::CSema_iAP::iapSemaphoreKey());
}

CCinemoCarLife::~CCinemoCarLife() = default;

bool CCinemoCarLife::initCinemoCarLife(bool apple, unsigned char otgPort)
{
    mApple = apple;
    if (failed(CinemoCreateMetapool(mMetapool.put()))) {
        return false;
    }
    makeVehicleMetaPool();
    makeCapabilityMetaPool();
    if (failed(mEngine->SetMetapool(mMetapool.get()))) {
        return false;
    }
    if (failed(mEngine->RegisterCallbacks(mOwner->engineCallbacks(), mOwner->engineCallbackContext()))) {
        return false;
    }
    setAudioDevices();
    const std::string url = mOwner->getMntPath();
    if (mApple) {
        const CinemoError result = setupAppleDevice(url.c_str(), otgPort);
        if (result != CinemoNoError) {
            WRAPPER_LOG(plumex::kTraceError, "[CARLIFE] cannot connect NEAP: %s", CinemoErrorToString(result));
            return false;
        }
    }
    // An iPhone's CarLife runs over its native accessory session, not over the USB device.
    const CinemoError result = mEngine->Connect(mApple ? mNativeSession->Text() : url.c_str());
    if (result != CinemoNoError) {
        WRAPPER_LOG(plumex::kTraceError, "[CARLIFE] returned %s", CinemoErrorToString(result));
        return false;
    }
    return true;
}

void CCinemoCarLife::setAudioDevices()
{
    for (const AudioDeviceSpec& spec : kAudioDevices) {
        CinemoAudioDevice device{};
        snprintf(device.name, sizeof(device.name), spec.format, spec.appId);
        device.number = spec.number;
        device.gain = 1.0F;
        WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] deviceName:%.256s\n", device.name);
        if (spec.stream < 0) {
            mEngine->SetAudioCapture(device);
        } else {
            mEngine->SetAudioOutput(spec.stream, device);
        }
    }
}

void CCinemoCarLife::makeVehicleMetaPool()
{
    CHeadUnit* headUnit = CHeadUnit::get_instance();
    const std::string morlan = headUnit->getMORLANNumber();
    const std::string cuid = morlan.substr(0, kCuidExamined).empty() ? defaultCuid() : morlan;

    char vehicleName[kVehicleNameSize] = {};
    snprintf(vehicleName, sizeof(vehicleName), "%s", headUnit->getCalFriendlyName().c_str());
    if (vehicleName[0] == '\0') {
        snprintf(vehicleName, sizeof(vehicleName), "%s", headUnit->getCalBrandString().c_str());
    }
    const std::string channel = channelId();

    mMetapool->SetText(CINEMO_METANAME_CARLIFE_CUID, cuid.c_str());
    mMetapool->SetText(CINEMO_METANAME_CARLIFE_VERSIONNAME, "1.0");
    mMetapool->SetInteger(CINEMO_METANAME_CARLIFE_VERSIONCODE, 1);
    mMetapool->SetText(CINEMO_METANAME_CARLIFE_CHANNEL, channel.c_str());
    mMetapool->SetText(CINEMO_METANAME_CARLIFE_OS, "LINUX");
    mMetapool->SetInteger(CINEMO_METANAME_CARLIFE_CONNECTION_SETUP_TIMEOUT_MS, 5000);
    mMetapool->SetInteger(CINEMO_METANAME_CARLIFE_PROTOCOL_MATCH_TIMEOUT_MS, 2000);
    mMetapool->SetInteger(CINEMO_METANAME_CARLIFE_PROTOCOL_VERSION_MAJOR, 3);
    mMetapool->SetInteger(CINEMO_METANAME_CARLIFE_PROTOCOL_VERSION_MINOR, 0);
    mMetapool->SetText(CINEMO_METANAME_CARLIFE_MANUFACTURER, vehicleName);
    mMetapool->SetText(CINEMO_METANAME_CARLIFE_MODEL, vehicleName);
    mMetapool->SetText(CINEMO_METANAME_CARLIFE_RELEASE, "0.9");
    mMetapool->SetInteger(CINEMO_METANAME_CARLIFE_VIDEO_WIDTH, 2240);
    mMetapool->SetInteger(CINEMO_METANAME_CARLIFE_VIDEO_HEIGHT, 976);
    mMetapool->SetInteger(CINEMO_METANAME_CARLIFE_VIDEO_FRAMERATE, 60);
}

void CCinemoCarLife::makeCapabilityMetaPool()
{
    mMetapool->SetInteger(CINEMO_METANAME_CARLIFE_FEATURE_VOICE_MIC, mOwner->getMicState());
    mMetapool->SetInteger(CINEMO_METANAME_CARLIFE_FEATURE_VOICE_WAKEUP, 0);
    mMetapool->SetInteger(CINEMO_METANAME_CARLIFE_FEATURE_BT_AUTOPAIR, 0);
    mMetapool->SetInteger(CINEMO_METANAME_CARLIFE_FEATURE_BT_INTERNAL_UI, 0);
    mMetapool->SetInteger(CINEMO_METANAME_CARLIFE_FEATURE_FOCUS_UI, 0);
    mMetapool->SetInteger(CINEMO_METANAME_CARLIFE_FEATURE_MEDIA_SAMPLERATE, 0);
    mMetapool->SetInteger(CINEMO_METANAME_CARLIFE_FEATURE_AUDIO_TRANSMISSION, 0);
}

bool CCinemoCarLife::initCinemoPlayer(int appId, int width, int height, ICinemoEventQueue* queue)
{
    if (failed(CinemoCreatePlaylist(mPlaylist.put())) || failed(mPlaylist->AddItem(mEngine.get(), 0)) ||
        failed(mPlaylist->CreatePlayer(mPlayer.put())) || failed(mPlayer->SetEventQueue(queue))) {
        return false;
    }
    CinemoAutoPtr<ICinemoOption> option;
    if (failed(mPlayer.QueryInterface(option, CINEMO_IID_OPTION))) {
        return false;
    }
    for (const PlayerOption& entry : kPlayerOptions) {
        if (failed(option->Set(entry.name, entry.value))) {
            return false;
        }
    }
    CinemoAutoPtr<ICinemoURL> url;
    if (failed(option->Get(CINEMO_OPTION_VIDEO_DEVICE_ID, url.put()))) {
        return false;
    }
    struct WindowParameter {
        const char* name;
        const char* logLine;
        const char* errorLine;
        char value[32];
    };
    WindowParameter parameters[] = {
        {"windowpos", "[CARLIFE] windowpos %s\n", "[CARLIFE] SetURLParameter()-windowpos ERR:%s\n", {}},
        {"windowsize", "[CARLIFE] windowsize %s\n", "[CARLIFE] SetURLParameter()-windowsize ERR:%s\n", {}},
        {"ivi-app-id", "[CARLIFE] ivi-app-id %s\n", "[CARLIFE] SetURLParameter()-ivi-app-id ERR:%s\n", {}},
    };
    snprintf(parameters[0].value, sizeof(parameters[0].value), "%dx%d", 0, 0);
    snprintf(parameters[1].value, sizeof(parameters[1].value), "%dx%d", width, height);
    snprintf(parameters[2].value, sizeof(parameters[2].value), "%d", appId);
    for (const WindowParameter& parameter : parameters) {
        WRAPPER_LOG(plumex::kTraceInfo, parameter.logLine, parameter.value);
        const CinemoError result = url->SetURLParameter(parameter.name, parameter.value);
        if (result != CinemoNoError) {
            WRAPPER_LOG(plumex::kTraceError, parameter.errorLine, CinemoErrorToString(result));
            return false;
        }
    }
    CinemoVideoOutput output{};
    snprintf(output.deviceName, 256, "%s", url->Text());
    output.kind = 3;
    output.format = 16;
    url.reset();
    WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] video.device_name:%s\n", output.deviceName);
    if (failed(mPlayer->SetVideoOutput(output))) {
        return false;
    }
    CinemoAutoPtr<ICinemoPlaylistItem> item;
    CinemoError result = mPlaylist->GetItem(1, item.put());
    if (result == CinemoNoError) {
        result = mPlayer->Open(item.get());
    }
    if (result != CinemoNoError) {
        WRAPPER_LOG(plumex::kTraceError, "[CARLIFE]  returned %s\n", CinemoErrorToString(result));
        if (result == CinemoErrorAuthentication) {
            WRAPPER_LOG(plumex::kTraceError,
                        "[CARLIFE]  Baidu carlife authentification failed, returned CinemoErrorAuthentication===========\n");
            return false;
        }
    }
    return true;
}

CinemoError CCinemoCarLife::sendLaunchCommand(CINEMO_CARLIFE_LAUNCH_MODE mode)
{
    if (mode < 0 || mode >= kLaunchModeCount) {
        return CinemoErrorInvalidArgument;
    }
    WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] Launch view: %d", mode);
    return mEngine ? mEngine->LaunchView(mode) : CinemoErrorNoInterface;
}

void CCinemoCarLife::sendModuleStatus(CINEMO_CARLIFE_MODULE_ID id, int status)
{
    switch (id) {
    case CINEMO_CARLIFE_MODULE_NAVI:
        WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] carlife navigation status: %d", status);
        break;
    case CINEMO_CARLIFE_MODULE_MUSIC:
        WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] carlife music status: %d", status);
        break;
    case CINEMO_CARLIFE_MODULE_VR:
        WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] carlife speech status: %d", status);
        break;
    case CINEMO_CARLIFE_MODULE_MIC:
        WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] carlife mic status: %d", status);
        break;
    default:
        WRAPPER_LOG(plumex::kTraceError, "[CARLIFE] not supported module: %d, status: %d", id, status);
        break;
    }
    if (mEngine) {
        mEngine->ModuleStatus(id, status);
    }
}

void CCinemoCarLife::SetVideoEncoderStatus(bool start)
{
    if (mEngine) {
        mEngine->VideoEncoderCommand(start ? 0 : 1);
    }
}

void CCinemoCarLife::onSendGoToForeground()
{
    // An iPhone is asked through the iAP link to launch CarLife again.
    if (mApple) {
        if (mIap) {
            mIap->RequestAppLaunch(bundleId().c_str(), 0);
        }
    } else if (mEngine) {
        mEngine->GoToForeground();
    }
}

void CCinemoCarLife::CheckRendererQuality()
{
    if (!mPlayer) {
        return;
    }
    CinemoRendererInfo info{};
    if (mPlayer->GetRendererInfo(&info) != CinemoNoError) {
        return;
    }
    WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] video.exists: %d", info.exists);
    WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] video.cx: %d", info.cx);
    WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] video.cy: %d", info.cy);
    WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] video.framerate: %d", info.framerate);
    WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] video.interlaced: %d", info.interlaced);
    WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] video.byterate: %d", info.byterate);
    WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] video.hw_decode: %d", info.hwDecode);
    WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] video.quality: %d", info.quality);
}

void CCinemoCarLife::shutdown()
{
    mMetapool.reset();
    WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] Meta Pool release : success");
    mEngine.reset();
    WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] Cinemo CarLife release : success");
    WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] Player is not released");
    mPlaylist.reset();
    WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] Player List release : success");
    if (mApple) {
        mIap.reset();
        WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] iAP release : success");
        mVfs.reset();
        WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] iAP VFS release : success");
        mNativeSession.reset();
        WRAPPER_LOG(plumex::kTraceInfo, "[CARLIFE] iAP NEAP release : success");
    }
}

#undef WRAPPER_LOG
