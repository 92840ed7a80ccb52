#pragma once

// An audio type's devices, formats and latencies, as the host configures them.

#include "libpavane/Sources/Core/ConcurrentField.h"

#include <cstdint>
#include <memory>
#include <string>

typedef uint32_t CarPlayMicChannelType;

// Devices, formats (bit sets of the AirPlay library's audio formats) and latencies of one
// audio type.
class CarPlayAudioParams {
public:
    CarPlayAudioParams(const std::string& outputDevice, uint64_t outputFormat, uint32_t outputLatency);
    CarPlayAudioParams(const std::string& outputDevice, uint64_t outputFormat, uint32_t outputLatency,
                       const std::string& inputDevice, uint64_t inputFormat, uint32_t inputLatency);

    void setOutputAudio(const std::string& device, uint64_t format, uint32_t latency);
    void setInputAudio(const std::string& device, uint64_t format, uint32_t latency);
    std::string getOutputDevice() const { return mOutputDevice; }
    std::string getInputDevice() const { return mInputDevice; }
    uint64_t getOutputFormat() const { return mOutputFormat; }
    uint64_t getInputFormat() const { return mInputFormat; }
    uint32_t getOutputLatency() const { return mOutputLatency; }
    uint32_t getInputLatency() const { return mInputLatency; }

private:
    std::string mInputDevice;
    std::string mOutputDevice;
    uint64_t mInputFormat = 0;
    uint64_t mOutputFormat = 0;
    uint32_t mInputLatency = 0;
    uint32_t mOutputLatency = 0;
};

// The audio configuration per audio type. Setters store a new shared copy of the argument;
// copies of the configuration share the parameter records.
class CarPlayAudioConfig {
public:
    // Wired only: main high media stays empty.
    CarPlayAudioConfig(const CarPlayAudioParams& mainCompatibility, const CarPlayAudioParams& mainDefault,
                       const CarPlayAudioParams& mainMedia, const CarPlayAudioParams& mainTelephony,
                       const CarPlayAudioParams& mainSpeechRecognition, const CarPlayAudioParams& mainAlert,
                       const CarPlayAudioParams& altCompatibility, const CarPlayAudioParams& altDefault);
    // Wireless: with main high media.
    CarPlayAudioConfig(const CarPlayAudioParams& mainCompatibility, const CarPlayAudioParams& mainDefault,
                       const CarPlayAudioParams& mainMedia, const CarPlayAudioParams& mainTelephony,
                       const CarPlayAudioParams& mainSpeechRecognition, const CarPlayAudioParams& mainAlert,
                       const CarPlayAudioParams& altCompatibility, const CarPlayAudioParams& altDefault,
                       const CarPlayAudioParams& mainHighMedia);
    CarPlayAudioConfig(const CarPlayAudioConfig& other) = default;
    CarPlayAudioConfig& operator=(const CarPlayAudioConfig& other) = default;
    ~CarPlayAudioConfig();

    std::shared_ptr<CarPlayAudioParams> getMainCompatibility() const { return mMainCompatibility; }
    std::shared_ptr<CarPlayAudioParams> getMainDefault() const { return mMainDefault; }
    std::shared_ptr<CarPlayAudioParams> getMainMedia() const { return mMainMedia; }
    std::shared_ptr<CarPlayAudioParams> getMainTelephony() const { return mMainTelephony; }
    std::shared_ptr<CarPlayAudioParams> getMainSpeechRecognition() const { return mMainSpeechRecognition; }
    std::shared_ptr<CarPlayAudioParams> getMainAlert() const { return mMainAlert; }
    std::shared_ptr<CarPlayAudioParams> getAltCompatibility() const { return mAltCompatibility; }
    std::shared_ptr<CarPlayAudioParams> getAltDefault() const { return mAltDefault; }
    std::shared_ptr<CarPlayAudioParams> getMainHighMedia() const { return mMainHighMedia; }
    void setMainCompatibility(const CarPlayAudioParams& params);
    void setMainDefault(const CarPlayAudioParams& params);
    void setMainMedia(const CarPlayAudioParams& params);
    void setMainTelephony(const CarPlayAudioParams& params);
    void setMainSpeechRecognition(const CarPlayAudioParams& params);
    void setMainAlert(const CarPlayAudioParams& params);
    void setAltCompatibility(const CarPlayAudioParams& params);
    void setAltDefault(const CarPlayAudioParams& params);
    void setMainHighMedia(const CarPlayAudioParams& params);

    void setEcnrConfigPath(const std::string& path) { mEcnrConfigPath = path; }
    const std::string& getEcnrConfigPath() const { return mEcnrConfigPath; }
    void setMicType(CarPlayMicChannelType type) { mMicType = type; }
    CarPlayMicChannelType getMicType() const { return mMicType; }
    void setUseActualMicType(CarPlayMicChannelType type) { mUseActualMicType = type; }
    CarPlayMicChannelType getUseActualMicType() const { return mUseActualMicType; }
    // Changed through the platform control while the plug-in's threads read it.
    void setHDVoice(bool on) { mHDVoice.store(on); }
    bool isHDVoice() const { return mHDVoice.load(); }

private:
    // The eight slots that both forms fill, in field order.
    void storeCommon(const CarPlayAudioParams& mainCompatibility, const CarPlayAudioParams& mainDefault,
                     const CarPlayAudioParams& mainMedia, const CarPlayAudioParams& mainTelephony,
                     const CarPlayAudioParams& mainSpeechRecognition, const CarPlayAudioParams& mainAlert,
                     const CarPlayAudioParams& altCompatibility, const CarPlayAudioParams& altDefault);

    std::shared_ptr<CarPlayAudioParams> mMainCompatibility;
    std::shared_ptr<CarPlayAudioParams> mMainDefault;
    std::shared_ptr<CarPlayAudioParams> mMainMedia;
    std::shared_ptr<CarPlayAudioParams> mMainTelephony;
    std::shared_ptr<CarPlayAudioParams> mMainSpeechRecognition;
    std::shared_ptr<CarPlayAudioParams> mMainAlert;
    std::shared_ptr<CarPlayAudioParams> mAltCompatibility;
    std::shared_ptr<CarPlayAudioParams> mAltDefault;
    std::shared_ptr<CarPlayAudioParams> mMainHighMedia;
    std::string mEcnrConfigPath;
    CarPlayMicChannelType mMicType = 0;
    CarPlayMicChannelType mUseActualMicType = 0;
    AtomicField<bool> mHDVoice{false};
};

// One audio stream as the host is told of it.
class CarPlayAudioStreamDescription {
public:
    CarPlayAudioStreamDescription(uint32_t sampleRate, uint32_t bytesPerPacket, uint32_t framesPerPacket,
                                  uint32_t bytesPerFrame, uint32_t channelsPerFrame, uint32_t bitsPerChannel);
    CarPlayAudioStreamDescription(const CarPlayAudioStreamDescription& other) = default;
    ~CarPlayAudioStreamDescription();

    void setSampleRate(uint32_t value) { mSampleRate = value; }
    uint32_t getSampleRate() const { return mSampleRate; }
    void setBytesPerPacket(uint32_t value) { mBytesPerPacket = value; }
    uint32_t getBytesPerPacket() const { return mBytesPerPacket; }
    void setFramesPerPacket(uint32_t value) { mFramesPerPacket = value; }
    uint32_t getFramesPerPacket() const { return mFramesPerPacket; }
    void setBytesPerFrame(uint32_t value) { mBytesPerFrame = value; }
    uint32_t getBytesPerFrame() const { return mBytesPerFrame; }
    void setChannelsPerFrame(uint32_t value) { mChannelsPerFrame = value; }
    uint32_t getChannelsPerFrame() const { return mChannelsPerFrame; }
    void setBitsPerChannel(uint32_t value) { mBitsPerChannel = value; }
    uint32_t getBitsPerChannel() const { return mBitsPerChannel; }

private:
    uint32_t mSampleRate;
    uint32_t mBytesPerPacket;
    uint32_t mFramesPerPacket;
    uint32_t mBytesPerFrame;
    uint32_t mChannelsPerFrame;
    uint32_t mBitsPerChannel;
};
