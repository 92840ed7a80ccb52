// The host's handle on the media side of a session.

#include "libpavane/Sources/Core/CarPlayPlatformControlImp.h"

#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/OSStatusError.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {

// The host's stream kinds that correspond to an AirPlay stream, with their display names.
bool hasAirPlayStreamType(CarPlayStreamType type)
{
    return type == kCarPlayStreamType_MainAudio || type == kCarPlayStreamType_AltAudio ||
           type == kCarPlayStreamType_Screen || type == kCarPlayStreamType_MainHighAudio;
}

const char* displayName(CarPlayStreamType type)
{
    switch (type) {
    case kCarPlayStreamType_MainAudio:
        return "MainAudio";
    case kCarPlayStreamType_AltAudio:
        return "AltAudio";
    case kCarPlayStreamType_Screen:
        return "Screen";
    case kCarPlayStreamType_MainHighAudio:
        return "MainHighAudio";
    default:
        return "?";
    }
}

// Runs `call` on a stream handle of the host; a null handle is refused.
template <typename Call>
int onStream(void* stream, const char* operation, Call call)
{
    OSStatus status = kUnknownErr;
    try {
        if (stream == nullptr) {
            PAVANE_RAISE(kParamErr, "inStream is null");
        }
        call();
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, operation, status);
    }
    return CarPlayPlatformControlImp::CONVERT_ERROR(status);
}

// The checksum of a tuning file: its last four bytes, in the processor's byte order.
int32_t tuningFileChecksum(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    CPLOG(kLogLevelInfo, "open file: %s, fp: 0x%08x\n", path,
          static_cast<unsigned>(reinterpret_cast<uintptr_t>(file)));
    if (file == nullptr) {
        PAVANE_RAISE(-6755, "file open failed");
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    if (std::fseek(file, -4, SEEK_END) != 0) {
        PAVANE_RAISE(-6762, "fseek failed");
    }
    unsigned char bytes[4];
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) {
        PAVANE_RAISE(-6762, "fread failed");
    }
    int32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace

int CarPlayPlatformControlImp::postStreamDeviceReady(CarPlayStreamType type)
{
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    CarPlayContextManager::PendingResponse pending = manager->pendingResponse();
    CPLOG(kLogLevelInfo, "%s called(%s stream)\n", "postStreamDeviceReady", displayName(type));
    OSStatus status = kNoErr;
    if (type == pending.streamType() && type != kCarPlayStreamType_Invalid) {
        pending.answer();
    } else if (hasAirPlayStreamType(type)) {
        status = kUnknownErr;
        CPLOG(kLogLevelWarning, "### %s failed(%#m: No pending SETUP response)\n", "postStreamDeviceReady", status);
    } else {
        status = kUnsupportedTypeErr;
        CPLOG(kLogLevelError, "### %s failed(%#m: Unsupported stream type)\n", "postStreamDeviceReady", status);
    }
    return CONVERT_ERROR(status);
}

int CarPlayPlatformControlImp::postStreamDeviceNotAllowed(CarPlayStreamType type, void* stream)
{
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    CarPlayContextManager::PendingResponse pending = manager->pendingResponse();
    OSStatus status = kUnknownErr;
    try {
        if (type == kCarPlayStreamType_Screen) {
            PAVANE_RAISE(kUnsupportedTypeErr, "Unsupported stream type");
        }
        CPLOG(kLogLevelInfo, "%s called(%s stream)\n", "postStreamDeviceNotAllowed", displayName(type));
        if (type != pending.streamType() || type == kCarPlayStreamType_Invalid) {
            if (hasAirPlayStreamType(type)) {
                PAVANE_RAISE(kStateErr, "No pending SETUP response");
            }
            PAVANE_RAISE(kUnsupportedTypeErr, "Unknown stream type");
        }
        manager->getAudioControl()->audioStreamNotAllowed(stream);
        pending.answer();
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "postStreamDeviceNotAllowed", status);
    }
    return CONVERT_ERROR(status);
}

int CarPlayPlatformControlImp::releaseScreenStopPending()
{
    CPLOG(kLogLevelInfo, "%s called\n", "releaseScreenStopPending");
    CPLOG(kLogLevelError, "### %s is not supported at this model.\n", "releaseScreenStopPending");
    return -1;
}

int CarPlayPlatformControlImp::saveCapturedFrameBuffer()
{
    CPLOG(kLogLevelInfo, "%s\n", "saveCapturedFrameBuffer");
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    manager->requestCapturedFrameBufferSave();
    return 0;
}

int CarPlayPlatformControlImp::updateVolumeInfo(void* stream, uint32_t volume)
{
    return onStream(stream, "updateVolumeInfo", [&] {
        CarPlayContextManager::getInstance()->getAudioControl()->updateVolumeInfo(stream, volume);
        CPLOG(kLogLevelModes, "%s: Volume Property = %d\n", "updateVolumeInfo", static_cast<int>(volume));
    });
}

int CarPlayPlatformControlImp::forciblyStopAudioDevice(void* stream)
{
    return onStream(stream, "forciblyStopAudioDevice",
                    [&] { CarPlayContextManager::getInstance()->getAudioControl()->stopForcibly(stream); });
}

int CarPlayPlatformControlImp::forciblyStopScreenDevice(void* stream)
{
    return onStream(stream, "forciblyStopScreenDevice",
                    [&] { CarPlayContextManager::getInstance()->getScreenControl()->stopForcibly(stream); });
}

int CarPlayPlatformControlImp::muteAudio(void* stream, bool mute)
{
    return onStream(stream, "muteAudio",
                    [&] { CarPlayContextManager::getInstance()->getAudioControl()->mute(stream, mute); });
}

int CarPlayPlatformControlImp::setSurface(void* session, uint32_t surfaceId)
{
    CPLOG(kLogLevelVerbose, "### %s called\n", "setSurface");
    std::shared_ptr<PlatformScreenControl> control = CarPlayContextManager::getInstance()->getScreenControl();
    const OSStatus status = control ? control->setSurface(session, surfaceId) : kUnknownErr;
    if (status != kNoErr) {
        CPLOG(kLogLevelError, "### %s failed(%#m)\n", "setSurface", status);
    }
    return CONVERT_ERROR(status);
}

int CarPlayPlatformControlImp::setAudioMICMute(bool mute)
{
    CPLOG(kLogLevelInfo, "%s : Mic mute is %s\n", "setAudioMICMute", mute ? "true" : "false");
    CarPlayContextManager::getInstance()->setAudioMicMute(mute);
    return 0;
}

int CarPlayPlatformControlImp::setTelephonyHDVoice(bool on)
{
    CPLOG(kLogLevelInfo, "%s : HD Voice Quality set %s.\n", "setTelephonyHDVoice", on ? "true" : "false");
    std::shared_ptr<CarPlayHUProperty> property = CarPlayContextManager::getInstance()->getHUProperty();
    if (property && property->getAudioConfig()) {
        property->getAudioConfig()->setHDVoice(on);
    }
    return 0;
}

CarPlayECNRTuningInfo CarPlayPlatformControlImp::getECNRTuningInfo()
{
    CarPlayECNRTuningInfo info;
    std::shared_ptr<PlatformAudioControl> control = CarPlayContextManager::getInstance()->getAudioControl();
    const OSStatus status = control ? control->getECNRTuningInfo(&info) : kUnknownErr;
    if (status != kNoErr) {
        CPLOG(kLogLevelError, "### %s failed(%#m)\n", "getECNRTuningInfo", status);
    }
    return info;
}

CarPlayECNRCheckSum CarPlayPlatformControlImp::getECNRCheckSum()
{
    CarPlayECNRCheckSum sums;
    OSStatus status = kUnknownErr;
    try {
        std::shared_ptr<CarPlayHUProperty> property = CarPlayContextManager::getInstance()->getHUProperty();
        if (!property || property->getECNRConfigPath().empty()) {
            PAVANE_RAISE(kNotPreparedErr, "ECNR Config Path is empty");
        }
        if (!property->isConfigured()) {
            PAVANE_RAISE(kNotPreparedErr, "HU Property not configured");
        }
        const struct {
            const char* name;
            void (CarPlayECNRCheckSum::*set)(int32_t);
        } kFiles[] = {
            {"/CarPlay_8000hz.tsf", &CarPlayECNRCheckSum::setTelephony8kHz},
            {"/CarPlay_16000hz.tsf", &CarPlayECNRCheckSum::setTelephony16kHz},
            {"/CarPlay_24000hz.tsf", &CarPlayECNRCheckSum::setTelephony24kHz},
            {"/Siri_24000hz.tsf", &CarPlayECNRCheckSum::setSiri24kHz},
        };
        for (const auto& file : kFiles) {
            // As the paths were always formatted into 256 bytes, a longer one is cut there.
            std::string path = property->getECNRConfigPath() + file.name;
            path.resize(std::min<std::size_t>(path.size(), 255));
            (sums.*file.set)(tuningFileChecksum(path.c_str()));
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "getECNRCheckSum", status);
        CPLOG(kLogLevelError, "### %s failed(%#m)\n", "getECNRCheckSum", status);
    }
    return sums;
}
