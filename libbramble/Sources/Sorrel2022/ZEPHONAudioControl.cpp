// The plug-in's audio control: the streams' devices, opened and closed in the sessions' order.

#include "libbramble/Sources/Sorrel2022/ZEPHONAudioControl.h"

#include "libbramble/Sources/Sorrel2022/CarPlayAudio.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "libpavane/Sources/Core/MediaFrameworkPlugin.h"
#include "platform/airplay/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <thread>

std::once_flag ZEPHONAudioControl::sOnceFlag;

namespace {

// The opens and closes of the shared media device run on detached threads, one at a time and
// in the order the sessions asked for them: a late close of one session never closes the
// device that the next session opened.
class MediaDeviceSequence {
public:
    static MediaDeviceSequence& instance()
    {
        static auto* sequence = new MediaDeviceSequence();
        return *sequence;
    }

    void run(std::function<void()> job)
    {
        uint64_t ticket = 0;
        {
            std::lock_guard<std::mutex> hold(mMutex);
            ticket = mIssued++;
        }
        std::thread([this, ticket, job = std::move(job)] {
            {
                std::unique_lock<std::mutex> hold(mMutex);
                mTurn.wait(hold, [&] { return mServing == ticket; });
            }
            job();
            {
                std::lock_guard<std::mutex> hold(mMutex);
                ++mServing;
            }
            mTurn.notify_all();
        }).detach();
    }

    void waitIdle()
    {
        std::unique_lock<std::mutex> hold(mMutex);
        mTurn.wait(hold, [&] { return mServing == mIssued; });
    }

private:
    // Guards the tickets: the caller issues, each job's thread waits its turn and serves; a leaf.
    std::mutex mMutex;
    std::condition_variable mTurn;
    uint64_t mIssued = 0;
    uint64_t mServing = 0;
};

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
    MediaDeviceSequence::instance().run([context] { CarPlayAudio::openMediaDevice(context, 0); });
}

void ZEPHONAudioControl::handleSessionFinalized(void* context)
{
    MediaDeviceSequence::instance().run([context] { CarPlayAudio::closeMediaDevice(context); });
}

void ZEPHONAudioControl::waitForMediaDevice()
{
    MediaDeviceSequence::instance().waitIdle();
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
