// The plug-in's audio control: the streams' devices, opened and closed in the sessions' order.

#include "libbramble/Sources/Sorrel2022/ZEPHONAudioControl.h"

#include "libbramble/Sources/Sorrel2022/CarPlayAudio.h"
#include "libbramble/Sources/Sorrel2022/JobSequence.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "libpavane/Sources/Core/MediaFrameworkPlugin.h"
#include "platform/airplay/Clock.h"

#include <cstdint>
#include <thread>

std::once_flag ZEPHONAudioControl::sOnceFlag;

namespace {

// The opens and closes of the shared media device run off the session's thread, one at a time
// and in the order the sessions asked for them: a late close of one session never closes the
// device that the next session opened.
JobSequence& mediaDeviceSequence()
{
    static auto* sequence = new JobSequence();
    return *sequence;
}

void* retainStream(void* stream)
{
    if (stream != nullptr) {
        CFRetain(stream);
    }
    return stream;
}

void releaseStream(void* stream)
{
    if (stream != nullptr) {
        CFRelease(stream);
    }
}

} // namespace

ZEPHONAudioControl::ZEPHONAudioControl()
{
    AUDIOLOG(kLogLevelVerbose, "%s constructor\n", "ZEPHONAudioControl");
}

ZEPHONAudioControl::~ZEPHONAudioControl()
{
    AUDIOLOG(kLogLevelVerbose, "%s destructor\n", "~ZEPHONAudioControl");
}

void ZEPHONAudioControl::handleSessionCreated(void* /*context*/)
{
}

void ZEPHONAudioControl::handleSessionStarted(void* context)
{
    std::call_once(sOnceFlag, [] {
        std::thread([] {
            const uint64_t start = UpTicks();
            NuanceECNR::initSseDebug();
            const uint64_t end = UpTicks();
            AUDIOLOG(kLogLevelVerbose, "ECNR Debug interface init time : %lu msec.\n",
                     static_cast<unsigned long>(end / 1000000 - start / 1000000));
        }).detach();
    });
    mediaDeviceSequence().run([context] { CarPlayAudio::openMediaDevice(context, 0); });
}

void ZEPHONAudioControl::handleSessionFinalized(void* context)
{
    // A stream whose audio thread held the last reference is finalized by that thread's release
    // (its engine drops the shared device's handle there): the session's end waits for it, so
    // that no engine of this session outlives it or comes after the device's close.
    CarPlayAudio::waitForStreamReleases();
    mediaDeviceSequence().run([context] { CarPlayAudio::closeMediaDevice(context); });
}

void ZEPHONAudioControl::waitForMediaDevice()
{
    mediaDeviceSequence().waitIdle();
}

void ZEPHONAudioControl::mute(void* audioStream, bool muted)
{
    void* stream = retainStream(audioStream);
    if (CarPlayAudio* engine = CarPlayAudio::getInstanceInAudioStream(static_cast<AudioStreamRef>(stream))) {
        engine->mIsMuted = muted;
    }
    releaseStream(stream);
}

void ZEPHONAudioControl::stopForcibly(void* audioStream)
{
    void* stream = retainStream(audioStream);
    auto* audio = static_cast<AudioStreamRef>(stream);
    CarPlayAudio* engine = CarPlayAudio::getInstanceInAudioStream(audio);
    AUDIOLOG(kLogLevelWarning, "%s: %p Stream will forcibly stop\n", "stopForcibly", stream);
    if (engine != nullptr) {
        engine->stop(audio, false);
    }
    releaseStream(stream);
}

std::shared_ptr<PlatformAudioControl> platformAudioConstruct()
{
    return std::make_shared<ZEPHONAudioControl>();
}
