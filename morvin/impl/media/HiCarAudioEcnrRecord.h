#pragma once

// The car's microphone array for the phone's calls (channel 268): eight channels captured through
// the sound library, echo-cancelled with the phone's downlink as reference, and the cleaned mono
// signal sent to the phone. The downlink frames reach it as speaker data: cached while a capture
// runs (the canceller's receive input) and sent on through a rate converter otherwise.

#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/media/AudioTypes.h"
#include "morvin/impl/media/HiCarDumpUtil.h"
#include "morvin/impl/media/MicInputThread.h"
#include "morvin/impl/media/ecnr/HiCarNuanceECNR.h"
#include "samplerate/SampleRateConverter.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace morvin {

class HiCarAudioEcnrRecord {
public:
    static constexpr unsigned kCaptureBufferBytes = 33792;
    static constexpr unsigned kBufferFrames = 2048;
    static constexpr unsigned kPeriodFrames = 256;
    static constexpr unsigned kArrayChannels = 8;
    static constexpr unsigned kDownlinkBufferBytes = 10000;
    static constexpr std::size_t kSpeakerCacheLimit = 100000;

    static HiCarAudioEcnrRecord& getInstance();
    ~HiCarAudioEcnrRecord();
    HiCarAudioEcnrRecord(const HiCarAudioEcnrRecord&) = delete;
    HiCarAudioEcnrRecord& operator=(const HiCarAudioEcnrRecord&) = delete;

    void setCallback(AudioDataListener* listener);
    void configMicProperty(const micFomat& format);
    int initEcnrConfig();
    int open(int channel, int sessionId);
    // Returns once the input thread has left its capture run; the canceller is then stopped.
    void close();
    void release();
    void sendData(unsigned char* data, unsigned long length);
    // One downlink frame of the call, 48 kHz mono 16-bit.
    void setSpeakerBuffer(unsigned char* data, unsigned long length);
    void fillRecvInBuffer(unsigned char* destination, unsigned long length);

    int channel() const { return mChannel; }
    bool capturing() const { return mIsCapturing; }
    std::size_t cachedSpeakerBytes();

private:
    HiCarAudioEcnrRecord();
    void inputThread();
    void captureRun();
    void endRun();

    // Guards mFormat and mEcnr: the host's thread configures, the input thread's capture run
    // processes; before mSpeakerMutex.
    std::mutex mFormatMutex;
    micFomat mFormat;
    std::atomic<bool> mIsRunning{false};
    std::atomic<bool> mIsTerminate{false};
    MicInputThread mInputThread;
    std::atomic<AudioDataListener*> mListener{nullptr};
    std::atomic<int> mChannel{kMicPhoneInput};
    HiCarNuanceECNR mEcnr;  // under mFormatMutex
    // Guards the speaker cache and converter: the playback thread fills, the input thread
    // reads as the echo reference; after mFormatMutex.
    std::mutex mSpeakerMutex;
    std::string mSpeakerCache;
    std::atomic<bool> mHasSpeakerData{false};
    std::atomic<bool> mIsCapturing{false};
    unsigned char mCaptureBuffer[kCaptureBufferBytes] = {};
    zorv::SampleRateConverter mSpeakerConverter{kLogChannel};  // under mSpeakerMutex
    // Whether the input thread is in a capture run; close waits for it to leave.
    // Guards mInRun: the input thread sets and clears it, close waits on it; a leaf.
    std::mutex mRunMutex;
    std::condition_variable mRunEnded;
    bool mInRun = false;
};

} // namespace morvin
