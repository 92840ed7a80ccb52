// The car's microphone array for the phone's calls, through the echo canceller.

#include "morvin/impl/media/HiCarAudioEcnrRecord.h"

#include "morvin/impl/EngineClock.h"
#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/media/MediaSettings.h"
#include "platform/sound/SoundLibrary.h"

#include <cstring>
#include <memory>
#include <new>
#include <pthread.h>

namespace morvin {

// Captures the microphone array on its own thread, removes the echo of the phone's downlink and
// passes both results to the listener. setSpeakerBuffer caches the downlink while a capture runs
// and plays it directly otherwise; captureRun pairs each microphone block with a matching share of
// that cache. configMicProperty has to come before open, as it sets the format and starts the
// canceller, which close stops. Where mFormatMutex and mSpeakerMutex are both held, mFormatMutex
// is taken first.
HiCarAudioEcnrRecord& HiCarAudioEcnrRecord::getInstance()
{
    static HiCarAudioEcnrRecord record;
    return record;
}

HiCarAudioEcnrRecord::HiCarAudioEcnrRecord() = default;

// The thread uses the members, so it has to be joined before they are destroyed.
HiCarAudioEcnrRecord::~HiCarAudioEcnrRecord()
{
    release();
}

// Keeps the pointer without owning it: the listener has to outlive its use by the capture thread
// and by setSpeakerBuffer.
void HiCarAudioEcnrRecord::setCallback(AudioDataListener* listener)
{
    mListener = listener;
}

void HiCarAudioEcnrRecord::configMicProperty(const micFomat& format)
{
    {
        // captureRun holds the same mutex for each pass through the canceller, so the setup cannot
        // change in the middle of a block.
        std::lock_guard<std::mutex> lock(mFormatMutex);
        mFormat = format;
        initEcnrConfig();
    }
    {
        std::lock_guard<std::mutex> lock(mSpeakerMutex);
        mSpeakerConverter.prepare(1, 2, 24000, 48000);
    }
    MLOG(kLogNormal, "HiCarAudioEcnrRecord:: format rate:%u channels:%u bits:%u codec:%u", format.sampleRate,
         format.channels, format.bitsPerSample, format.codec);
}

// The settings come before prepare, and prepare before start. One step is 256 frames at 48000 Hz,
// about 5.3 ms. The caller holds mFormatMutex.
int HiCarAudioEcnrRecord::initEcnrConfig()
{
    mEcnr.setSampleFrames(256);
    mEcnr.setMicChannels(kArrayChannels);
    mEcnr.setSampleRate(48000);
    mEcnr.setBytesPerFrame(2);
    mEcnr.setEnable(true);
    mEcnr.prepare();
    return mEcnr.start();
}

int HiCarAudioEcnrRecord::open(int channel, int)
{
    MLOG(kLogNormal, "[ADDEBUG]HiCarAudioEcnrRecord:: %s", "open");
    {
        std::lock_guard<std::mutex> lock(mSpeakerMutex);
        // Downlink left from an earlier run would not match the new microphone blocks.
        mSpeakerCache.clear();
        mHasSpeakerData = false;
    }
    mIsRunning = true;
    mIsTerminate = false;
    // A channel other than the speech input falls back to the phone input.
    mChannel = channel == kMicSpeechInput ? kMicSpeechInput : kMicPhoneInput;
    return mInputThread.start([this] { inputThread(); }, mIsRunning, mIsTerminate);
}

// Ends the current run but keeps the thread, which idles until the next open. It waits for the run
// to finish, so calling it from a listener callback on the capture thread would wait for itself.
void HiCarAudioEcnrRecord::close()
{
    MLOG(kLogNormal, "close start");
    {
        // The canceller is stopped only once the thread has left its run, whatever the run's pace.
        std::unique_lock<std::mutex> lock(mRunMutex);
        // Changed under mRunMutex because inputThread copies it into mInRun under that lock:
        // either the thread sees false and starts no run, or this wait sees the run.
        mIsRunning = false;
        mRunEnded.wait(lock, [this] { return !mInRun; });
    }
    std::lock_guard<std::mutex> format(mFormatMutex);
    std::lock_guard<std::mutex> speaker(mSpeakerMutex);
    mIsCapturing = false;
    mHasSpeakerData = false;
    mEcnr.stop();
    mEcnr.release();
    mSpeakerCache.clear();
    MLOG(kLogNormal, "close end");
}

void HiCarAudioEcnrRecord::release()
{
    MLOG(kLogNormal, "release start");
    // Both flags are needed for the join to return: mIsRunning ends the capture loop and
    // mIsTerminate the thread's outer loop.
    mIsTerminate = true;
    mIsRunning = false;
    mInputThread.join();
    MLOG(kLogNormal, "release end");
}

void HiCarAudioEcnrRecord::sendData(unsigned char* data, unsigned long length)
{
    if (length == 0) {
        MLOG(kLogFailure, "Microphone size == 0 so resturn");
        return;
    }
    AudioDataListener* listener = mListener;
    if (listener != nullptr && listener->onDataCallback != nullptr) {
        listener->onDataCallback(data, length);
    }
}

// Does not keep the caller's pointer. The direct path calls the listener with mSpeakerMutex held,
// so that callback must not come back into a method that takes it.
void HiCarAudioEcnrRecord::setSpeakerBuffer(unsigned char* data, unsigned long length)
{
    std::lock_guard<std::mutex> lock(mSpeakerMutex);
    if (!mIsCapturing) {
        // No capture runs: the downlink goes to the speakers without the canceller.
        if (!mSpeakerConverter.isPrepared()) {
            mSpeakerConverter.prepare(1, 2, 24000, 48000);
        }
        const void* output = nullptr;
        std::size_t convertedBytes = 0;
        mSpeakerConverter.convertSampleRate(data, length, &output, &convertedBytes);
        auto* converted = static_cast<unsigned char*>(const_cast<void*>(output));
        AudioDataListener* listener = mListener;
        if (converted != nullptr && convertedBytes > 0 && listener != nullptr &&
            listener->onSpeakerDataCallback != nullptr) {
            listener->onSpeakerDataCallback(converted, convertedBytes);
        }
        return;
    }
    // Tested before the append, so the cache may pass the limit by one frame. After that, each
    // frame of equal size pushes out as many old bytes as it adds.
    if (mSpeakerCache.size() > kSpeakerCacheLimit) {
        MLOG(kLogFailure, "speaker buffer cache full. delete first frame");
        mSpeakerCache.erase(0, std::min<std::size_t>(length, mSpeakerCache.size()));
    }
    mSpeakerCache.append(reinterpret_cast<const char*>(data), length);
    mHasSpeakerData = true;
}

// Leaves the rest of the destination untouched when the cache runs short, so the caller zeroes it
// first. With 3000 bytes cached and 2048 asked, the first call leaves 952; the second copies those
// and empties the cache.
void HiCarAudioEcnrRecord::fillRecvInBuffer(unsigned char* destination, unsigned long length)
{
    std::lock_guard<std::mutex> lock(mSpeakerMutex);
    if (mSpeakerCache.size() > length) {
        std::memcpy(destination, mSpeakerCache.data(), length);
        mSpeakerCache.erase(0, length);
    } else {
        std::memcpy(destination, mSpeakerCache.data(), mSpeakerCache.size());
        mSpeakerCache.clear();
    }
}

std::size_t HiCarAudioEcnrRecord::cachedSpeakerBytes()
{
    std::lock_guard<std::mutex> lock(mSpeakerMutex);
    return mSpeakerCache.size();
}

void HiCarAudioEcnrRecord::inputThread()
{
    MLOG(kLogNormal, "HiCarAudioEcnrRecord:: inputThread begin + %s ", "inputThread");
    useRealTimePriority();
    pthread_setname_np(pthread_self(), "EngineECNR");
    while (!mIsTerminate) {
        {
            std::lock_guard<std::mutex> lock(mRunMutex);
            // Decided under the lock, so that close either prevents this run or waits for it.
            mInRun = mIsRunning;
        }
        if (!mInRun) {
            CEngineClock::get()->sleepMicros(1000);
            continue;
        }
        captureRun();
        endRun();
    }
    MLOG(kLogNormal, "[ADDEBUG]HiCarAudioEcnrRecord::mIsTerminate end");
}

// Also follows a run that failed at its start, so close does not wait forever.
void HiCarAudioEcnrRecord::endRun()
{
    {
        std::lock_guard<std::mutex> lock(mRunMutex);
        mInRun = false;
    }
    mRunEnded.notify_all();
}

// Opens the array's PCM stream, then loops over blocks until mIsRunning falls or a capture fails.
// A failed setup clears mIsRunning, so the thread idles instead of trying again at once.
void HiCarAudioEcnrRecord::captureRun()
{
    const auto channel = static_cast<std::uint32_t>(mChannel.load());
    MLOG(kLogNormal, "HiCarAudioEcnrRecord::begin ++ %s ", "captureRun");
    SlPcmParams config{};
    std::uint32_t sampleRate = 0;
    {
        // Copied once: a format set during the run takes effect for the PCM stream at the next
        // one.
        std::lock_guard<std::mutex> lock(mFormatMutex);
        sampleRate = mFormat.sampleRate;
        config.sampleRate = mFormat.sampleRate;
        config.channels = kArrayChannels;
        config.bitsPerSample = mFormat.bitsPerSample;
    }
    const char* failure = nullptr;
    if (sm_init_service() != 0) {
        failure = "[ADDEBUG]sm_init_service() failed";
    } else if (sm_request_service(channel) != 0) {
        failure = "[ADDEBUG]sm_request_service() failed";
    } else if (sl_open_pcm(channel, &config, kSlModeCapture, kBufferFrames, kPeriodFrames) == nullptr) {
        failure = "[ADDEBUG]sl_open_pcm() failed";
    }
    if (failure != nullptr) {
        mIsRunning = false;
        MLOG(kLogFailure, "%s", failure);
        return;
    }
    std::unique_ptr<unsigned char[]> downlink(new (std::nothrow) unsigned char[kDownlinkBufferBytes]);
    if (!downlink) {
        MLOG(kLogFailure, "speakerBuffer malloc failed");
        sl_close_pcm(channel);
        mIsRunning = false;
        // Without this buffer the whole thread ends, not just the run.
        mIsTerminate = true;
        return;
    }
    while (mIsRunning) {
        // Set anew for each block, since sl_capture receives its address and the value is then
        // used as the block's size.
        std::uint32_t length = kCaptureBufferBytes;
        if (sl_capture(channel, mCaptureBuffer, &length) != 0) {
            MLOG(kLogFailure, "capture failed");
            mIsCapturing = false;
            mHasSpeakerData = false;
            break;
        }
        mIsCapturing = true;
        // The downlink that spans the captured block, at the downlink's 48 kHz.
        unsigned long frames = length / kArrayChannels / 2;
        // A block of 256 frames at 24000 Hz spans 512 downlink frames, or 1024 bytes. A rate of 0
        // is left unscaled, as it would divide by zero.
        if (sampleRate != 48000 && sampleRate != 0) {
            frames = frames * 48000 / sampleRate;
        }
        const unsigned long share = std::min<unsigned long>(2 * frames, kDownlinkBufferBytes);
        unsigned long blockLength = length;
        std::unique_lock<std::mutex> canceller(mFormatMutex);
        if (mEcnr.isEnabled()) {
            mEcnr.insertMicInBuffer(mCaptureBuffer, length);
            // One buffer serves three steps: microphone input, downlink input and cleaned output.
            // The microphone block has to be inserted before this line wipes it.
            std::memset(mCaptureBuffer, 0, sizeof mCaptureBuffer);
            // Missing downlink reads as silence.
            fillRecvInBuffer(mCaptureBuffer, share);
            mEcnr.insertRecvInBuffer(mCaptureBuffer, share);
            mEcnr.process();
            std::memset(mCaptureBuffer, 0, sizeof mCaptureBuffer);
            blockLength = mEcnr.extractMicOutBuffer(mCaptureBuffer, length);
            const unsigned long processed = mEcnr.extractRecvOutBuffer(downlink.get(), share);
            AudioDataListener* listener = mListener;
            // Waits for the first cached downlink, so silence used as filler is not played before
            // the phone has sent anything.
            if (listener != nullptr && listener->onSpeakerDataCallback != nullptr && mHasSpeakerData && processed > 0) {
                listener->onSpeakerDataCallback(downlink.get(), processed);
            }
        }
        canceller.unlock();
        // The lock is released by now, so the microphone callback runs without it. The canceller
        // may return no bytes for a block, and then nothing is sent.
        if (blockLength > 0) {
            sendData(mCaptureBuffer, blockLength);
        }
        CEngineClock::get()->sleepMicros(1000);
    }
    sl_close_pcm(channel);
    mIsCapturing = false;
    mHasSpeakerData = false;
    // Needed after a failed capture, where the flag is still set and the thread would start
    // another run.
    mIsRunning = false;
    MLOG(kLogNormal, "[ADDEBUG]HiCarAudioEcnrRecord::mIsRunning end ");
}

} // namespace morvin
