#pragma once

// Echo cancellation and noise reduction of HiCar calls over the SSE module: blocks of the car's
// eight-channel microphone array (microphones 0 to 2, echo references 4 and 5) and of the phone's
// downlink go in, the cleaned microphone signal and the processed downlink come out. The SSE
// library's debug data travel between the debug link's rings and the library with every block.
// Used from one thread at a time (the echo-cancelling capture's).

#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/media/HiCarDumpUtil.h"
#include "morvin/impl/media/ecnr/sse_integration_rtk52.h"
#include "samplerate/SampleRateConverter.h"

#include <cstdint>

namespace morvin {

class HiCarNuanceECNR {
public:
    static constexpr unsigned long kBufferBytes = 10000;
    static constexpr std::uint32_t kDebugAreaBytes = 8192;
    static constexpr int kInputChannels = 8;

    HiCarNuanceECNR();
    ~HiCarNuanceECNR();
    HiCarNuanceECNR(const HiCarNuanceECNR&) = delete;
    HiCarNuanceECNR& operator=(const HiCarNuanceECNR&) = delete;

    void setSampleFrames(unsigned long frames);
    unsigned long getSampleFrames();
    void setMicChannels(unsigned int channels);
    void setBytesPerFrame(unsigned long bytes);
    void setSampleRate(unsigned long rate);
    void setEnable(bool enable);
    bool isEnabled() const { return mIsEnabled; }
    bool isProcessed() const { return mIsProcessed; }
    // Opens the SSE module's debug link for the telephony use case; its result.
    int initSseDebug();

    // 0 when the canceller is ready, 255 otherwise.
    int prepare();
    int start();
    void stop();
    void release();

    void insertMicInBuffer(const unsigned char* data, unsigned long length);
    void insertRecvInBuffer(const unsigned char* data, unsigned long length);
    void process();
    // The bytes copied.
    unsigned long extractMicOutBuffer(unsigned char* destination, unsigned long length);
    unsigned long extractRecvOutBuffer(unsigned char* destination, unsigned long length);

private:
    struct Buffer {
        unsigned char* buffer = nullptr;
        unsigned long bytes = 0;
    };

    void freeBuffers();
    void extractSseDebugBufferIn();
    void insertSseDebugBufferOut();

    SSEShared* mSseShared = nullptr;
    SseDebugIO mDebugIO{};
    std::uint8_t mDebugArea[2 * kDebugAreaBytes] = {};
    std::int32_t mLastConnected = -1;
    Buffer mMicInBuf;
    Buffer mMicOutBuf;
    Buffer mRecvInBuf;
    Buffer mRecvOutBuf;
    zorv::SampleRateConverter mUpSampler{kLogChannel};
    zorv::SampleRateConverter mDownSampler{kLogChannel};
    unsigned long mSampleFrames = 0;
    unsigned long mSampleBytes = 0;
    unsigned long mBytesPerFrame = 0;
    unsigned long mSampleRate = 0;
    std::uint32_t mMicChannels = 1;
    bool mIsEnabled = false;
    bool mIsPrepared = false;
    bool mIsProcessed = false;
    bool mConvertRecvIn = true;
    HiCarDumpUtil mMicInDump;
    HiCarDumpUtil mMicOutDump;
    HiCarDumpUtil mRecvInDump;
    HiCarDumpUtil mRecvOutDump;
    HiCarDumpUtil mRecvInBeforeDump;
    HiCarDumpUtil mRecvInAfterDump;
};

} // namespace morvin
