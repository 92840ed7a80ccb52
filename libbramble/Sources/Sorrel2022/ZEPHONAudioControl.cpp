// The plug-in's audio control: the streams' devices, opened and closed in the sessions' order.

#include "libbramble/Sources/Sorrel2022/ZEPHONAudioControl.h"

#include "libbramble/Sources/Sorrel2022/CarPlayAudio.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "libpavane/Sources/Core/MediaFrameworkPlugin.h"
#include "platform/airplay/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <thread>

std::once_flag ZEPHONAudioControl::sOnceFlag;

namespace {

// The opens and closes of the shared media device run off the session's thread, one at a time
// and in the order the sessions asked for them: a late close of one session never closes the
// device that the next session opened. One thread, started with the first job and kept for the
// process, serves them in turn: the session's start only queues its job, where starting a
// thread of its own for each would cost the start some 25 to 50 us.
class MediaDeviceSequence {
public:
    static MediaDeviceSequence& instance()
    {
        static auto* sequence = new MediaDeviceSequence();
        return *sequence;
    }

    void run(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> hold(mMutex);
            mJobs.push_back(std::move(job));
            if (!mStarted) {
                // The sequence lives as long as the process, and so does its thread.
                std::thread([this] { serve(); }).detach();
                mStarted = true;
            }
        }
        mChanged.notify_all();
    }

    void waitIdle()
    {
        std::unique_lock<std::mutex> hold(mMutex);
        mChanged.wait(hold, [&] { return mJobs.empty() && !mBusy; });
    }

private:
    void serve()
    {
        std::unique_lock<std::mutex> hold(mMutex);
        for (;;) {
            mChanged.wait(hold, [&] { return !mJobs.empty(); });
            std::function<void()> job = std::move(mJobs.front());
            mJobs.pop_front();
            mBusy = true;
            hold.unlock();
            job();
            hold.lock();
            mBusy = false;
            mChanged.notify_all();
        }
    }

    // Guards the jobs and mBusy: the sessions queue, the worker takes them in order; a leaf.
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<std::function<void()>> mJobs;
    bool mBusy = false;
    bool mStarted = false;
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
