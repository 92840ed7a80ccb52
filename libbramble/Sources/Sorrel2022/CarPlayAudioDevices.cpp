// The device side of the audio stream engine: application ids, the sound manager's grant, the
// stream's own devices and the shared media playback device.
#include "libbramble/Sources/Sorrel2022/AudioStatus.h"
#include "libbramble/Sources/Sorrel2022/CarPlayAudio.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/CarPlayStreamControls.h"
#include "platform/airplay/Clock.h"
#include "platform/airplay/Utilities.h"

#include <cstring>

namespace {

constexpr const char* kDeviceSource = "Sources/Sorrel2022/CarPlayAudio";
constexpr uint64_t kSetupRetryTicks = 2 * airplay::kTicksPerSecond;
constexpr uint64_t kSetupAttemptTicks = 100 * airplay::kTicksPerMillisecond;
// Bit of the head unit's output format word that selects 44100 Hz for the shared media device.
constexpr uint64_t kOutputFormat44100 = 0x800;

uint32_t deviceFrames(uint32_t rate, uint32_t milliseconds)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(rate) * milliseconds * 1000 / 1000000);
}

struct AppIDs {
    const char* audioType;
    uint32_t playback;
    uint32_t capture; // 0: refused
    const char* refusal;
};

// Application ids of the main stream by audio type.
const AppIDs kMainStreamIDs[] = {
    {"default", 169, 168, nullptr},
    {"media", CarPlayAudio::kMediaAppID, 0, "media has input"},
    {"telephony", 161, 167, nullptr},
    {"speechRecognition", 163, 166, nullptr},
    {"alert", 162, 0, "alert has input"},
};

} // namespace

uint32_t CarPlayAudio::getCurrentAudioSMServiceAppID(bool input, OSStatus& status)
{
    status = kUnknownErr;
    uint32_t id = kNoAppID;
    try {
        if (mStreamType == kAirPlayStreamType_MainAudio) {
            const std::string type = audioType();
            AUDIOLOG(kLogLevelInfo, "%s: AudioType = %s\n", "getCurrentAudioSMServiceAppID", type.c_str());
            const AppIDs* found = nullptr;
            for (const AppIDs& entry : kMainStreamIDs) {
                if (type == entry.audioType) {
                    found = &entry;
                }
            }
            if (found == nullptr) {
                AUDIOLOG(kLogLevelError, "%s: unknown audio type.\n", "getCurrentAudioSMServiceAppID");
                return kNoAppID;
            }
            if (input && found->capture == 0) PAVANE_RAISE(kUnsupportedTypeErr, found->refusal);
            id = input ? found->capture : found->playback;
        } else if (mStreamType == kAirPlayStreamType_MainHighAudio) {
            if (input) PAVANE_RAISE(kUnsupportedTypeErr, "main-high has input");
            id = kMediaAppID;
        } else if (mStreamType == kAirPlayStreamType_AltAudio) {
            if (input) PAVANE_RAISE(kUnsupportedTypeErr, "alt has input");
            id = 164;
        } else {
            AUDIOLOG(kLogLevelError, "%s: unknown stream type.\n", "getCurrentAudioSMServiceAppID");
            return kNoAppID;
        }
        status = kNoErr;
        AUDIOLOG(kLogLevelInfo, "%s: SM Service APP ID(%d) selected\n", "getCurrentAudioSMServiceAppID", id);
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_SorrelAudio, kDeviceSource, "getCurrentAudioSMServiceAppID", status);
        id = kNoAppID;
    }
    return id;
}

OSStatus CarPlayAudio::setupAudio(AudioStreamRef /*stream*/)
{
    OSStatus status = kUnknownErr;
    AUDIOLOG(kLogLevelInfo, "%s called.\n", "setupAudio");
    try {
        const uint64_t start = UpTicks();
        while (true) {
            if (mIsStopped) PAVANE_RAISE(kNoErr, "mIsStopped == true");
            const uint64_t attempt = UpTicks();
            if (checkAudioDeviceAvailable() == kNoErr && setupAudioDevice() == kNoErr) {
                status = kNoErr;
                break;
            }
            const uint64_t next = attempt + kSetupAttemptTicks;
            const uint64_t now = UpTicks();
            if (next > now) {
                SleepForUpTicks(next - now);
            }
            status = kTimeoutErr;
            if (UpTicks() - start >= kSetupRetryTicks) PAVANE_RAISE(status, "audio setup failed");
        }
        mIsOutputPrepared = true;
        if (mIsInputEnabled) {
            mIsInputPrepared = true;
        }
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_SorrelAudio, kDeviceSource, "setupAudio", status);
    }
    return status;
}

OSStatus CarPlayAudio::setupAudioDevice()
{
    OSStatus status = kUnknownErr;
    try {
        if (mIsInputEnabled && mInputPCMHandle == nullptr) {
            const uint64_t start = UpTicks();
            OSStatus idStatus = kNoErr;
            const uint32_t id = getCurrentAudioSMServiceAppID(true, idStatus);
            if (idStatus == kUnsupportedTypeErr) {
                mIsInputEnabled = false;
                AUDIOLOG(kLogLevelWarning, "%s: input disabled\n", "setupAudioDevice");
            } else if (idStatus != kNoErr) {
                mIsInputEnabled = false;
                PAVANE_RAISE(idStatus, "getCurrentAudioSMServiceAppID failed");
            } else {
                AUDIOLOG(kLogLevelInfo, "%s: [Input] Yes, my app id is %d\n", "setupAudioDevice", id);
                const int granted = sm_request_service(id);
                if (granted != 0)
                    PAVANE_RAISE_FORMAT(kAudioRefusedErr, "[Input] sm_request_service failed (result=%d)", granted);
                AUDIOLOG(kLogLevelVerbose, "%s: [Input] sm_request_service is succeed\n", "setupAudioDevice");
                const bool ecnr = mECNR.isEnabled();
                const uint32_t buffer = ecnr ? 2112 : deviceFrames(mFormat.mSampleRate, 80);
                const uint32_t period = ecnr ? 264 : deviceFrames(mFormat.mSampleRate, 10);
                AUDIOLOG(kLogLevelInfo, "%s: [Input] Buffer size will set %d, Period size will set %d\n",
                         "setupAudioDevice", buffer, period);
                snd_pcm_t* handle = sl_open_pcm(id, &mInputPCMParams, kSlModeCapture, buffer, period);
                if (handle == nullptr)
                    PAVANE_RAISE_FORMAT(kAudioDeviceNotOpenedErr, "[Input] sl_open_pcm failed (AppID=%d)", id);
                AUDIOLOG(kLogLevelVerbose, "%s: [Input] sl_open_pcm succeeded (AppID=%d, Handle=%p)\n",
                         "setupAudioDevice", id, static_cast<void*>(handle));
                mInputPCMHandle = handle;
                mInputAppID = id;
                AUDIOLOG(kLogLevelVerbose, "Input Audio Device Setup Time : %lu msec.\n",
                         static_cast<unsigned long>(UpTicksToMilliseconds(UpTicks() - start)));
            }
        }
        const uint64_t start = UpTicks();
        OSStatus idStatus = kNoErr;
        const uint32_t id = getCurrentAudioSMServiceAppID(false, idStatus);
        if (idStatus != kNoErr) PAVANE_RAISE(kUnsupportedTypeErr, "getCurrentAudioSMServiceAppID failed");
        AUDIOLOG(kLogLevelInfo, "%s: [Output] Yes, my app id is %d\n", "setupAudioDevice", id);
        const int granted = sm_request_service(id);
        if (granted != 0)
            PAVANE_RAISE_FORMAT(kAudioRefusedErr, "[Output] sm_request_service failed (result=%d)", granted);
        AUDIOLOG(kLogLevelVerbose, "%s: [Output] sm_request_service is succeed\n", "setupAudioDevice");
        const bool ecnr = mECNR.isEnabled();
        const uint32_t buffer = ecnr ? 960 : deviceFrames(mFormat.mSampleRate, 40);
        const uint32_t period = ecnr ? 240 : deviceFrames(mFormat.mSampleRate, 10);
        AUDIOLOG(kLogLevelInfo, "%s: [Output] Buffer size will set %d, Period size will set %d\n", "setupAudioDevice",
                 buffer, period);
        snd_pcm_t* handle = sl_open_pcm(id, &mOutputPCMParams, kSlModePlayback, buffer, period);
        if (handle == nullptr)
            PAVANE_RAISE_FORMAT(kAudioDeviceNotOpenedErr, "[Output] sl_open_pcm failed (AppID=%d)", id);
        AUDIOLOG(kLogLevelVerbose, "%s: [Output] sl_open_pcm succeeded (AppID=%d, Handle=%p)\n", "setupAudioDevice",
                 id, static_cast<void*>(handle));
        mOutputPCMHandle = handle;
        mOutputAppID = id;
        AUDIOLOG(kLogLevelVerbose, "Output Audio Device Setup Time : %lu msec.\n",
                 static_cast<unsigned long>(UpTicksToMilliseconds(UpTicks() - start)));
        AUDIOLOG(kLogLevelInfo, "%s done.\n", "setupAudioDevice");
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_SorrelAudio, kDeviceSource, "setupAudioDevice", status);
        CarPlayStreamControls::handleReportDeviceError(
            CarPlayContextManager::getInstance()->getAirPlaySessionNoRetain(), nullptr,
            static_cast<int32_t>(mStreamType), kAudioDeviceSetupFailed);
    }
    return status;
}

OSStatus CarPlayAudio::openMediaDevice(void* /*session*/, uint32_t sampleRate)
{
    OSStatus status = kUnknownErr;
    bool failed = false;
    {
        std::lock_guard<std::mutex> lock(sOpenMutex);
        try {
            // An open device stays as it is: the streams attached to it go on playing.
            if (sIsMediaInitialized) {
                return kNoErr;
            }
            auto context = CarPlayContextManager::getInstance();
            auto property = context->getHUProperty();
            if (!property) PAVANE_RAISE(kParamErr, "getHUProperty returns null");
            auto audioConfig = property->getAudioConfig();
            if (!audioConfig) PAVANE_RAISE(kParamErr, "getAudioConfig returns null");
            auto mainMedia = audioConfig->getMainMedia();
            if (!mainMedia) PAVANE_RAISE(kParamErr, "getMainMedia returns null");
            auto mainHighMedia = audioConfig->getMainHighMedia();
            if (property->isWirelessCarPlay() && !mainHighMedia) PAVANE_RAISE(kParamErr, "getMainHighMedia returns null");
            const int initialized = sm_init_service();
            if (initialized != 0)
                PAVANE_RAISE_FORMAT(kNotPreparedErr, "sm_init_service failed (result=%d)", initialized);
            AUDIOLOG(kLogLevelInfo, "%s: sm_init_service succeeded\n", "openMediaDevice");
            uint64_t format = 0;
            if (context->isWirelessSession()) {
                if (!mainHighMedia) PAVANE_RAISE(kParamErr, "audio param for MainHighMedia is null");
                format = mainHighMedia->getOutputFormat();
                AUDIOLOG(kLogLevelVerbose, "%s: wireless audio format(0x%08X)\n", "openMediaDevice",
                         static_cast<unsigned>(format));
            } else {
                format = mainMedia->getOutputFormat();
                AUDIOLOG(kLogLevelVerbose, "%s: wired audio format(0x%08X)\n", "openMediaDevice",
                         static_cast<unsigned>(format));
            }
            const uint32_t rate = sampleRate != 0 ? sampleRate : ((format & kOutputFormat44100) != 0 ? 44100 : 48000);
            sMediaPcm = SlPcmParams{0, rate, 2, 16, {}};
            AUDIOLOG(kLogLevelVerbose, "%s: [Output] sample rate = %d\n", "openMediaDevice", rate);
            const uint32_t buffer = deviceFrames(rate, 40);
            const uint32_t period = deviceFrames(rate, 10);
            AUDIOLOG(kLogLevelInfo, "%s: [Output] Buffer size will set %d, Period size will set %d\n",
                     "openMediaDevice", buffer, period);
            snd_pcm_t* handle = sl_open_pcm(kMediaAppID, &sMediaPcm, kSlModePlayback, buffer, period);
            if (handle == nullptr)
                PAVANE_RAISE_FORMAT(kAudioDeviceNotOpenedErr, "[Output] sl_open_pcm failed (AppID=%d)", kMediaAppID);
            sMediaPCMHandle = handle;
            AUDIOLOG(kLogLevelInfo, "%s: sl_open_pcm succeeded (AppID=%d, Handle=%p)\n", "openMediaDevice",
                     kMediaAppID, static_cast<void*>(handle));
            sIsMediaInitialized = true;
            status = kNoErr;
        } catch (OSStatusError& error) {
            error.report(&gLogCategory_SorrelAudio, kDeviceSource, "openMediaDevice", status);
            failed = true;
        }
    }
    if (failed) {
        closeMediaDevice(nullptr);
    }
    return status;
}

void CarPlayAudio::closeMediaDevice(void* /*session*/)
{
    std::lock_guard<std::mutex> lock(sOpenMutex);
    AUDIOLOG(kLogLevelInfo, "%s: device closing (AppID=%d)\n", "closeMediaDevice", kMediaAppID);
    const int error = sl_close_pcm(kMediaAppID);
    AUDIOLOG(kLogLevelInfo, "%s: device closed (err=%d)\n", "closeMediaDevice", error);
    sMediaPCMHandle = nullptr;
    sMediaPcm.sampleRate = 0;
    sMediaPcm.channels = 0;
    sMediaPcm.bitsPerSample = 0;
    sIsMediaInitialized = false;
}

OSStatus CarPlayAudio::prepareAudio(AudioStreamRef /*stream*/)
{
    OSStatus status = kUnknownErr;
    AUDIOLOG(kLogLevelInfo, "%s called.\n", "prepareAudio");
    try {
        bool open = false;
        uint32_t deviceRate = 0;
        {
            std::lock_guard<std::mutex> lock(sOpenMutex);
            open = sIsMediaInitialized;
            deviceRate = sMediaPcm.sampleRate;
        }
        if (!open) {
            const OSStatus error = openMediaDevice(nullptr, mFormat.mSampleRate);
            if (error != kNoErr) PAVANE_RAISE(error, "openMediaDevice failed");
        } else if (sReopenMediaDevice || deviceRate != mFormat.mSampleRate) {
            if (sReopenMediaDevice.exchange(false)) {
                AUDIOLOG(kLogLevelInfo, "%s: re-opening media device\n", "prepareAudio");
            }
            closeMediaDevice(nullptr);
            const OSStatus error = openMediaDevice(nullptr, mFormat.mSampleRate);
            if (error != kNoErr) PAVANE_RAISE(error, "openMediaDevice failed");
        }
        mOutputBuffer.assign(static_cast<size_t>(deviceFrames(mFormat.mSampleRate, 40)) * mFormat.mBytesPerFrame, 0);
        AUDIOLOG(kLogLevelInfo, "%s: Output buffer size = %d\n", "prepareAudio", static_cast<int>(mOutputBuffer.size()));
        std::lock_guard<std::mutex> lock(sOpenMutex);
        mOutputAppID = kMediaAppID;
        mOutputPCMParams = sMediaPcm;
        mOutputPCMHandle = sMediaPCMHandle;
        if (mOutputPCMHandle == nullptr) PAVANE_RAISE(kNoResourcesErr, "mOutputPCMHandle == null");
        const int granted = sm_request_service(kMediaAppID);
        if (granted != 0)
            PAVANE_RAISE_FORMAT(kAudioRefusedErr, "[Output] sm_request_service failed (result=%d)", granted);
        AUDIOLOG(kLogLevelVerbose, "%s: [Output] sm_request_service is succeed\n", "prepareAudio");
        const int prepared = snd_pcm_prepare(mOutputPCMHandle);
        if (prepared != 0)
            PAVANE_RAISE_FORMAT(kNoResourcesErr, "[Output] snd_pcm_prepare failed (result=%d)", prepared);
        mIsOutputPrepared = true;
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_SorrelAudio, kDeviceSource, "prepareAudio", status);
    }
    return status;
}

OSStatus CarPlayAudio::checkAudioDeviceAvailable()
{
    const bool available = CarPlayStreamControls::handleCopyDeviceAvailable(
        CarPlayContextManager::getInstance()->getAirPlaySessionNoRetain(), nullptr, static_cast<int32_t>(mStreamType));
    const OSStatus status = available ? kNoErr : kNoResourcesErr;
    AUDIOLOG(kLogLevelInfo, "%s result %savailalbe(%d)\n", "checkAudioDeviceAvailable", available ? "" : "Not ",
             static_cast<int>(status));
    return status;
}

long CarPlayAudio::getAvailDelayOnTheStack(snd_pcm_t* pcm, uint64_t* hostTime, long* delay, long maximum)
{
    snd_pcm_status_t* status = nullptr;
    snd_pcm_status_alloca(&status);
    return getAvailDelayWithTimestamp(pcm, status, hostTime, delay, maximum);
}

void CarPlayAudio::statusReadFailed()
{
    throw OSStatusError(__LINE__, kUnknownErr, "snd_pcm_status failed");
}

long CarPlayAudio::clampAvail(long avail, long maximum)
{
    AUDIOLOG(kLogLevelWarning, "%s: invalid avail = %d ( > %d)\n", "getAvailDelayWithTimestamp",
             static_cast<int>(avail), static_cast<int>(maximum));
    return maximum;
}

OSStatus CarPlayAudio::convertStereoToMono(void* buffer, uint32_t frames, uint32_t bitsPerChannel)
{
    OSStatus status = kNoErr;
    try {
        if (buffer == nullptr) PAVANE_RAISE(kParamErr, "inoutBuffer == nullptr");
        if (frames == 0) PAVANE_RAISE(kParamErr, "inFrame == 0U");
        if (bitsPerChannel != 16) PAVANE_RAISE(kParamErr, "inBitsPerChannel != 16");
        auto* samples = static_cast<int16_t*>(buffer);
        for (uint32_t i = 0; i < frames; ++i) {
            samples[i] = samples[2 * i];
        }
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_SorrelAudio, kDeviceSource, "convertStereoToMono", status);
    }
    return status;
}
