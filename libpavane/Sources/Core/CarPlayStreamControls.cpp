// How the media plug-in reports each stream's life to the framework and the host.

#include "libpavane/Sources/Core/CarPlayStreamControls.h"

#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/OSStatusError.h"
#include "platform/airplay/Clock.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace {

constexpr int32_t kLibraryScreenStream = 110;

// One held set-up at a time: the pending slot has room for one stream type.
std::mutex& handshakeMutex()
{
    // Taken by the receiver's stream-start callback for the whole handshake, before the
    // manager's pending-response lock.
    static std::mutex mutex;
    return mutex;
}

} // namespace

CarPlayStreamType CarPlayStreamControls::toCarPlayStreamType(int32_t streamType)
{
    switch (streamType) {
    case 100:
        return kCarPlayStreamType_MainAudio;
    case 101:
        return kCarPlayStreamType_AltAudio;
    case 102:
        return kCarPlayStreamType_MainHighAudio;
    case kLibraryScreenStream:
        return kCarPlayStreamType_Screen;
    default:
        return kCarPlayStreamType_Invalid;
    }
}

const char* CarPlayStreamControls::streamName(int32_t streamType)
{
    switch (streamType) {
    case 100:
        return "MainAudio";
    case 101:
        return "AltAudio";
    case 102:
        return "MainHighAudio";
    case kLibraryScreenStream:
        return "Screen";
    default:
        return "?";
    }
}

CarPlayAudioType CarPlayStreamControls::toCarPlayAudioType(const char* audioType)
{
    static const struct {
        const char* text;
        CarPlayAudioType type;
    } kTypes[] = {
        {"default", kCarPlayAudioType_Default},
        {"alert", kCarPlayAudioType_Alert},
        {"media", kCarPlayAudioType_Media},
        {"telephony", kCarPlayAudioType_Telephony},
        {"speechRecognition", kCarPlayAudioType_SpeechRecognition},
    };
    if (audioType != nullptr) {
        for (const auto& entry : kTypes) {
            if (std::strcmp(entry.text, audioType) == 0) {
                return entry.type;
            }
        }
    }
    return kCarPlayAudioType_Unknown;
}

void CarPlayStreamControls::handleAudioStreamStarted(void* session, void* stream, void*, int32_t streamType,
                                                     const char* audioType, bool input,
                                                     const AudioStreamBasicDescription* format)
{
    CPLOG(kLogLevelVerbose, "%s: stream-ready timeout = %d ms\n", "handleAudioStreamStarted", kStreamReadyTimeoutMs);
    OSStatus status = kUnknownErr;
    try {
        if (format == nullptr) {
            PAVANE_RAISE(kParamErr, "inFormat is null");
        }
        std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
        std::lock_guard<std::mutex> held(handshakeMutex());
        const CarPlayAudioType type = toCarPlayAudioType(audioType);
        const char* name = streamName(streamType);
        CPLOG(kLogLevelInfo, "### %s Audio Stream started called : %s(0x%4x) type\n", name,
              audioType != nullptr ? audioType : "Not Audio", static_cast<unsigned>(type));
        auto description = std::make_shared<CarPlayAudioStreamDescription>(
            format->mSampleRate, format->mBytesPerPacket, format->mFramesPerPacket,
            format->mBytesPerFrame, format->mChannelsPerFrame, format->mBitsPerChannel);
        const CarPlayStreamType carPlayType = toCarPlayStreamType(streamType);
        // The pending type is set before the host hears of the stream, and the host is called
        // without the pending-response lock: a host that posts ready from inside its listener
        // finds the stream pending and does not block.
        manager->pendingResponse().hold(carPlayType);
        int answer = 0;
        if (auto listener = manager->getAudioStreamListener()) {
            answer = listener->onAudioStreamStarted(session, stream, carPlayType, type, input, description);
        }
        CarPlayContextManager::PendingResponse pending = manager->pendingResponse();
        try {
            if (carPlayType == kCarPlayStreamType_Invalid) {
                PAVANE_RAISE(kUnsupportedTypeErr, "getPendingRespStreamType() == kCarPlayStreamType_Invalid");
            }
            if (answer != 0) {
                CPLOG(kLogLevelWarning, "### Added response delay for %s Setup Request while audio resource changing\n",
                      name);
                std::shared_ptr<airplay::Clock> clock = airplay::currentClock();
                const uint64_t start = clock->upTicks();
                const uint64_t deadline = start + kStreamReadyTimeoutMs * airplay::kTicksPerMillisecond;
                // Re-checked after every wake-up: only the host's answer or the deadline ends it.
                while (!pending.answered() && clock->upTicks() < deadline) {
                    clock->waitUntil(pending.condition(), pending.lock(), deadline);
                }
                const unsigned long waited =
                    static_cast<unsigned long>((clock->upTicks() - start) / airplay::kTicksPerMillisecond);
                if (pending.answered()) {
                    CPLOG(kLogLevelWarning, "### %s Setup Response delay is added %lu msec\n", name, waited);
                } else {
                    CPLOG(kLogLevelError, "### [Timeout!] %s Setup Response delay is added %lu msec over.\n", name,
                          waited);
                }
            }
            status = kNoErr;
        } catch (OSStatusError&) {
            pending.hold(kCarPlayStreamType_Invalid);
            throw;
        }
        pending.hold(kCarPlayStreamType_Invalid);
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_CarPlayReceiver, __FILE__, "handleAudioStreamStarted", status);
    }
}

void CarPlayStreamControls::handleAudioStreamStopped(void* session, void* stream, void*, int32_t streamType,
                                                     const char* audioType, bool input)
{
    CPLOG(kLogLevelInfo, "%s called(%s, %s)\n", "handleAudioStreamStopped", streamName(streamType), audioType != nullptr ? audioType : "Not Audio");
    if (auto listener = CarPlayContextManager::getInstance()->getAudioStreamListener()) {
        listener->onAudioStreamStopped(session, stream, toCarPlayStreamType(streamType), toCarPlayAudioType(audioType),
                                       input);
    }
}

void CarPlayStreamControls::handleAudioStreamVocoderInfo(void* session, void* stream, int vocoderSampleRate)
{
    if (auto listener = CarPlayContextManager::getInstance()->getAudioStreamListener()) {
        listener->onAudioStreamVocoderInfo(session, stream, static_cast<uint32_t>(vocoderSampleRate));
    }
}

void CarPlayStreamControls::handleScreenStreamStarted(void* session, void* stream, void*)
{
    if (auto listener = CarPlayContextManager::getInstance()->getScreenStreamListener()) {
        listener->onScreenStreamStarted(session, stream);
    }
}

void CarPlayStreamControls::handleScreenStreamStopped(void* session, void* stream, void*)
{
    if (auto listener = CarPlayContextManager::getInstance()->getScreenStreamListener()) {
        listener->onScreenStreamStopped(session, stream);
    }
}

void CarPlayStreamControls::handleScreenStreamPlayed(void* session, void* stream, void*)
{
    if (auto listener = CarPlayContextManager::getInstance()->getScreenStreamListener()) {
        listener->onScreenStreamPlayed(session, stream);
    }
}

void CarPlayStreamControls::handleScreenStreamProcessData(void* session, void* stream, uint8_t* data, int length,
                                                          void*)
{
    if (auto listener = CarPlayContextManager::getInstance()->getScreenStreamListener()) {
        listener->onScreenStreamProcessData(session, stream, data, length);
    }
}

bool CarPlayStreamControls::handleCopyDeviceAvailable(void* session, void*, int32_t streamType)
{
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    if (streamType == kLibraryScreenStream) {
        auto listener = manager->getScreenStreamListener();
        return listener && listener->onCopyDeviceAvailable(session, kCarPlayStreamType_Screen);
    }
    auto listener = manager->getAudioStreamListener();
    return listener && listener->onCopyDeviceAvailable(session, toCarPlayStreamType(streamType));
}

void CarPlayStreamControls::handleReportDeviceError(void* session, void*, int32_t streamType, int32_t status)
{
    std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    if (streamType == kLibraryScreenStream) {
        if (auto listener = manager->getScreenStreamListener()) {
            listener->onReportDeviceError(session, kCarPlayStreamType_Screen, status);
        }
        return;
    }
    if (auto listener = manager->getAudioStreamListener()) {
        listener->onReportDeviceError(session, toCarPlayStreamType(streamType), status);
    }
}
