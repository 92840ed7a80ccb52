// The car's microphone for the phone's voice assistant.

#include "morvin/impl/media/HiCarAudioRecord.h"

#include "morvin/impl/EngineClock.h"
#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/media/MediaSettings.h"
#include "platform/sound/SoundLibrary.h"

#include <cstring>
#include <pthread.h>

namespace morvin {

HiCarAudioRecord& HiCarAudioRecord::getInstance()
{
    static HiCarAudioRecord record;
    return record;
}

HiCarAudioRecord::~HiCarAudioRecord()
{
    release();
}

void HiCarAudioRecord::setCallback(AudioDataListener* listener)
{
    mListener = listener;
}

void HiCarAudioRecord::configMicProperty(const micFomat& format)
{
    std::lock_guard<std::mutex> lock(mFormatMutex);
    mFormat = format;
    MLOG(kLogDetail, "HiCarAudioRecord:: format rate:%u channels:%u bits:%u codec:%u", format.sampleRate,
         format.channels, format.bitsPerSample, format.codec);
}

int HiCarAudioRecord::open(int channel, int)
{
    MLOG(kLogDetail, "[ADDEBUG]HiCarAudioRecord:: %s", "open");
    mIsRunning = true;
    mIsTerminate = false;
    mChannel = channel == kMicPhoneInput ? kMicPhoneInput : kMicSpeechInput;
    return mInputThread.start([this] { inputThread(); }, mIsRunning, mIsTerminate);
}

void HiCarAudioRecord::close()
{
    MLOG(kLogDetail, "HiCarAudioRecord:: %s ", "close");
    mIsRunning = false;
}

void HiCarAudioRecord::release()
{
    MLOG(kLogDetail, "HiCarAudioRecord::begin %s ", "release");
    mIsTerminate = true;
    mIsRunning = false;
    mInputThread.join();
    MLOG(kLogDetail, "HiCarAudioRecord::end %s ", "release");
}

void HiCarAudioRecord::sendData(unsigned char* data, unsigned long length)
{
    if (length == 0) {
        MLOG(kLogFailure, "Microphone::%s size == 0 so resturn", "sendData");
        return;
    }
    AudioDataListener* listener = mListener;
    if (listener != nullptr && listener->onDataCallback != nullptr) {
        listener->onDataCallback(data, length);
    }
}

void HiCarAudioRecord::inputThread()
{
    MLOG(kLogDetail, "HiCarAudioRecord:: inputThread begin + %s ", "inputThread");
    useRealTimePriority();
    pthread_setname_np(pthread_self(), "EngineMicInput");
    while (!mIsTerminate) {
        if (!mIsRunning) {
            CEngineClock::get()->sleepMicros(1000);
            continue;
        }
        captureRun();
    }
    MLOG(kLogDetail, "[ADDEBUG]HiCarAudioRecord::end - %s ", "inputThread");
}

void HiCarAudioRecord::captureRun()
{
    const auto channel = static_cast<std::uint32_t>(mChannel.load());
    MLOG(kLogDetail, "HiCarAudioRecord::begin ++ %s ", "captureRun");
    MLOG(kLogDetail, "HiCarAudioRecord:: open channle = PHONE_INPUT? ret = %d, (0:SPEECH_INPUT,1:PHONE_INPUT)",
         channel == kMicPhoneInput ? 1 : 0);
    SlPcmParams config{};
    {
        std::lock_guard<std::mutex> lock(mFormatMutex);
        config.reserved = 1;
        config.sampleRate = mFormat.sampleRate;
        config.channels = mFormat.channels;
        config.bitsPerSample = mFormat.bitsPerSample;
    }
    const char* failure = nullptr;
    if (sm_init_service() != 0) {
        failure = "[ADDEBUG]sm_init_service() failed";
    } else if (sm_request_service(channel) != 0) {
        failure = "[ADDEBUG]sm_request_service() failed";
    } else if (sm_set_buffer_period_size(channel, kBufferFrames, kPeriodFrames) != 0) {
        failure = "sm_set_buffer_period_size() failed";
    } else if (sm_open_pcm(channel, &config, kSlModeCapture) != 0) {
        failure = "[ADDEBUG]sm_open_pcm() failed";
    }
    if (failure != nullptr) {
        mIsRunning = false;
        MLOG(kLogFailure, "%s", failure);
        return;
    }
    unsigned char buffer[kBufferBytes];
    while (mIsRunning) {
        std::uint32_t length = kBufferBytes;
        if (sm_capture(channel, buffer, &length, 0) != 0) {
            MLOG(kLogFailure, "capture failed");
            break;
        }
        sendData(buffer, length);
    }
    sm_drain_pcm(channel);
    sm_close_pcm(channel);
    mIsRunning = false;
    MLOG(kLogDetail, "[ADDEBUG]HiCarAudioRecord::end -- %s ", "captureRun");
}

} // namespace morvin
