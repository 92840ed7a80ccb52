#pragma once

// Echo cancellation and noise reduction of one CarPlay call or Siri stream through the SSE
// module, which works at 24000 Hz on blocks of 256 samples. The capture thread puts microphone
// frames (8 interleaved 16-bit channels) and the phone's downlink in, processes and takes the
// cleaned microphone out; the phone's playback thread takes the processed downlink out. Four
// rings decouple the two threads; streams at another rate are converted on the way in and out.

#include "libbramble/Sources/Sorrel2022/AudioStatus.h"
#include "libbramble/Sources/Sorrel2022/DebugUtils.h"
#include "libbramble/Sources/Sorrel2022/PCMDumpUtils.h"
#include "morvin/impl/media/ecnr/sse_integration_rtk52.h"
#include "platform/airplay/RingBuffer.h"
#include "samplerate/SampleRateConverter.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class NuanceECNR {
public:
    NuanceECNR();
    ~NuanceECNR();
    NuanceECNR(const NuanceECNR&) = delete;
    NuanceECNR& operator=(const NuanceECNR&) = delete;

    void setSampleRate(uint64_t rate);
    void setSampleFrames(uint64_t frames);
    void setBytesPerFrame(uint64_t bytes);
    void setMicChannels(uint32_t channels);
    void setSiri(bool siri);
    void setABEMode(bool on);
    void setEnable(bool enable);
    bool isEnabled() const { return mIsEnabled.load(); }
    uint64_t getSampleFrames() const;
    bool isSiri() const { return mIsSiri; }
    bool isABEMode() const { return mIsABEMode; }
    uint32_t micChannels() const { return mMicChannels; }

    OSStatus prepare();
    OSStatus start();
    void stop();
    void resetBuffer();
    bool isProcessed();

    void insertMicInBuffer(const void* data, size_t length);
    void insertRecvInBuffer(const void* data, size_t length);
    void process();
    size_t extractMicOutBuffer(void* data, size_t length);
    // Waits until more than `length` bytes of processed downlink are held; 0 when the buffers
    // were reset or the canceller stopped meanwhile.
    size_t extractRecvOutBuffer(void* data, size_t length);

    // The SSE module's debug link, set up once per process.
    static void initSseDebug();

    // The call carries a vocoder sample rate (written by the audio engine before prepare).
    bool mIsVocoder = false;
    // The SSE user mode prepare chose (4 Siri, 2 telephony, 3 FaceTime audio); 0 before.
    int userMode() const { return mUserMode; }

private:
    enum Dump { kMicIn, kRecvIn, kMicOut, kRecvOut, kRecvInSrc, kRecvInSrc24k, kMicOutSrc24k, kMicOutSrc, kDumpCount };

    void exchangeDebugIn();
    void exchangeDebugOut();
    void freeRings();
    // Makes room for `length` bytes, dropping the oldest `unit`-byte pieces; the bytes dropped.
    static uint32_t dropOldest(MirroredRingBuffer& ring, size_t length, uint32_t unit);
    static void append(MirroredRingBuffer& ring, const void* data, size_t length);

    SSEShared* mSseShared = nullptr;
    SseDebugIO mDebugIO{};
    uint8_t mDebugData[16384] = {};
    int32_t mLastClientState = -1;
    // Guards the ring buffers below for mBufferCond: the audio input and output threads insert and
    // extract, stop and reset clear them; a leaf.
    std::mutex mBufferMutex;
    std::condition_variable mBufferCond;
    MirroredRingBuffer mMicInBuf{};
    MirroredRingBuffer mMicOutBuf{};
    MirroredRingBuffer mRecvInBuf{};
    MirroredRingBuffer mRecvOutBuf{};
    uint64_t mSampleFrames = 0;
    uint64_t mBytesPerBlock = 0;
    uint64_t mBytesPerFrame = 0;
    uint64_t mSampleRate = 0;
    uint32_t mMicChannels = 1;
    std::atomic<bool> mIsEnabled{false};
    std::atomic<bool> mIsPrepared{false};
    bool mIsFirstBlock = false;
    bool mIsFirstRecvOut = false;
    bool mIsSiri = false;
    std::atomic<bool> mIsABEMode{true};
    bool mConvertersInUse = false;
    // Set at prepare when the SSE module has no data set for this call's user mode: the call's
    // audio passes through unprocessed and the module is not asked at all.
    bool mPassThrough = false;
    // A failed block of this call was logged; later failures pass through silently.
    bool mFailureLogged = false;
    int mUserMode = 0;
    // Under the plug-in's trace channel, with the plug-in's statuses: a conversion before the
    // preparation answers a quiet "no resources", a failed preparation "did not start", a failed
    // step "unsupported".
    static constexpr zorv::SampleRateConverter::Codes kConverterCodes{kNoResourcesErr, false, kAudioStartErr,
                                                                      kUnsupportedErr};
    zorv::SampleRateConverter mUpSampler{2048, kConverterCodes};
    zorv::SampleRateConverter mDownSampler{2048, kConverterCodes};
    std::vector<uint8_t> mRecvConverted; // the up-converted receive block, zero-padded in front
    std::vector<uint8_t> mMicConverted;  // the down-converted microphone block
    std::shared_ptr<DebugUtils> mDebugUtils;
    PCMDumpUtils mDumps[kDumpCount];
};
