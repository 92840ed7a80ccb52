// The centre of the HiCar audio paths: playback, prompt and microphone data.

#include "morvin/impl/media/CAudioHandlerEngine.h"

#include "morvin/impl/EngineClock.h"
#include "morvin/impl/EngineSettings.h"
#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/media/DmsdpAudioHandler.h"
#include "morvin/impl/media/HiCarAudioEcnrRecord.h"
#include "morvin/impl/media/HiCarAudioRecord.h"
#include "morvin/impl/media/HiCarDumpUtil.h"
#include "morvin/impl/media/HiCarMediaManager.h"
#include "morvin/impl/media/MediaSettings.h"

#include <cstdio>
#include <cstring>
#include <pthread.h>

namespace morvin {

std::atomic<bool> isConfigAudio{false};
std::atomic<int> mNaviBoardFlag{0};
std::atomic<bool> mIsPromptPlaying{false};
std::atomic<std::int32_t> mPromptPos{0};

namespace {

std::uint32_t bitOf(int channel)
{
    return 1U << (channel - 1);
}

// A frame made inside the engine: an empty name and a copy of the bytes.
AudioFrame engineFrame(const unsigned char* data, unsigned long length, int channel)
{
    AudioFrame frame{};
    frame.name = new char[1]{'\0'};
    frame.data = new std::uint8_t[length];
    std::memcpy(frame.data, data, length);
    frame.length = static_cast<std::uint32_t>(length);
    frame.streamType = 8;
    frame.channel = channel;
    return frame;
}

} // namespace

CAudioHandlerEngine& CAudioHandlerEngine::getInstance()
{
    static CAudioHandlerEngine engine;
    return engine;
}

CAudioHandlerEngine::CAudioHandlerEngine()
{
    MLOG(kLogNormal, "-------Start-------");
    // Made first, so that they go only after the engine, whose threads use them, has gone.
    HiCarAudioRecord::getInstance();
    HiCarAudioEcnrRecord::getInstance();
    HiCarMediaManager::getInstance();
    mAudioHandler = audioHandlerTable();
    mDataListener = AudioDataListener{&CAudioHandlerEngine::onDataCallback, &CAudioHandlerEngine::onSpeakerDataCallback};
}

CAudioHandlerEngine::~CAudioHandlerEngine()
{
    MLOG(kLogNormal, "-------Start-------");
    stopPlayback();
    deinitAudioHandler();
    std::lock_guard<std::mutex> lock(mPromptMutex);
    mIsPromptPlaying = false;
    if (mPromptTask.valid()) {
        mPromptTask.wait();
    }
    std::lock_guard<std::mutex> queue(mQueueMutex);
    for (AudioFrame& frame : mAudioFrames) {
        freeFrame(frame);
    }
    mAudioFrames.clear();
}

void CAudioHandlerEngine::initAudioHandler()
{
    MLOG(kLogDetail, "-------Start-------");
    mPCMDump.startPCMDump("hicar_speaker.pcm", dumpDirectory());
    CAudioManager::mInstance.initAudioManager(&mAudioHandler);
    HiCarAudioRecord::getInstance().setCallback(&mDataListener);
    HiCarAudioEcnrRecord::getInstance().setCallback(&mDataListener);
    startPlayback();
}

void CAudioHandlerEngine::deinitAudioHandler()
{
    mPCMDump.stopPCMDump();
    HiCarAudioRecord::getInstance().release();
    HiCarAudioEcnrRecord::getInstance().release();
    {
        std::lock_guard<std::mutex> lock(mListenerMutex);
        mFocusListener.reset();
    }
    CAudioManager::mInstance.deInitAudioManager();
}

void CAudioHandlerEngine::registerAudioFocus(const AudioFocusListener* listener)
{
    std::lock_guard<std::mutex> lock(mListenerMutex);
    if (listener != nullptr) {
        mFocusListener = *listener;
    } else {
        mFocusListener.reset();
    }
}

std::optional<AudioFocusListener> CAudioHandlerEngine::focusListener()
{
    std::lock_guard<std::mutex> lock(mListenerMutex);
    return mFocusListener;
}

void CAudioHandlerEngine::startPlayback()
{
    MLOG(kLogNormal, "-------Start-------");
    std::lock_guard<std::mutex> lock(mThreadMutex);
    if (mPlaybackThread.joinable()) {
        MLOG(kLogFailure, "The playback thread has been started.");
        return;
    }
    mIsPlaying = true;
    mHoldQueue = false;
    mPlaybackThread = std::thread(&CAudioHandlerEngine::playbackLoop, this);
    mIsNaviRunning = true;
    mNaviThread = std::thread(&CAudioHandlerEngine::naviLoop, this);
    MLOG(kLogNormal, "-------End-------");
}

void CAudioHandlerEngine::stopPlayback()
{
    MLOG(kLogNormal, "-------Start-------");
    std::lock_guard<std::mutex> lock(mThreadMutex);
    {
        std::lock_guard<std::mutex> queue(mQueueMutex);
        mIsPlaying = false;
        mHoldQueue = true;
    }
    mQueueCond.notify_all();
    if (mPlaybackThread.joinable()) {
        mPlaybackThread.join();
    }
    mIsNaviRunning = false;
    if (mNaviThread.joinable()) {
        mNaviThread.join();
    }
    MLOG(kLogNormal, "-------End-------");
}

void CAudioHandlerEngine::freeFrame(AudioFrame& frame)
{
    delete[] frame.name;
    delete[] frame.data;
    frame.name = nullptr;
    frame.data = nullptr;
}

void CAudioHandlerEngine::addAudioData(AudioFrame& frame)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        if (frame.channel == 0) {
            freeFrame(frame);
            return;
        }
        if (mAudioFrames.size() >= kMaxQueuedFrames) {
            MLOG(kLogFailure, "[ADDEBUG]playback queue full (%zu frames): oldest frame dropped", kMaxQueuedFrames);
            freeFrame(mAudioFrames.front());
            mAudioFrames.pop_front();
        }
        mAudioFrames.push_back(frame);
        ++mFramesAdded;
        if (mAudioFrames.size() >= 6) {
            MLOG(kLogDetail, "[ADDEBUG]playback %lu", static_cast<unsigned long>(mAudioFrames.size()));
        }
        if (!(mPrebuffer && mAudioFrames.size() < 5)) {
            wake = true;
            mPrebuffer = false;
        }
    }
    frame.name = nullptr;
    frame.data = nullptr;
    if (wake) {
        mQueueCond.notify_one();
    }
}

std::size_t CAudioHandlerEngine::queuedFrames()
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mAudioFrames.size();
}

std::size_t CAudioHandlerEngine::framesAdded()
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mFramesAdded;
}

bool CAudioHandlerEngine::prebuffering()
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mPrebuffer;
}

bool CAudioHandlerEngine::playbackWaiting()
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mPlaybackWaiting;
}

void CAudioHandlerEngine::playbackLoop()
{
    MLOG(kLogNormal, "[ADDEBUG]playback Start");
    useRealTimePriority();
    pthread_setname_np(pthread_self(), "EnginePlayBack");
    while (mIsPlaying) {
        CEngineClock::get()->sleepMicros(1000);
        AudioFrame frame{};
        {
            std::unique_lock<std::mutex> lock(mQueueMutex);
            mPlaybackWaiting = true;
            mQueueCond.wait(lock, [this] { return !mAudioFrames.empty() || mHoldQueue; });
            mPlaybackWaiting = false;
            if (mHoldQueue) {
                continue;
            }
            frame = mAudioFrames.front();
            mAudioFrames.pop_front();
        }
        if (!isConfigAudio || !AudioChannelIsOpen(frame.channel)) {
            MLOG(kLogNormal, "[ADDEBUG] audio config failed, Audio Channel %d ,buffer write cancel", frame.channel);
        } else {
            const std::optional<AudioFocusListener> listener = focusListener();
            const bool muted = listener && listener->getMuteState != nullptr && listener->getMuteState() != 0;
            if (!(frame.channel == 1 && muted)) {
                HiCarMediaManager::getInstance().writeAudiobuffer(frame.channel, frame.data, frame.length,
                                                                  static_cast<long long>(frame.time));
                mPCMDump.writePCMDump(frame.data, frame.length);
            }
        }
        freeFrame(frame);
    }
    MLOG(kLogNormal, "[ADDEBUG]playback End");
}

void CAudioHandlerEngine::naviLoop()
{
    // The broadcast has ended when no navigation frame came for a second: the watcher looks every
    // 10 ms, and during the second after a frame it does not look at all.
    std::int64_t quietUntil = 0;
    while (mIsNaviRunning) {
        CEngineClock::get()->sleepMicros(10000);
        const std::int64_t now = CEngineClock::get()->monotonicMillis();
        if (now < quietUntil) {
            continue;
        }
        int expected = 1;
        if (mNaviBoardFlag.compare_exchange_strong(expected, 2)) {
            quietUntil = now + kNaviEndMillis;
        } else if (expected == 2) {
            const std::optional<AudioFocusListener> listener = focusListener();
            if (listener && listener->setNaviState != nullptr) {
                listener->setNaviState(5);
            }
            mNaviBoardFlag = 0;
        }
    }
}

void CAudioHandlerEngine::OpenAudioChannel(int channel)
{
    MLOG(kLogNormal, "[ADDEBUG]-------Start-------channel = %d", channel);
    const bool closed = channel >= 1 && channel <= 5 && !AudioChannelIsOpen(channel);
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        mPrebuffer = closed && (channel == 1 || channel == 3);
    }
    if (channel < 1 || channel > 5) {
        return;
    }
    if (channel == 1 && closed) {
        HiCarMediaManager::getInstance().FlushAudioSourceSelect(1);
    }
    mCurrAudioChannel |= bitOf(channel);
    MLOG(kLogNormal, "[ADDEBUG]mCurrAudioChannel = %d", mCurrAudioChannel.load());
}

void CAudioHandlerEngine::CloseAudioChannel(int channel)
{
    MLOG(kLogNormal, "[ADDEBUG]-------Start-------channel = %d", channel);
    if (channel < 1 || channel > 6) {
        return;
    }
    if (channel <= 5) {
        mCurrAudioChannel &= ~bitOf(channel);
    }
    MLOG(kLogNormal, "[ADDEBUG]-------Start----drain");
    HiCarMediaManager::getInstance().DrainAudioSourceSelect(channel);
    MLOG(kLogNormal, "[ADDEBUG]mCurrAudioChannel = %d", mCurrAudioChannel.load());
}

bool CAudioHandlerEngine::AudioChannelIsOpen(int channel) const
{
    return channel >= 1 && channel <= 32 && (mCurrAudioChannel & bitOf(channel)) != 0;
}

void CAudioHandlerEngine::FlashAudioChannel()
{
    MLOG(kLogNormal, "[ADDEBUG]-------Start----FlashAudioChannel : %d", mStreamId.load());
    HiCarMediaManager::getInstance().FlushAudioSourceSelect(static_cast<int>(mStreamId.load()));
    MLOG(kLogNormal, "[ADDEBUG]-------End----");
}

void CAudioHandlerEngine::enableAudioSpeaker(int streamId)
{
    MLOG(kLogNormal, "[ADDEBUG] enableAudioSpeaker = %d", streamId);
    int channel = static_cast<int>(mStreamId.load());
    std::uint32_t channels = 2;
    switch (streamId) {
    case 261:
        channel = 1;
        break;
    case 262:
        channel = 4;
        channels = 1;
        break;
    case 263:
        channel = 5;
        break;
    case 264:
        channel = 2;
        channels = 1;
        break;
    case 265:
        channel = 3;
        channels = 1;
        break;
    default:
        break;
    }
    mStreamId = static_cast<std::uint32_t>(channel);
    isConfigAudio = false;
    audioFomat format;
    format.m_SampleRate = channel == 4 ? 24000 : 48000;
    format.m_Channels = channels;
    format.m_BitsPerChannel = 16;
    format.streamId = static_cast<std::uint32_t>(channel);
    if (channel >= 1 && (mConfiguredChannels & bitOf(channel)) != 0) {
        isConfigAudio = true;
    } else if (channel >= 1) {
        mConfiguredChannels |= bitOf(channel);
        MLOG(kLogNormal, "config audio channel%d - %d - %d", mConfiguredChannels.load(), channel,
             mCurrAudioChannel.load());
        if (HiCarMediaManager::getInstance().ConfigAudio(format) == 0) {
            MLOG(kLogNormal, "ConfigAudio success");
            isConfigAudio = true;
        }
    }
    MLOG(kLogNormal, "streamId_old%d - %d - %d", mStreamIdOld.load(), channel, mCurrAudioChannel.load());
    if (static_cast<std::uint32_t>(channel) != mStreamIdOld) {
        mStreamIdOld = static_cast<std::uint32_t>(channel);
        OpenAudioChannel(channel);
        {
            std::lock_guard<std::mutex> lock(mQueueMutex);
            mHoldQueue = false;
        }
        mQueueCond.notify_all();
    }
}

void CAudioHandlerEngine::audioFocusChange(int focus)
{
    sendFocusChangeNotice(focus);
}

void CAudioHandlerEngine::onSetMicState(unsigned short channel, bool on)
{
    MLOG(kLogNormal, "-------Start-------");
    if (!on) {
        mMicChannel = 0;
        // The capture is stopped before its data is dropped: a block it delivered in between
        // would otherwise wait for the phone's next pull, from a microphone already withdrawn.
        if (channel == kMicSpeechInput) {
            HiCarAudioRecord::getInstance().close();
        } else {
            HiCarAudioEcnrRecord::getInstance().close();
        }
        {
            std::lock_guard<std::mutex> lock(mMicMutex);
            mMicDatas.clear();
        }
        return;
    }
    mMicChannel = channel;
    if (channel == kMicSpeechInput) {
        HiCarAudioRecord::getInstance().open(kMicSpeechInput, mMicSessionId);
    } else if (channel == kMicPhoneInput) {
        HiCarAudioEcnrRecord::getInstance().open(kMicPhoneInput, mMicSessionId);
    }
}

void CAudioHandlerEngine::startPlayPrompt()
{
    mPromptPos = 0;
    std::lock_guard<std::mutex> lock(mPromptMutex);
    if (mIsPromptPlaying) {
        return;
    }
    mIsPromptPlaying = true;
    if (mPromptTask.valid()) {
        mPromptTask.wait();  // a prompt that ended by itself
    }
    mPromptTask = std::async(std::launch::async, &CAudioHandlerEngine::promptTask, this);
}

void CAudioHandlerEngine::stopPlayPrompt()
{
    std::future<void> task;
    {
        std::lock_guard<std::mutex> lock(mPromptMutex);
        if (!mIsPromptPlaying) {
            return;
        }
        mIsPromptPlaying = false;
        task = std::move(mPromptTask);
    }
    mPromptPos = 0;
    if (task.valid()) {
        task.get();
    }
    mPromptPos = 0;
}

void CAudioHandlerEngine::promptTask()
{
    const std::string path = hicarResourceDirectory() + "prompt";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        MLOG(kLogFailure, "[ADDEBUG]%s Open Failed", path.c_str());
        return;
    }
    std::uint8_t block[kPromptBlockBytes];
    while (mIsPromptPlaying) {
        const bool positioned = std::fseek(file, mPromptPos, SEEK_SET) == 0;
        if (!positioned || std::fread(block, 1, sizeof block, file) != sizeof block) {
            // The short remainder is not played.
            mIsPromptPlaying = false;
            mPromptPos = 0;
            break;
        }
        const std::optional<AudioFocusListener> listener = focusListener();
        const bool inCall = listener && listener->getCallState != nullptr && listener->getCallState() != 0;
        AudioFrame frame = engineFrame(block, sizeof block, inCall ? 5 : 2);
        addAudioData(frame);
        CEngineClock::get()->sleepMicros(10000);
        mPromptPos += static_cast<std::int32_t>(kPromptBlockBytes);
    }
    std::fclose(file);
}

void CAudioHandlerEngine::releaseAudioSource()
{
    MLOG(kLogNormal, "-------Start-------");
    stopPlayPrompt();
    std::deque<AudioFrame> discarded;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        mHoldQueue = true;
        discarded.swap(mAudioFrames);
    }
    mQueueCond.notify_all();
    for (AudioFrame& frame : discarded) {
        freeFrame(frame);
    }
    mStreamId = 0;
    mStreamIdOld = 0;
    mMicSessionId = 0;
    mMicChannel = 0;
    mCurrAudioChannel = 0;
    mConfiguredChannels = 0;
    MLOG(kLogNormal, "-------End-------");
}

void CAudioHandlerEngine::clearChannels()
{
    mStreamId = 0;
    mStreamIdOld = 0;
    mCurrAudioChannel = 0;
}

int CAudioHandlerEngine::onDataCallback(unsigned char* data, unsigned long length)
{
    CAudioHandlerEngine& engine = getInstance();
    std::lock_guard<std::mutex> lock(engine.mMicMutex);
    engine.mMicDatas.append(reinterpret_cast<const char*>(data), length);
    if (engine.mMicDatas.size() > kMaxMicBytes) {
        const std::size_t excess = engine.mMicDatas.size() - kMaxMicBytes;
        engine.mMicDatas.erase(0, excess);
        MLOG(kLogFailure, "microphone data not pulled: %zu oldest bytes dropped", excess);
    }
    return 0;
}

int CAudioHandlerEngine::onSpeakerDataCallback(unsigned char* data, unsigned long length)
{
    if (data == nullptr || length == 0) {
        return 0;
    }
    AudioFrame frame = engineFrame(data, length, 4);
    getInstance().addAudioData(frame);
    return 0;
}

std::size_t CAudioHandlerEngine::takeMicData(std::uint8_t* destination, std::size_t wanted)
{
    std::lock_guard<std::mutex> lock(mMicMutex);
    const std::size_t taken = std::min(wanted, mMicDatas.size());
    if (taken > 0) {
        std::memcpy(destination, mMicDatas.data(), taken);
        mMicDatas.erase(0, taken);
    }
    return taken;
}

std::size_t CAudioHandlerEngine::micDataBytes()
{
    std::lock_guard<std::mutex> lock(mMicMutex);
    return mMicDatas.size();
}

} // namespace morvin
