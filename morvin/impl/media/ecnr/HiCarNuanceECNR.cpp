// Echo cancellation and noise reduction of HiCar calls over the SSE module.

#include "morvin/impl/media/ecnr/HiCarNuanceECNR.h"

#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/media/MediaSettings.h"
#include "morvin/impl/media/ecnr/sse_main.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace morvin {

// Passes call audio block by block through the SSE library. The setters describe the format,
// prepare allocates the block buffers and opens the library, and start needs setEnable(true)
// before it opens the dumps. For each block the insert methods fill the input buffers, process
// moves them through the library's channel buffers, and the extract methods copy the results out.
// The record that initSSE returns is shared by these steps and by the debug exchange around each
// library call. After stop, both setEnable and prepare are needed before blocks are processed
// again.
HiCarNuanceECNR::HiCarNuanceECNR()
{
    MLOG(kLogNormal, "HiCarNuanceECNR::%s", "HiCarNuanceECNR");
}

HiCarNuanceECNR::~HiCarNuanceECNR()
{
    // The pointer is null after stop or release, so a session they closed is not closed a second
    // time.
    if (mSseShared != nullptr) {
        closeSSE();
        mSseShared = nullptr;
    }
    freeBuffers();
    MLOG(kLogNormal, "HiCarNuanceECNR::%s", "~HiCarNuanceECNR");
}

// Takes full effect only through prepare, which derives mSampleBytes from it; process uses both
// values, so they must not drift apart.
void HiCarNuanceECNR::setSampleFrames(unsigned long frames)
{
    mSampleFrames = frames;
    MLOG(kLogNormal, "mSampleFrames = %lu", mSampleFrames);
}

unsigned long HiCarNuanceECNR::getSampleFrames()
{
    MLOG(kLogNormal, "mSampleFrames = %lu", mSampleFrames);
    return mSampleFrames;
}

// Set before prepare: the microphone buffer is sized with this count, and insertMicInBuffer later
// uses the same count as its limit.
void HiCarNuanceECNR::setMicChannels(unsigned int channels)
{
    mMicChannels = channels;
    MLOG(kLogNormal, "mMicChannels = %d", mMicChannels);
}

void HiCarNuanceECNR::setBytesPerFrame(unsigned long bytes)
{
    mBytesPerFrame = bytes;
    MLOG(kLogNormal, "mBytesPerFrame = %lu", mBytesPerFrame);
}

void HiCarNuanceECNR::setSampleRate(unsigned long rate)
{
    mSampleRate = rate;
    MLOG(kLogNormal, "mSampleRate = %lu", mSampleRate);
}

// Checked by start and again by process for each block; stop clears it.
void HiCarNuanceECNR::setEnable(bool enable)
{
    mIsEnabled = enable;
    MLOG(kLogNormal, "mIsEnabled = %s", enable ? "true" : "false");
}

void HiCarNuanceECNR::freeBuffers()
{
    for (Buffer* buffer : {&mMicInBuf, &mMicOutBuf, &mRecvInBuf, &mRecvOutBuf}) {
        std::free(buffer->buffer);
        // A null pointer makes a repeated call harmless and is what the insert and extract methods
        // test before they copy.
        buffer->buffer = nullptr;
        buffer->bytes = 0;
    }
}

// The four format setters must have run with nonzero values. mIsPrepared is set as the last step,
// after the buffers, the session and its channel pointers have been checked.
int HiCarNuanceECNR::prepare()
{
    MLOG(kLogNormal, "prepare");
    const std::pair<unsigned long, const char*> parameters[] = {
        {mSampleRate, "parameter error, mSampleRate == 0"},
        {mSampleFrames, "parameter error, mSampleFrames == 0"},
        {mBytesPerFrame, "parameter error, mBytesPerFrame == 0"},
        {mMicChannels, "parameter error, mMicChannels == 0"},
    };
    for (const auto& parameter : parameters) {
        if (parameter.first == 0) {
            MLOG(kLogFailure, "%s", parameter.second);
            return 255;
        }
    }
    // Size of one channel's block, not of the whole array's: 256 frames of 2 bytes give 512.
    // mBytesPerFrame therefore counts one sample of one channel.
    mSampleBytes = mSampleFrames * mBytesPerFrame;
    MLOG(kLogNormal, "mSampleBytes = %lu ", mSampleBytes);
    // Buffers of an earlier preparation are let go first.
    freeBuffers();
    // Only the microphone input is interleaved, so it gets kBufferBytes for each channel, 80000
    // bytes with 8 channels; the other three hold a single channel.
    const std::pair<Buffer*, unsigned long> buffers[] = {
        {&mMicInBuf, mMicChannels * kBufferBytes}, {&mMicOutBuf, kBufferBytes},
        {&mRecvInBuf, kBufferBytes},               {&mRecvOutBuf, kBufferBytes}};
    const char* const failures[] = {"mMicInBuf malloc failed", "mMicOutBuf malloc failed", "mRecvInBuf malloc failed",
                                    "mRecvOutBuf malloc failed"};
    for (std::size_t i = 0; i < 4; ++i) {
        // Zeroed memory lets process feed silence as the downlink until a first block has been
        // inserted. If a later allocation fails, the earlier buffers stay until the next prepare,
        // release or the destructor frees them.
        buffers[i].first->buffer = static_cast<unsigned char*>(std::calloc(buffers[i].second, 1));
        if (buffers[i].first->buffer == nullptr) {
            MLOG(kLogFailure, "%s", failures[i]);
            return 255;
        }
    }
    if (mSampleRate != 24000) {
        if (mUpSampler.prepare(1, 2, 24000, static_cast<double>(mSampleRate)) != 0) {
            MLOG(kLogFailure, "mUpSampler.prepare failed");
        }
        if (mDownSampler.prepare(1, 2, static_cast<double>(mSampleRate), 24000) != 0) {
            MLOG(kLogFailure, "mDownSampler.prepare failed");
        }
        MLOG(kLogNormal, "Ready to sample rate converter.");
        // Tells insertRecvInBuffer to pass each downlink block through mUpSampler before storing
        // it.
        mConvertRecvIn = true;
    } else {
        // The downlink is at the SSE library's rate already: it goes in unconverted.
        mConvertRecvIn = false;
    }
    MLOG(kLogNormal, "Init SSE with usermode : %s(%d)", "Telephony", 2);
    mSseShared = initSSE(2);
    if (mSseShared == nullptr) {
        MLOG(kLogFailure, "initSSE failed");
        return 255;
    }
    const SSEProcessData& record = mSseShared->process;
    // The eight channel pointers that process copies through without a further test: three
    // microphones, two references, the downlink input and the two outputs.
    const std::pair<const void*, const char*> channels[] = {
        {record.micIn[0], "MicIn == null"},      {record.micIn[1], "MicIn == null"},
        {record.micIn[2], "MicIn == null"},      {record.refIn[0], "RefIn[0] == null"},
        {record.refIn[1], "RefIn[1] == null"},   {record.recvIn[0], "RecvIn[0] == null"},
        {record.micOut[0], "MicOut[0] == null"}, {record.recvOut[0], "RecvOut[0] == null"},
    };
    for (const auto& channel : channels) {
        if (channel.first == nullptr) {
            MLOG(kLogFailure, "%s", channel.second);
            return 255;
        }
    }
    mIsPrepared = true;
    return 0;
}

int HiCarNuanceECNR::start()
{
    MLOG(kLogNormal, "start");
    // Opens dumps only; no thread is started here, and the blocks advance when the caller invokes
    // process.
    if (!mIsEnabled) {
        MLOG(kLogFailure, "mIsEnabled != true");
        return 255;
    }
    // The names stay those of the SSE library's rate and the array's channels.
    const std::string directory = dumpDirectory();
    mMicInDump.startPCMDump("micIn_24kHz_8CH", directory);
    mMicOutDump.startPCMDump("micOut_24kHz_1CH", directory);
    mRecvInDump.startPCMDump("recvIn_24kHz_1CH", directory);
    mRecvOutDump.startPCMDump("recvOut_24kHz_1CH", directory);
    mRecvInBeforeDump.startPCMDump("recvInSrcBefore_24kHz_1CH", directory);
    mRecvInAfterDump.startPCMDump("recvInSrcAfter_24kHz_1CH", directory);
    return 0;
}

void HiCarNuanceECNR::stop()
{
    MLOG(kLogNormal, "stop start");
    // With both flags down, the insert, process and extract methods refuse their work. The buffers
    // stay allocated until release or the next prepare.
    mIsEnabled = false;
    mIsPrepared = false;
    for (HiCarDumpUtil* dump :
         {&mMicInDump, &mMicOutDump, &mRecvInDump, &mRecvOutDump, &mRecvInBeforeDump, &mRecvInAfterDump}) {
        dump->stopPCMDump();
    }
    closeSSE();
    mSseShared = nullptr;
}

void HiCarNuanceECNR::release()
{
    // After stop only the buffers are left to free; without a preceding stop the session is closed
    // here as well.
    if (mSseShared != nullptr) {
        closeSSE();
        mSseShared = nullptr;
    }
    freeBuffers();
    MLOG(kLogNormal, "release");
}

// Replaces the stored block rather than appending to it, so the caller delivers a whole block of
// interleaved channels at once.
void HiCarNuanceECNR::insertMicInBuffer(const unsigned char* data, unsigned long length)
{
    if (!mIsPrepared) {
        MLOG(kLogFailure, "mIsPrepared != true");
        return;
    }
    if (mMicInBuf.buffer == nullptr) {
        MLOG(kLogFailure, "mMicInBuf.buffer == null");
        return;
    }
    if (length == 0) {
        MLOG(kLogNormal, "micinBytes = 0");
        // An empty block makes process return early, since mSampleBytes is nonzero after prepare.
        mMicInBuf.bytes = 0;
        return;
    }
    // Anything beyond the allocated size is dropped.
    length = std::min(length, mMicChannels * kBufferBytes);
    std::memcpy(mMicInBuf.buffer, data, length);
    mMicInBuf.bytes = length;
}

void HiCarNuanceECNR::insertRecvInBuffer(const unsigned char* data, unsigned long length)
{
    if (!mIsPrepared) {
        MLOG(kLogFailure, "mIsPrepared != true");
        return;
    }
    if (mRecvInBuf.buffer == nullptr) {
        MLOG(kLogFailure, "mRecvInBuf == null");
        return;
    }
    if (length == 0) {
        MLOG(kLogNormal, "recvinBytes = 0");
    }
    const unsigned char* stored = data;
    unsigned long storedBytes = length;
    if (mConvertRecvIn) {
        mRecvInBeforeDump.writePCMDump(data, length);
        const void* output = nullptr;
        std::size_t convertedBytes = 0;
        // The length after conversion differs from the input's, so from here on the block is
        // measured by convertedBytes.
        mUpSampler.convertSampleRate(data, length, &output, &convertedBytes);
        const auto* converted = static_cast<const unsigned char*>(output);
        mRecvInAfterDump.writePCMDump(converted, convertedBytes);
        stored = converted;
        // A null result counts as an empty block, which keeps the copy below from reading through
        // it.
        storedBytes = converted != nullptr ? convertedBytes : 0;
    }
    storedBytes = std::min(storedBytes, kBufferBytes);
    if (storedBytes > 0) {
        std::memcpy(mRecvInBuf.buffer, stored, storedBytes);
    }
    mRecvInBuf.bytes = storedBytes;
}

void HiCarNuanceECNR::process()
{
    if (!mIsPrepared) {
        MLOG(kLogFailure, "mIsPrepared != true");
        return;
    }
    if (!mIsEnabled) {
        MLOG(kLogFailure, "mIsEnabled != true");
        return;
    }
    // Cleared before the length check, so that after a skipped block extractRecvOutBuffer returns
    // 0 instead of handing out the previous downlink again.
    mRecvOutBuf.bytes = 0;
    if (mMicInBuf.bytes < mSampleBytes) {
        return;
    }
    mMicInDump.writePCMDump(mMicInBuf.buffer, mSampleBytes * mMicChannels);
    mRecvInDump.writePCMDump(mRecvInBuf.buffer, mSampleBytes);
    SSEProcessData& record = mSseShared->process;
    // De-interleave the array: microphones 0 to 2 and the references 4 and 5; 3, 6 and 7 are not
    // used. The copies stay within one frame of the block the capture delivered.
    const unsigned long frameBytes = kInputChannels * mBytesPerFrame;
    // With 2-byte samples an array frame is 16 bytes: a full block of 4096 bytes gives 256 frames,
    // one of 1024 bytes only 64.
    const unsigned long frames = std::min(mSampleFrames, mMicInBuf.bytes / frameBytes);
    // Seen as bytes, the channel buffers can be addressed with the byte offsets used in the loop.
    auto* micIn = reinterpret_cast<std::uint8_t* const*>(record.micIn);
    auto* refIn = reinterpret_cast<std::uint8_t* const*>(record.refIn);
    for (unsigned long i = 0; i < frames; ++i) {
        const unsigned char* frame = mMicInBuf.buffer + i * frameBytes;
        for (int channel = 0; channel < 3; ++channel) {
            // With 2-byte samples, channel 2 of frame 3 is read at byte 3 * 16 + 4 = 52 and
            // written at byte 6 of its own buffer.
            std::memcpy(micIn[channel] + 2 * i, frame + channel * mBytesPerFrame, mBytesPerFrame);
        }
        std::memcpy(refIn[0] + 2 * i, frame + 4 * mBytesPerFrame, mBytesPerFrame);
        std::memcpy(refIn[1] + 2 * i, frame + 5 * mBytesPerFrame, mBytesPerFrame);
    }
    std::memcpy(record.recvIn[0], mRecvInBuf.buffer, mSampleBytes);
    if (!mIsProcessed) {
        MLOG(kLogNormal, "First ECNR processing will start.");
    }
    // Debug input has to be fetched before the library call that consumes it, and the output sent
    // after the call that produces it.
    extractSseDebugBufferIn();
    const int result = frameProcessSSE(&record, &mDebugIO);
    if (result != 0) {
        MLOG(kLogFailure, "frameProcessSSE fail (0x%x)", static_cast<unsigned>(result));
    }
    insertSseDebugBufferOut();
    // Nothing resets mIsProcessed, so the two "First" messages appear for one block in the
    // object's life, even across stop and prepare.
    if (!mIsProcessed) {
        MLOG(kLogNormal, "First ECNR processing done.");
    }
    mMicOutDump.writePCMDump(reinterpret_cast<const std::uint8_t*>(record.micOut[0]), mSampleBytes);
    // The results are copied into the object's own buffers, where the extract methods find them
    // without touching the library's record.
    std::memcpy(mMicOutBuf.buffer, record.micOut[0], mSampleBytes);
    mRecvOutDump.writePCMDump(reinterpret_cast<const std::uint8_t*>(record.recvOut[0]), mSampleBytes);
    std::memcpy(mRecvOutBuf.buffer, record.recvOut[0], mSampleBytes);
    mMicOutBuf.bytes = mSampleBytes;
    mRecvOutBuf.bytes = mSampleBytes;
    mIsProcessed = true;
}

unsigned long HiCarNuanceECNR::extractMicOutBuffer(unsigned char* destination, unsigned long length)
{
    if (!mIsPrepared) {
        MLOG(kLogFailure, "mIsPrepared != true");
        return 0;
    }
    if (mMicOutBuf.buffer == nullptr) {
        MLOG(kLogFailure, "mMicOutBuf.buffer == null");
        return 0;
    }
    // length is the size of the caller's interleaved block, while the cleaned signal is one
    // channel: 4096 bytes with 8 channels yield 512. The mIsPrepared test comes first because
    // prepare rejects a channel count of zero, the divisor here.
    const unsigned long bytes = std::min(length / mMicChannels, kBufferBytes);
    if (length >= mMicChannels) {
        std::memcpy(destination, mMicOutBuf.buffer, bytes);
    }
    return bytes;
}

// The destination needs room for mSampleBytes bytes; the second argument takes no part in the
// result.
unsigned long HiCarNuanceECNR::extractRecvOutBuffer(unsigned char* destination, unsigned long)
{
    if (!mIsPrepared) {
        MLOG(kLogFailure, "mIsPrepared != true");
        return 0;
    }
    if (mRecvOutBuf.buffer == nullptr) {
        MLOG(kLogFailure, "mRecvOutBuf.buffer == null");
        return 0;
    }
    if (mRecvOutBuf.bytes == 0) {
        return 0;
    }
    const unsigned long bytes = std::min(mRecvOutBuf.bytes, mSampleBytes);
    std::memcpy(destination, mRecvOutBuf.buffer, bytes);
    return bytes;
}

void HiCarNuanceECNR::extractSseDebugBufferIn()
{
    if (mSseShared == nullptr) {
        MLOG(kLogFailure, "mSseShared == nullptr");
        return;
    }
    // Loaded once, so the log message and the decision below rest on the same value.
    const std::int32_t connected = mSseShared->debug.connected.load();
    // mLastConnected starts at -1, so the first block reports a state of 0 or 1; afterwards only a
    // change is logged.
    if (connected != mLastConnected) {
        mLastConnected = connected;
        MLOG(plumex::kTraceWarning, "Client is %s", connected == 1 ? "connected" : "disconnected");
    }
    if (connected != 1) {
        return;
    }
    const int taken = extractFromRingbuffer(mSseShared->debug.rxRing, reinterpret_cast<char*>(mDebugArea),
                                            static_cast<int>(kDebugAreaBytes));
    // Tested before the cast below, which would turn a negative result into a huge unsigned
    // length.
    if (taken < 0) {
        MLOG(kLogFailure, "Ringbuffer fail");
        return;
    }
    if (taken > 0) {
        MLOG(kLogNormal, "Available DebugInBytes = %d bytes", taken);
    }
    // mDebugArea is split in two halves of 8192 bytes: the first carries data to the library, the
    // second, from offset 8192, receives its answer.
    mDebugIO.inCapacity = kDebugAreaBytes;
    mDebugIO.inLength = static_cast<std::uint32_t>(taken);
    mDebugIO.in = mDebugArea;
    mDebugIO.outCapacity = kDebugAreaBytes;
    mDebugIO.out = mDebugArea + kDebugAreaBytes;
}

void HiCarNuanceECNR::insertSseDebugBufferOut()
{
    if (mSseShared == nullptr) {
        MLOG(kLogFailure, "mSseShared == nullptr");
        return;
    }
    if (mSseShared->debug.connected.load() != 1 || mDebugIO.outLength <= 0) {
        return;
    }
    const int available = mDebugIO.outLength;
    MLOG(kLogNormal, "Available DebugOutBytes = %d bytes", available);
    const int taken = insertIntoRingbuffer(mSseShared->debug.txRing, reinterpret_cast<const char*>(mDebugIO.out),
                                           available);
    if (taken < available) {
        // A negative result counts as nothing accepted: of 300 bytes offered, a result of 200
        // means 100 dropped, and -1 means all 300.
        MLOG(kLogFailure, "tx ringbuffer full. Dropping %i bytes", available - std::max(taken, 0));
    }
    // Reset so that the next block does not send the same bytes again if the library writes none.
    mDebugIO.outLength = 0;
    // Posted after the insertion, so a waiter that wakes finds the bytes already in the ring.
    if (sseDbgSemaPost(mSseShared->debug.txSema) != 0) {
        MLOG(kLogFailure, "processThread() : sem_post fail, %s", std::strerror(errno));
    }
}

// Neither prepare nor start calls this; the owner opens the debug link itself. The use case has
// the same value, 2, that prepare passes to initSSE.
int HiCarNuanceECNR::initSseDebug()
{
    constexpr unsigned kTelephonyUseCase = 2;
    const int error = initDebugInterface(kTelephonyUseCase);
    MLOG(kLogFailure, "(err = %d)", error);
    return error;
}

} // namespace morvin
