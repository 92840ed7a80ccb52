#pragma once

// The car's microphone for the phone's voice assistant (channel 267): plain PCM captured through
// the sound manager in the format the phone asked for and sent on unchanged. One input thread,
// started at the first open, runs a capture while the microphone is open.

#include "morvin/impl/media/AudioTypes.h"
#include "morvin/impl/media/MicInputThread.h"

#include <atomic>
#include <mutex>

namespace morvin {

class HiCarAudioRecord {
public:
    static constexpr unsigned kBufferBytes = 8192;
    static constexpr unsigned kBufferFrames = 2048;
    static constexpr unsigned kPeriodFrames = 256;

    static HiCarAudioRecord& getInstance();
    ~HiCarAudioRecord();
    HiCarAudioRecord(const HiCarAudioRecord&) = delete;
    HiCarAudioRecord& operator=(const HiCarAudioRecord&) = delete;

    void setCallback(AudioDataListener* listener);
    void configMicProperty(const micFomat& format);
    // 1 once a capture is wanted (the thread runs or was started), 0 when the thread could not start.
    int open(int channel, int sessionId);
    void close();
    // Ends the input thread.
    void release();
    void sendData(unsigned char* data, unsigned long length);
    int channel() const { return mChannel; }

private:
    HiCarAudioRecord() = default;
    void inputThread();
    void captureRun();

    // Guards mFormat: the host's thread configures, the input thread's capture run reads; a leaf.
    std::mutex mFormatMutex;
    micFomat mFormat;
    std::atomic<bool> mIsRunning{false};
    std::atomic<bool> mIsTerminate{false};
    MicInputThread mInputThread;
    std::atomic<AudioDataListener*> mListener{nullptr};
    std::atomic<int> mChannel{kMicSpeechInput};
};

} // namespace morvin
