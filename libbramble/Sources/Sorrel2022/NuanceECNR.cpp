// Echo cancellation and noise reduction of CarPlay calls and Siri through the SSE module.

#include "libbramble/Sources/Sorrel2022/NuanceECNR.h"

#include "libbramble/Sources/Sorrel2022/AudioStatus.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr const char* kSource = "Sources/Sorrel2022/NuanceECNR";
constexpr uint64_t kEcnrRate = 24000;
// The least ring size in bytes for one channel; prepare multiplies it by the channel count for the
// microphone input and accepts a ring that turns out larger.
constexpr size_t kRingMinimum = 10000;
// mDebugData is used in two parts of this size: the first holds bytes for the module, the second
// takes what the module sends back.
constexpr uint32_t kDebugHalf = 8192;
// A microphone frame as the SSE module reads it: 8 channels of 16-bit samples.
constexpr uint32_t kMicFrameChannels = 8;
constexpr uint32_t kMicSampleBytes = 2;
constexpr uint32_t kMicFrameBytes = kMicFrameChannels * kMicSampleBytes;

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

// SSE user modes, which are the module's CarPlay use cases.
const char* userModeName(int mode)
{
    switch (mode) {
    case kSseUsecaseCarPlaySiri:
        return "Siri";
    case kSseUsecaseCarPlayTelephony:
        return "Telephony";
    default:
        return "FaceTime Audio";
    }
}

// A macro, so that __func__ names the method that failed; inside a helper function it would name
// the helper.
#define ECNR_REPORT(error, status) (error).report(&gLogCategory_SorrelAudio, kSource, __func__, (status))

} // namespace

// Reads the file again for each new object, so edited debug settings apply from the next canceller
// on. setEnable and start then use the snapshot.
NuanceECNR::NuanceECNR() : mDebugUtils(DebugUtils::getInstance())
{
    mDebugUtils->readConfig();
    AUDIOLOG(kLogLevelModes, "NuanceECNR::%s\n", "NuanceECNR");
}

NuanceECNR::~NuanceECNR()
{
    // After stop the pointer is null already, so the module is not closed a second time.
    if (mSseShared != nullptr) {
        closeSSE();
    }
    freeRings();
    AUDIOLOG(kLogLevelModes, "NuanceECNR::%s\n", "~NuanceECNR");
}

void NuanceECNR::setSampleRate(uint64_t rate)
{
    mSampleRate = rate;
    AUDIOLOG(kLogLevelInfo, "NuanceECNR::%s = %d\n", "setSampleRate", static_cast<int>(rate));
}

void NuanceECNR::setSampleFrames(uint64_t frames)
{
    mSampleFrames = frames;
    AUDIOLOG(kLogLevelInfo, "NuanceECNR::%s = %d\n", "setSampleFrames", static_cast<int>(frames));
}

void NuanceECNR::setBytesPerFrame(uint64_t bytes)
{
    mBytesPerFrame = bytes;
    AUDIOLOG(kLogLevelInfo, "NuanceECNR::%s = %d\n", "setBytesPerFrame", static_cast<int>(bytes));
}

// Must be set before prepare, which sizes the mic-in ring from it. extractMicOutBuffer also
// divides by it to get from the caller's multi-channel size to mono.
void NuanceECNR::setMicChannels(uint32_t channels)
{
    mMicChannels = channels;
    AUDIOLOG(kLogLevelInfo, "NuanceECNR::%s = %d\n", "setMicChannels", static_cast<int>(channels));
}

void NuanceECNR::setSiri(bool siri)
{
    mIsSiri = siri;
    AUDIOLOG(kLogLevelInfo, "NuanceECNR::%s = %s\n", "setSiri", boolText(siri));
}

// Before prepare the value is only stored, and prepare hands it to the module. With an open module
// it takes effect at once, except for Siri, where the mode is not passed on in either place.
void NuanceECNR::setABEMode(bool on)
{
    mIsABEMode = on;
    AUDIOLOG(kLogLevelInfo, "NuanceECNR::%s = %s\n", "setABEMode", boolText(on));
    if (mSseShared != nullptr && !mIsSiri) {
        SetABEmode(&mSseShared->process, on ? 1 : 0);
    }
}

void NuanceECNR::setEnable(bool enable)
{
    mIsEnabled = enable;
    AUDIOLOG(kLogLevelInfo, "NuanceECNR::%s = %s\n", "setEnable", boolText(enable));
    const auto values = mDebugUtils->values();
    // This override comes after the assignment, so the debug option wins over the caller: start
    // and process then fail their mIsEnabled checks.
    if (values->debug && values->ecnrDisable) {
        AUDIOLOG(kLogLevelInfo, "NuanceECNR::%s ECNR process is disabled!!!\n", "setEnable");
        mIsEnabled = false;
    }
}

uint64_t NuanceECNR::getSampleFrames() const
{
    AUDIOLOG(kLogLevelInfo, "NuanceECNR::%s\n", "getSampleFrames");
    return mSampleFrames;
}

// Needs the rate, frame count, frame size and channel count from the setters first. It builds the
// rings, then the converters, then the module, since the user mode depends on whether converters
// are in use. A failure at any step goes through stop, which also clears mIsEnabled, so the caller
// has to enable again before start.
OSStatus NuanceECNR::prepare()
{
    OSStatus status = kUnknownErr;
    AUDIOLOG(kLogLevelInfo, "NuanceECNR::%s\n", "prepare");
    try {
        if (mSampleRate == 0) PAVANE_RAISE(kNoResourcesErr, "mSampleRate == 0");
        if (mSampleFrames == 0) PAVANE_RAISE(kNoResourcesErr, "mSampleFrames == 0");
        if (mBytesPerFrame == 0) PAVANE_RAISE(kNoResourcesErr, "mBytesPerFrame == 0");
        if (mMicChannels == 0) PAVANE_RAISE(kNoResourcesErr, "mMicChannels == 0");
        // The size of one mono block: 240 frames of 2 bytes make 480 bytes, which is 10 ms at
        // 24000 frames a second.
        mBytesPerBlock = mSampleFrames * mBytesPerFrame;

        // Releases the rings of an earlier prepare, which the initialisation below would otherwise
        // overwrite. stop leaves the rings allocated.
        freeRings();
        struct RingSpec {
            MirroredRingBuffer* ring;
            size_t size;
            const char* invalid;
        };
        // The mic-in ring holds interleaved channels and needs room for all of them. With 8
        // channels it has at least 80000 bytes for blocks of 3840, the others 10000 for blocks of
        // 480: just over 20 blocks in each case.
        const RingSpec rings[] = {
            {&mMicInBuf, mMicChannels * kRingMinimum, "mMicInBuf.size is invalid"},
            {&mMicOutBuf, kRingMinimum, "mMicOutBuf.size is invalid"},
            {&mRecvInBuf, kRingMinimum, "mRecvInBuf.size is invalid"},
            {&mRecvOutBuf, kRingMinimum, "mRecvOutBuf.size is invalid"},
        };
        for (const RingSpec& spec : rings) {
            const OSStatus error = MirroredRingBufferInit(spec.ring, spec.size, true);
            if (error != kNoErr) PAVANE_RAISE(error, "MirroredRingBufferInit failed");
            if (spec.ring->size < spec.size) PAVANE_RAISE(kNoMemoryErr, spec.invalid);
        }
        // Conversion areas, sized once here so that no block allocates: a receive block grows
        // by at most 24000 / rate, and the converters give at most their own area.
        mRecvConverted.assign(2 * zorv::SampleRateConverter::kOutputBytes, 0);
        mMicConverted.assign(2 * zorv::SampleRateConverter::kOutputBytes, 0);

        // The canceller works at 24000, so at that rate neither converter is prepared. The target
        // rate is passed before the source rate: mUpSampler leads to 24000, mDownSampler back to
        // mSampleRate.
        if (mSampleRate != kEcnrRate) {
            OSStatus converter = mUpSampler.prepare(1, 2, kEcnrRate, static_cast<double>(mSampleRate));
            if (converter != kNoErr) PAVANE_RAISE(converter, "mUpSampler.prepare failed");
            converter = mDownSampler.prepare(1, 2, static_cast<double>(mSampleRate), kEcnrRate);
            if (converter != kNoErr) PAVANE_RAISE(converter, "mDownSampler.prepare failed");
            AUDIOLOG(kLogLevelInfo, "%s: Ready to sample rate converter.\n", "prepare");
            mConvertersInUse = true;
        }
        // Siri takes precedence over everything else. A call at 16000 uses converters and gets the
        // telephony mode; a call at 24000 gets it only with mIsVocoder set, and the FaceTime mode
        // otherwise.
        mUserMode = mIsSiri ? kSseUsecaseCarPlaySiri
                            : (mConvertersInUse || mIsVocoder ? kSseUsecaseCarPlayTelephony : kSseUsecaseCarPlayFaceTime);
        AUDIOLOG(kLogLevelInfo, "%s: Init SSE with usermode : %s(%d)\n", "prepare", userModeName(mUserMode), mUserMode);
        mSseShared = initSSE(mUserMode);
        if (mSseShared == nullptr) PAVANE_RAISE(kAudioStartErr, "initSSE failed");
        SSEProcessData& record = mSseShared->process;
        if (!mIsSiri) {
            SetABEmode(&record, mIsABEMode ? 1 : 0);
        }
        // These are the buffers that process copies into and out of without further tests, so a
        // null one must stop the set-up here.
        if (record.micIn[0] == nullptr || record.micIn[1] == nullptr || record.micIn[2] == nullptr)
            PAVANE_RAISE(kNoResourcesErr, "MicIn == null");
        if (record.refIn[0] == nullptr) PAVANE_RAISE(kNoResourcesErr, "RefIn[0] == null");
        if (record.refIn[1] == nullptr) PAVANE_RAISE(kNoResourcesErr, "RefIn[1] == null");
        if (record.recvIn[0] == nullptr) PAVANE_RAISE(kNoResourcesErr, "RecvIn[0] == null");
        if (record.micOut[0] == nullptr) PAVANE_RAISE(kNoResourcesErr, "MicOut[0] == null");
        if (record.recvOut[0] == nullptr) PAVANE_RAISE(kNoResourcesErr, "RecvOut[0] == null");
        // Without its data set the module fails every block; a call is better heard unprocessed
        // than not at all, and one line tells why.
        mPassThrough = record.handle == nullptr;
        mFailureLogged = mPassThrough;
        if (mPassThrough) {
            AUDIOLOG(kLogLevelError,
                     "%s: SSE has no data set for usermode %s(%d); the call's audio passes through unprocessed\n",
                     "prepare", userModeName(mUserMode), mUserMode);
        }
        // Set last, because the other methods take this flag as the sign that rings, converters
        // and module are usable.
        mIsPrepared = true;
        status = kNoErr;
    } catch (OSStatusError& error) {
        ECNR_REPORT(error, status);
        // Closes a module that was opened before the failure and leaves the object unprepared.
        stop();
    }
    return status;
}

// Opens the dump files and nothing else; it does not check that prepare has run. With debug off it
// just confirms that the canceller is enabled.
OSStatus NuanceECNR::start()
{
    OSStatus status = kUnknownErr;
    AUDIOLOG(kLogLevelInfo, "NuanceECNR::%s\n", "start");
    try {
        if (!mIsEnabled) PAVANE_RAISE(kNoResourcesErr, "mIsEnabled != true");
        const auto values = mDebugUtils->values();
        if (values->debug) {
            const std::string rate = std::to_string(mSampleRate / 1000);
            // The order must match the dump indices. The two null entries are recorded at the
            // stream's own rate, so their names are built below: 16000 gives
            // "recvInSrc_16kHz_1CH". The division by 1000 drops the remainder, so 44100 reads as
            // 44kHz.
            const char* names[kDumpCount] = {"micIn_24kHz_8CH", "recvIn_24kHz_1CH", "micOut_24kHz_1CH",
                                             "recvOut_24kHz_1CH", nullptr, "recvInSrc_24kHz_1CH",
                                             "micOutSrc_24kHz_1CH", nullptr};
            for (int i = 0; i < kDumpCount; ++i) {
                std::string name = names[i] != nullptr ? names[i]
                                                       : std::string(i == kRecvInSrc ? "recvInSrc_" : "micOutSrc_") +
                                                             rate + "kHz_1CH";
                mDumps[i].startPCMDump(name, values->dumpFileLocation, values->ecnrPcmDump);
            }
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        ECNR_REPORT(error, status);
    }
    return status;
}

void NuanceECNR::stop()
{
    AUDIOLOG(kLogLevelInfo, "NuanceECNR::%s\n", "stop");
    {
        // The flags change under the mutex that extractRecvOutBuffer waits with; otherwise that
        // thread could test the old value and miss the wake-up that follows.
        std::lock_guard<std::mutex> lock(mBufferMutex);
        mIsEnabled = false;
        mIsPrepared = false;
    }
    mBufferCond.notify_all();
    for (PCMDumpUtils& dump : mDumps) {
        dump.stopPCMDump();
    }
    if (mSseShared != nullptr) {
        closeSSE();
    }
    mSseShared = nullptr;
    AUDIOLOG(kLogLevelInfo, "NuanceECNR::%s: stream = %p\n", "stop", static_cast<void*>(this));
}

// Empties the rings without freeing them and forgets that blocks were processed or fetched. A
// thread waiting in extractRecvOutBuffer sees mIsFirstRecvOut cleared and returns 0. Rings without
// a buffer are skipped, so this may be called before prepare.
void NuanceECNR::resetBuffer()
{
    {
        std::lock_guard<std::mutex> lock(mBufferMutex);
        for (MirroredRingBuffer* ring : {&mMicInBuf, &mMicOutBuf, &mRecvInBuf, &mRecvOutBuf}) {
            if (ring->buffer != nullptr) {
                MirroredRingBufferReset(ring);
            }
        }
        mIsFirstBlock = false;
        mIsFirstRecvOut = false;
    }
    mBufferCond.notify_all();
}

bool NuanceECNR::isProcessed()
{
    std::lock_guard<std::mutex> lock(mBufferMutex);
    // Despite its name the flag is false until the first block is done and true from then on,
    // until resetBuffer clears it.
    return mIsFirstBlock;
}

// Makes room for length bytes by discarding whole units from the read side and returns the bytes
// discarded. The caller must hold mBufferMutex.
uint32_t NuanceECNR::dropOldest(MirroredRingBuffer& ring, size_t length, uint32_t unit)
{
    const uint32_t freeBytes = MirroredRingBufferGetBytesFree(&ring);
    if (freeBytes >= length) {
        return 0;
    }
    const uint32_t shortfall = static_cast<uint32_t>(length) - freeBytes;
    // Rounds the shortfall up to whole units: 10 missing bytes with a unit of 16 give (10 + 15) /
    // 16 * 16 = 16. The result is capped at what the ring holds, so a block larger than the ring
    // just empties it.
    const uint32_t drop = std::min((shortfall + unit - 1) / unit * unit, MirroredRingBufferGetBytesUsed(&ring));
    MirroredRingBufferReadAdvance(&ring, drop);
    return drop;
}

// Copies what fits and leaves out the tail of data that does not, so callers run dropOldest first.
// One memcpy is enough even across the ring's end, because the mirrored mapping makes the free
// space contiguous. The caller must hold mBufferMutex.
void NuanceECNR::append(MirroredRingBuffer& ring, const void* data, size_t length)
{
    const uint32_t count = std::min(static_cast<uint32_t>(length), MirroredRingBufferGetBytesFree(&ring));
    std::memcpy(MirroredRingBufferGetWritePtr(&ring), data, count);
    MirroredRingBufferWriteAdvance(&ring, count);
}

void NuanceECNR::insertMicInBuffer(const void* data, size_t length)
{
    OSStatus status = kNoErr;
    std::lock_guard<std::mutex> lock(mBufferMutex);
    try {
        if (!mIsPrepared) PAVANE_RAISE(kNoResourcesErr, "mIsPrepared != true");
        if (mMicInBuf.buffer == nullptr) PAVANE_RAISE(kNoResourcesErr, "mMicInBuf.buffer == null");
        // A completely full ring refuses the new data; a nearly full one gives up its oldest
        // frames below.
        if (MirroredRingBufferGetBytesFree(&mMicInBuf) == 0) PAVANE_RAISE(kNoResourcesErr, "freeBytes == 0");
        // Whole microphone frames go, so that every later frame keeps its channel order.
        const uint32_t dropped = dropOldest(mMicInBuf, length, kMicFrameBytes);
        if (dropped > 0) {
            AUDIOLOG(kLogLevelWarning, "%s: Mic-in buffer is full. Dropping %i bytes\n", "insertMicInBuffer",
                     static_cast<int>(dropped));
        }
        append(mMicInBuf, data, length);
    } catch (OSStatusError& error) {
        ECNR_REPORT(error, status);
    }
}

// Takes mono audio at the stream's rate and queues it at the canceller's rate. The conversion runs
// under mBufferMutex as well, so the other buffer methods wait for it.
void NuanceECNR::insertRecvInBuffer(const void* data, size_t length)
{
    OSStatus status = kNoErr;
    std::lock_guard<std::mutex> lock(mBufferMutex);
    try {
        if (!mIsPrepared) PAVANE_RAISE(kNoResourcesErr, "mIsPrepared != true");
        if (mRecvInBuf.buffer == nullptr) PAVANE_RAISE(kNoResourcesErr, "mRecvInBuf.buffer == null");
        const void* block = data;
        if (mConvertersInUse) {
            mDumps[kRecvInSrc].writePCMDump(static_cast<const unsigned char*>(data), length);
            const void* converted = nullptr;
            size_t convertedSize = 0;
            const OSStatus converter = mUpSampler.convertSampleRate(data, length, &converted, &convertedSize);
            if (converter != kNoErr) PAVANE_RAISE(converter, "mUpSampler.convertSampleRate failed");
            mDumps[kRecvInSrc24k].writePCMDump(static_cast<const unsigned char*>(converted), convertedSize);
            // The block grows to the canceller's rate; it goes into our own area, never back
            // into the caller's smaller buffer.
            const size_t expected = std::min(length * kEcnrRate / mSampleRate, mRecvConverted.size());
            // At 16000 a block of 320 bytes should become 320 * 24000 / 16000 = 480. Surplus from
            // the converter is cut off here, and a shortage is made up with silence.
            convertedSize = std::min(convertedSize, expected);
            const size_t padding = expected - convertedSize;
            if (padding > 0) {
                AUDIOLOG(kLogLevelWarning,
                         "%s: audio up src result byte is wrong!! expected bytes(%d) != resampled bytes(%d). "
                         "Insufficient data will be filled 0.\n",
                         "insertRecvInBuffer", static_cast<int>(expected), static_cast<int>(convertedSize));
            }
            // The silence goes in front of the converted audio: with 470 of 480 bytes delivered,
            // 10 zero bytes come first. The queued length thus stays that of the rate calculation.
            std::memset(mRecvConverted.data(), 0, padding);
            std::memcpy(mRecvConverted.data() + padding, converted, convertedSize);
            block = mRecvConverted.data();
            length = expected;
            // An odd length would shift each later 16-bit sample in the ring by one byte. At
            // 44100, 322 bytes give 175 after the division, of which 174 are kept.
            if (length % 2 != 0) {
                AUDIOLOG(kLogLevelWarning, "%s: Insert bytes is not even value(%d). Dropping 1 byte.\n",
                         "insertRecvInBuffer", static_cast<int>(length));
                --length;
            }
        }
        if (MirroredRingBufferGetBytesFree(&mRecvInBuf) == 0) PAVANE_RAISE(kNoResourcesErr, "freeBytes == 0");
        // With a unit of 1 exactly the missing bytes are dropped, with no rounding.
        const uint32_t dropped = dropOldest(mRecvInBuf, length, 1);
        if (dropped > 0) {
            AUDIOLOG(kLogLevelWarning, "%s: Recv-in buffer is full. Dropping %i bytes\n", "insertRecvInBuffer",
                     static_cast<int>(dropped));
        }
        append(mRecvInBuf, block, length);
    } catch (OSStatusError& error) {
        ECNR_REPORT(error, status);
    }
}

// Works through the queued blocks until the microphone or the receive ring has less than one; the
// remainder waits for the next call. Each round copies its input under the mutex, runs the module
// without it, and takes it again to queue the output.
void NuanceECNR::process()
{
    OSStatus status = kNoErr;
    try {
        if (!mIsPrepared) PAVANE_RAISE(kNoResourcesErr, "mIsPrepared != true");
        if (!mIsEnabled) PAVANE_RAISE(kNoResourcesErr, "mIsEnabled != true");
        SSEProcessData& record = mSseShared->process;
        const uint64_t micBlockBytes = mMicChannels * mBytesPerBlock;
        while (true) {
            std::unique_lock<std::mutex> lock(mBufferMutex);
            // The flag is tested again in each round, since stop may clear it while the mutex is
            // free.
            if (!mIsPrepared || MirroredRingBufferGetBytesUsed(&mMicInBuf) < micBlockBytes ||
                MirroredRingBufferGetBytesUsed(&mRecvInBuf) < mBytesPerBlock) {
                break;
            }
            const uint8_t* mic = MirroredRingBufferGetReadPtr(&mMicInBuf);
            mDumps[kMicIn].writePCMDump(mic, micBlockBytes);
            mDumps[kRecvIn].writePCMDump(MirroredRingBufferGetReadPtr(&mRecvInBuf), mBytesPerBlock);
            // The channel order of a microphone frame: 0 to 2 are microphones, 4 and 5 references.
            // Null marks channels 3, 6 and 7, which are skipped.
            int16_t* const targets[kMicFrameChannels] = {record.micIn[0], record.micIn[1], record.micIn[2], nullptr,
                                                         record.refIn[0], record.refIn[1], nullptr,         nullptr};
            for (uint64_t i = 0; i < mSampleFrames; ++i) {
                // Splits the interleaved samples into one array per channel. Channel 4 of frame 2
                // starts at byte 2 * 16 + 4 * 2 = 40.
                const uint8_t* frame = mic + i * kMicFrameBytes;
                for (uint32_t channel = 0; channel < kMicFrameChannels; ++channel) {
                    if (targets[channel] != nullptr) {
                        std::memcpy(&targets[channel][i], frame + channel * kMicSampleBytes, kMicSampleBytes);
                    }
                }
            }
            // Moves on only after the copy, because the space it frees may be overwritten by the
            // next insert.
            MirroredRingBufferReadAdvance(&mMicInBuf, static_cast<uint32_t>(mSampleFrames * kMicFrameBytes));
            std::memcpy(record.recvIn[0], MirroredRingBufferGetReadPtr(&mRecvInBuf), mBytesPerBlock);
            MirroredRingBufferReadAdvance(&mRecvInBuf, static_cast<uint32_t>(mBytesPerBlock));
            // Read while the mutex is still held, as resetBuffer may change the flag once it is
            // released.
            const bool first = !mIsFirstBlock;
            // The module runs without the mutex, so that the audio threads can insert and extract
            // in the meantime.
            lock.unlock();

            // Must precede the module call, which receives mDebugIO. exchangeDebugOut afterwards
            // sends what the module put there.
            exchangeDebugIn();
            if (first) {
                AUDIOLOG(kLogLevelInfo, "%s: First ECNR processing will start.\n", "process");
            }
            // In pass-through the module is not called, and -1 leads to the same copying as a real
            // failure. prepare has already set mFailureLogged then, so no second message appears.
            const int result = mPassThrough ? -1 : frameProcessSSE(&record, &mDebugIO);
            if (result != 0) {
                // Once per call: a module that fails does so for every 10 ms block. The block
                // goes on unprocessed instead of as the silence the module left.
                if (!mFailureLogged) {
                    AUDIOLOG(kLogLevelError, "%s: frameProcessSSE fail (0x%x)\n", "process",
                             static_cast<unsigned>(result));
                    mFailureLogged = true;
                }
                // Of the microphones only channel 0 is passed on, since the output is mono.
                std::memcpy(record.micOut[0], record.micIn[0], mBytesPerBlock);
                std::memcpy(record.recvOut[0], record.recvIn[0], mBytesPerBlock);
            }
            exchangeDebugOut();
            if (first) {
                AUDIOLOG(kLogLevelInfo, "%s: First ECNR processing done.\n", "process");
            }

            lock.lock();
            mDumps[kMicOut].writePCMDump(reinterpret_cast<const unsigned char*>(record.micOut[0]), mBytesPerBlock);
            // If nobody fetches the microphone output, its oldest bytes make way, so a late reader
            // gets the most recent audio.
            const uint32_t micDropped = dropOldest(mMicOutBuf, mBytesPerBlock, 1);
            if (micDropped > 0) {
                AUDIOLOG(kLogLevelWarning, "%s: Mic-out buffer is full. Dropping %i bytes\n", "process",
                         static_cast<int>(micDropped));
            }
            append(mMicOutBuf, record.micOut[0], mBytesPerBlock);
            // In Siri mode the module's receive output is not queued.
            if (!mIsSiri) {
                mDumps[kRecvOut].writePCMDump(reinterpret_cast<const unsigned char*>(record.recvOut[0]),
                                              mBytesPerBlock);
                // An earlier block is done but nobody has fetched receive output yet, so what is
                // queued would only delay playback. After three blocks without a fetch the ring
                // holds the third alone. Once fetching has begun, only the overflow is dropped.
                if (mIsFirstBlock && !mIsFirstRecvOut) {
                    MirroredRingBufferReset(&mRecvOutBuf);
                    AUDIOLOG(kLogLevelWarning,
                             "%s: Recv-out buffer is never used. Maybe ALSA output has delay. delay will clear.\n",
                             "process");
                } else {
                    const uint32_t dropped = dropOldest(mRecvOutBuf, mBytesPerBlock, 1);
                    if (dropped > 0) {
                        AUDIOLOG(kLogLevelWarning, "%s: Recv-out buffer is full. Dropping %i bytes\n", "process",
                                 static_cast<int>(dropped));
                    }
                }
                append(mRecvOutBuf, record.recvOut[0], mBytesPerBlock);
            }
            mBufferCond.notify_one();
            // Set at the end of the round, so that the tests above see whether an earlier block
            // was done, not this one.
            mIsFirstBlock = true;
        }
    } catch (OSStatusError& error) {
        ECNR_REPORT(error, status);
    }
}

// Does not wait: it returns the number of bytes written, or 0 when the output is short or a step
// fails. For a length of 3840 with 8 channels it takes 480 mono bytes, and at a stream rate of
// 16000 hands back 320.
size_t NuanceECNR::extractMicOutBuffer(void* data, size_t length)
{
    OSStatus status = kNoErr;
    std::lock_guard<std::mutex> lock(mBufferMutex);
    try {
        if (!mIsPrepared) PAVANE_RAISE(kNoResourcesErr, "mIsPrepared != true");
        if (mMicOutBuf.buffer == nullptr) PAVANE_RAISE(kNoResourcesErr, "mMicOutBuf.buffer == null");
        // The caller passes the size of its multi-channel capture; the output is mono.
        const size_t taken = length / mMicChannels;
        // Too little output is normal between two blocks, hence the silent form.
        if (MirroredRingBufferGetBytesUsed(&mMicOutBuf) < taken)
            PAVANE_RAISE_SILENT(kNoResourcesErr, "availableBytes < extractBytes");
        // The caller's buffer first serves as the converter's input and is then overwritten with
        // the converted audio.
        std::memcpy(data, MirroredRingBufferGetReadPtr(&mMicOutBuf), taken);
        MirroredRingBufferReadAdvance(&mMicOutBuf, static_cast<uint32_t>(taken));
        if (!mConvertersInUse) {
            return taken;
        }
        mDumps[kMicOutSrc24k].writePCMDump(static_cast<const unsigned char*>(data), taken);
        const void* converted = nullptr;
        size_t convertedSize = 0;
        const OSStatus converter = mDownSampler.convertSampleRate(data, taken, &converted, &convertedSize);
        if (converter != kNoErr) PAVANE_RAISE(converter, "mDownSampler.convertSampleRate failed");
        mDumps[kMicOutSrc].writePCMDump(static_cast<const unsigned char*>(converted), convertedSize);
        // Above 24000 the audio grows, so it is limited to the caller's buffer: 480 bytes become
        // 960 at 48000, which must not exceed length.
        size_t expected = std::min(taken * mSampleRate / kEcnrRate, length);
        if (expected % 2 != 0) {
            AUDIOLOG(kLogLevelWarning, "%s: Extract bytes is not even value(%d). Dropping 1 byte.\n",
                     "extractMicOutBuffer", static_cast<int>(expected));
            --expected;
        }
        convertedSize = std::min(convertedSize, expected);
        const size_t padding = expected - convertedSize;
        if (padding > 0) {
            AUDIOLOG(kLogLevelWarning,
                     "%s: audio down src result byte is wrong!! expected bytes(%d) != resampled bytes(%d). "
                     "Insufficient data will be filled 0.\n",
                     "extractMicOutBuffer", static_cast<int>(expected), static_cast<int>(convertedSize));
        }
        // As in insertRecvInBuffer, missing bytes become silence ahead of the audio.
        std::memset(data, 0, padding);
        std::memcpy(static_cast<uint8_t*>(data) + padding, converted, convertedSize);
        return expected;
    } catch (OSStatusError& error) {
        ECNR_REPORT(error, status);
    }
    return 0;
}

// Waits until enough receive output is queued and returns length, or 0 when resetBuffer or stop
// ended the wait.
size_t NuanceECNR::extractRecvOutBuffer(void* data, size_t length)
{
    OSStatus status = kNoErr;
    std::unique_lock<std::mutex> lock(mBufferMutex);
    try {
        if (!mIsFirstRecvOut) {
            AUDIOLOG(kLogLevelInfo, "NuanceECNR::%s called first.\n", "extractRecvOutBuffer");
            // Set before the wait: from now on process keeps its blocks queued and no longer
            // clears the ring each time.
            mIsFirstRecvOut = true;
        }
        // The comparison is strict: a request for 480 bytes goes on waiting with exactly 480
        // queued and is served once there are more. The two flags let resetBuffer and stop end the
        // wait without data.
        mBufferCond.wait(lock, [&] {
            return !mIsFirstRecvOut || !mIsPrepared ||
                   (mRecvOutBuf.buffer != nullptr && MirroredRingBufferGetBytesUsed(&mRecvOutBuf) > length);
        });
        // A reset is an expected end of the wait, so it is not reported as an error.
        if (!mIsFirstRecvOut) PAVANE_RAISE_SILENT(kNoErr, "mIsFirstRecvOut != true");
        if (!mIsPrepared) PAVANE_RAISE(kNoResourcesErr, "mIsPrepared != true");
        std::memcpy(data, MirroredRingBufferGetReadPtr(&mRecvOutBuf), length);
        MirroredRingBufferReadAdvance(&mRecvOutBuf, static_cast<uint32_t>(length));
        return length;
    } catch (OSStatusError& error) {
        ECNR_REPORT(error, status);
    }
    return 0;
}

// Fetches bytes from the connected debug tool for the coming module call. The connection is logged
// only when its state changes, not at each block.
void NuanceECNR::exchangeDebugIn()
{
    OSStatus status = kNoErr;
    try {
        if (mSseShared == nullptr) PAVANE_RAISE(kNoResourcesErr, "mSseShared == nullptr");
        SSEDebugLink& link = mSseShared->debug;
        const int32_t state = link.connected.load();
        if (state != mLastClientState) {
            AUDIOLOG(kLogLevelWarning, "%s: Client is %s\n", "process", state == 1 ? "connected" : "disconnected");
            mLastClientState = state;
        }
        // Bytes of the tool go to the library once: an earlier frame's input is not replayed.
        mDebugIO.inLength = 0;
        mDebugIO.outLength = 0;
        if (state != 1) {
            return;
        }
        // Acquire order keeps the accesses to the ring from moving ahead of the load of its
        // pointer.
        Ringbuffer* rx = __atomic_load_n(&link.rxRing, __ATOMIC_ACQUIRE);
        const int count = extractFromRingbuffer(rx, reinterpret_cast<char*>(mDebugData), kDebugHalf);
        // Both lengths are 0 already, so after a failed read the module simply gets no debug
        // input.
        if (count < 0) {
            AUDIOLOG(kLogLevelError, "%s: Ringbuffer fail\n", "process");
            return;
        }
        if (count > 0) {
            AUDIOLOG(kLogLevelTrace, "%s: Available DebugInBytes = %d bytes\n", "process", count);
        }
        // Offers the first half of mDebugData as input with count valid bytes and the second half
        // as empty output space. The output length starts at 0, so nothing is sent unless the
        // module sets it.
        mDebugIO = SseDebugIO{kDebugHalf, static_cast<uint32_t>(count), mDebugData, kDebugHalf, 0,
                              mDebugData + kDebugHalf};
    } catch (OSStatusError& error) {
        ECNR_REPORT(error, status);
    }
}

void NuanceECNR::exchangeDebugOut()
{
    if (mSseShared == nullptr || mSseShared->debug.connected.load() != 1 || mDebugIO.outLength <= 0) {
        return;
    }
    SSEDebugLink& link = mSseShared->debug;
    // Limits the length to the output half, so that nothing beyond mDebugData is read.
    const int length = std::min<int>(mDebugIO.outLength, static_cast<int>(kDebugHalf));
    AUDIOLOG(kLogLevelTrace, "%s: Available DebugOutBytes = %d bytes\n", "process", length);
    Ringbuffer* tx = __atomic_load_n(&link.txRing, __ATOMIC_ACQUIRE);
    const int taken = insertIntoRingbuffer(tx, reinterpret_cast<const char*>(mDebugIO.out), length);
    // A negative result counts as nothing taken: of 100 bytes, a result of 60 reports 40 dropped
    // and a result of -1 reports all 100.
    if (taken < length) {
        AUDIOLOG(kLogLevelError, "%s: tx ringbuffer full. Dropping %i bytes\n", "process",
                 length - std::max(taken, 0));
    }
    // Posted even after a partial insert, so that the other side is woken for the bytes that did
    // fit.
    sem_t* semaphore = __atomic_load_n(&link.txSema, __ATOMIC_ACQUIRE);
    if (semaphore == nullptr || sseDbgSemaPost(semaphore) != 0) {
        AUDIOLOG(kLogLevelError, "%s: processThread() : sem_post fail, %s\n", "process", std::strerror(errno));
    }
}

// Takes mBufferMutex itself, so it must not be called with that mutex held.
void NuanceECNR::freeRings()
{
    std::lock_guard<std::mutex> lock(mBufferMutex);
    for (MirroredRingBuffer* ring : {&mMicInBuf, &mMicOutBuf, &mRecvInBuf, &mRecvOutBuf}) {
        MirroredRingBufferFree(ring);
    }
}

void NuanceECNR::initSseDebug()
{
    const int error = initDebugInterface(kSseUsecaseCarPlayTelephony);
    // Written at error level whatever the outcome, so the line alone does not mean failure; the
    // err value tells.
    AUDIOLOG(kLogLevelError, "%s (err = %d)\n", "initSseDebug", error);
}
