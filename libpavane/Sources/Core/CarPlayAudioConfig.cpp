// An audio type's devices, formats and latencies.

#include "libpavane/Sources/Core/CarPlayAudioConfig.h"

#include "libpavane/Sources/Core/LogUtils.h"

CarPlayAudioParams::CarPlayAudioParams(const std::string& outputDevice, uint64_t outputFormat, uint32_t outputLatency)
    : mOutputDevice(outputDevice), mOutputFormat(outputFormat), mOutputLatency(outputLatency)
{
}

CarPlayAudioParams::CarPlayAudioParams(const std::string& outputDevice, uint64_t outputFormat, uint32_t outputLatency,
                                       const std::string& inputDevice, uint64_t inputFormat, uint32_t inputLatency)
    : mInputDevice(inputDevice), mOutputDevice(outputDevice), mInputFormat(inputFormat), mOutputFormat(outputFormat),
      mInputLatency(inputLatency), mOutputLatency(outputLatency)
{
}

void CarPlayAudioParams::setOutputAudio(const std::string& device, uint64_t format, uint32_t latency)
{
    mOutputDevice = device;
    mOutputFormat = format;
    mOutputLatency = latency;
}

void CarPlayAudioParams::setInputAudio(const std::string& device, uint64_t format, uint32_t latency)
{
    mInputDevice = device;
    mInputFormat = format;
    mInputLatency = latency;
}

CarPlayAudioConfig::CarPlayAudioConfig(const CarPlayAudioParams& mainCompatibility, const CarPlayAudioParams& mainDefault,
                                       const CarPlayAudioParams& mainMedia, const CarPlayAudioParams& mainTelephony,
                                       const CarPlayAudioParams& mainSpeechRecognition,
                                       const CarPlayAudioParams& mainAlert, const CarPlayAudioParams& altCompatibility,
                                       const CarPlayAudioParams& altDefault)
{
    SUPLOG(kLogLevelTrace, "%s constructor for wired only", "CarPlayAudioConfig");
    storeCommon(mainCompatibility, mainDefault, mainMedia, mainTelephony, mainSpeechRecognition, mainAlert,
                altCompatibility, altDefault);
}

CarPlayAudioConfig::CarPlayAudioConfig(const CarPlayAudioParams& mainCompatibility, const CarPlayAudioParams& mainDefault,
                                       const CarPlayAudioParams& mainMedia, const CarPlayAudioParams& mainTelephony,
                                       const CarPlayAudioParams& mainSpeechRecognition,
                                       const CarPlayAudioParams& mainAlert, const CarPlayAudioParams& altCompatibility,
                                       const CarPlayAudioParams& altDefault, const CarPlayAudioParams& mainHighMedia)
{
    SUPLOG(kLogLevelTrace, "%s constructor for wireless", "CarPlayAudioConfig");
    storeCommon(mainCompatibility, mainDefault, mainMedia, mainTelephony, mainSpeechRecognition, mainAlert,
                altCompatibility, altDefault);
    setMainHighMedia(mainHighMedia);
}

void CarPlayAudioConfig::storeCommon(const CarPlayAudioParams& mainCompatibility, const CarPlayAudioParams& mainDefault,
                                     const CarPlayAudioParams& mainMedia, const CarPlayAudioParams& mainTelephony,
                                     const CarPlayAudioParams& mainSpeechRecognition, const CarPlayAudioParams& mainAlert,
                                     const CarPlayAudioParams& altCompatibility, const CarPlayAudioParams& altDefault)
{
    setMainCompatibility(mainCompatibility);
    setMainDefault(mainDefault);
    setMainMedia(mainMedia);
    setMainTelephony(mainTelephony);
    setMainSpeechRecognition(mainSpeechRecognition);
    setMainAlert(mainAlert);
    setAltCompatibility(altCompatibility);
    setAltDefault(altDefault);
}

CarPlayAudioConfig::~CarPlayAudioConfig()
{
    SUPLOG(kLogLevelTrace, "%s destructor\n", "~CarPlayAudioConfig");
}

void CarPlayAudioConfig::setMainCompatibility(const CarPlayAudioParams& params) { mMainCompatibility = std::make_shared<CarPlayAudioParams>(params); }
void CarPlayAudioConfig::setMainDefault(const CarPlayAudioParams& params) { mMainDefault = std::make_shared<CarPlayAudioParams>(params); }
void CarPlayAudioConfig::setMainMedia(const CarPlayAudioParams& params) { mMainMedia = std::make_shared<CarPlayAudioParams>(params); }
void CarPlayAudioConfig::setMainTelephony(const CarPlayAudioParams& params) { mMainTelephony = std::make_shared<CarPlayAudioParams>(params); }
void CarPlayAudioConfig::setMainSpeechRecognition(const CarPlayAudioParams& params) { mMainSpeechRecognition = std::make_shared<CarPlayAudioParams>(params); }
void CarPlayAudioConfig::setMainAlert(const CarPlayAudioParams& params) { mMainAlert = std::make_shared<CarPlayAudioParams>(params); }
void CarPlayAudioConfig::setAltCompatibility(const CarPlayAudioParams& params) { mAltCompatibility = std::make_shared<CarPlayAudioParams>(params); }
void CarPlayAudioConfig::setAltDefault(const CarPlayAudioParams& params) { mAltDefault = std::make_shared<CarPlayAudioParams>(params); }
void CarPlayAudioConfig::setMainHighMedia(const CarPlayAudioParams& params) { mMainHighMedia = std::make_shared<CarPlayAudioParams>(params); }

CarPlayAudioStreamDescription::CarPlayAudioStreamDescription(uint32_t sampleRate, uint32_t bytesPerPacket,
                                                             uint32_t framesPerPacket, uint32_t bytesPerFrame,
                                                             uint32_t channelsPerFrame, uint32_t bitsPerChannel)
    : mSampleRate(sampleRate), mBytesPerPacket(bytesPerPacket), mFramesPerPacket(framesPerPacket),
      mBytesPerFrame(bytesPerFrame), mChannelsPerFrame(channelsPerFrame), mBitsPerChannel(bitsPerChannel)
{
    SUPLOG(kLogLevelTrace, "%s constructor", "CarPlayAudioStreamDescription");
}

CarPlayAudioStreamDescription::~CarPlayAudioStreamDescription()
{
    SUPLOG(kLogLevelTrace, "%s destructor\n", "~CarPlayAudioStreamDescription");
}
