// Builds, runs and tears down the media SDK chain of the phone's video and audio.

#include "morvin/impl/media/HiCarCinemoPlayer.h"

#include "morvin/impl/EngineClock.h"
#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/media/MediaSettings.h"
#include "platform/mediasdk/cinemo/CinemoVideo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace morvin {

namespace {

// The options every session's player runs with, in this order.
const std::pair<const char*, const char*> kPlayerOptions[] = {
    {CINEMO_OPTION_VIDEO_ASPECT, "Preserve"},
    {CINEMO_OPTION_VIDEO_MAX_RESOLUTION, "2240x1260"},
    {CINEMO_OPTION_VIDEO_FRAME_DROP_THRESHOLD, "0"},
    {CINEMO_OPTION_VIDEO_MAX_RENDERED_FPS, "0"},
    {CINEMO_OPTION_VIDEO_HARDWARE_DECODE, "TRUE"},
    {CINEMO_OPTION_DISTRIBUTED_ENABLE_AUDIO, "FALSE"},
    {CINEMO_OPTION_DISTRIBUTED_ENABLE, "FALSE"},
    {CINEMO_OPTION_DISTRIBUTED_DELAY_MS, "0"},
    {CINEMO_OPTION_MM_SSDP_ENABLE_DISCOVERY, "FALSE"},
    {CINEMO_OPTION_AUDIO_DEVICE_PERIOD_MS, "10"},
    {CINEMO_OPTION_AUDIO_DEVICE_BUFFER_MS, "100"},
};

// Logs a failed step with the SDK's text and answers its status.
int checked(int result, const char* line)
{
    // The text in line is used as a format string and needs exactly one %s for the SDK's error
    // text. Success logs nothing. EngineInit wraps steps that already report through here, so one
    // failure can give two lines: a failing CreateConfig logs "CinemoCreateConfig() ERR:" and then
    // "CreateConfig() ERR:".
    if (result != CinemoNoError) {
        MLOG(kLogFailure, line, CinemoErrorToString(result));
    }
    return result;
}

} // namespace

HiCarCinemoPlayer::HiCarCinemoPlayer() = default;

// Sets the stop flag, cancels the read the event thread may be blocked in, and joins it. The join
// has to come before the two locks: the event thread takes mCVideoMutex in WriteFormat and could
// not finish while this thread held it.
HiCarCinemoPlayer::~HiCarCinemoPlayer()
{
    mStopEventThread = true;
    if (mPqueue) {
        mPqueue->ReadCancel();
    }
    joinEventThread();
    std::lock_guard<std::mutex> audio(mCAudioMutex);
    std::lock_guard<std::mutex> video(mCVideoMutex);
    mStProjection.alive = 0;
    mStProjection.pprojection.reset();
    mPqueue.reset();
    mPLogger.reset();
    mPPlaylist.reset();
    mPlayer.reset();
    mPoption.reset();
    mPconfig.reset();
}

int HiCarCinemoPlayer::PlayerSetEnv(bool)
{
    // The last argument 1 replaces a value that is already set. EngineInit calls this before it
    // tests the engine state, so even a refused start changes the variable for the whole process.
    setenv("XDG_RUNTIME_DIR", videoRuntimeDirectory().c_str(), 1);
    CEngineClock::get()->sleepMicros(50000);
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value != nullptr) {
        MLOG(kLogNormal, "XDG_RUNTIME_DIR is:[%s]", value);
    } else {
        MLOG(kLogNormal, "[%s]XDG_RUNTIME_DIR is:[NULL]", __func__);
    }
    return 0;
}

int HiCarCinemoPlayer::CreateConfig()
{
    return checked(CinemoCreateConfig(mPconfig.put()), "CinemoCreateConfig() ERR:%s");
}

int HiCarCinemoPlayer::CreateEventQueue()
{
    return checked(CinemoCreateEventQueue(mPqueue.put()), "CinemoCreateEventQueue() ERR:%s");
}

int HiCarCinemoPlayer::SetPlaylist()
{
    return checked(CinemoCreatePlaylist(mPPlaylist.put()), "CinemoCreatePlaylist() ERR:%s");
}

int HiCarCinemoPlayer::CreateProjction()
{
    // alive starts at 0 and becomes 1 only when EventThread handles the cue event. Until then the
    // video player's frame thread keeps its frames queued.
    mStProjection.alive = 0;
    return checked(CinemoCreateProjection(mStProjection.pprojection.put(), nullptr), "CinemoCreateProjection() ERR:%s");
}

int HiCarCinemoPlayer::GetVersion()
{
    std::uint32_t version[4] = {};
    // mPconfig is filled by CreateConfig and emptied by EngineDeinit. Outside that span the step
    // answers CinemoErrorNullPointer rather than call through an empty pointer; SetlogLevel and
    // InitializePlugins do the same.
    const int result = mPconfig ? mPconfig->GetVersion(version) : CinemoErrorNullPointer;
    if (result == CinemoNoError) {
        MLOG(kLogNormal, "Cinemo Version: v%d.%d.%d.%d", version[0], version[1], version[2], version[3]);
    }
    return checked(result, "GetVersion() ERR:%s");
}

int HiCarCinemoPlayer::SetlogLevel(std::int32_t target, std::int32_t level, const char* text)
{
    constexpr std::int32_t kLevelUnchanged = 7;
    if (level == kLevelUnchanged) {
        return 0;
    }
    // The SDK takes the level before the target, the reverse of this method's parameters. Both are
    // 32-bit integers, so a swap would still compile.
    const int result =
        mPconfig ? mPconfig->SetLog(level, target, text, &HiCarCinemoPlayer::SetLogCallback, this) : CinemoErrorNullPointer;
    return checked(result, "SetLog() ERR:%s");
}

bool HiCarCinemoPlayer::checkDebugLevel()
{
    std::FILE* file = std::fopen(cinemoLogLevelFile().c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    // At most seven bytes are read, so the eighth stays zero and ends the string for strcmp. A
    // file holding "VERBOSE" and a newline gives 7 bytes and true; one holding "VERB" gives 4
    // bytes and false.
    char word[8] = {};
    const std::size_t read = std::fread(word, 1, 7, file);
    std::fclose(file);
    return read == 7 && std::strcmp(word, "VERBOSE") == 0;
}

int HiCarCinemoPlayer::loadOption()
{
    if (!mPconfig) {
        return checked(CinemoErrorNullPointer, "GetDefaultFolders() ERR:%s");
    }
    CinemoAutoPtr<ICinemoURL> dataFolder;
    CinemoAutoPtr<ICinemoURL> optionFolder;
    const std::string root = cinemoPluginDirectory();
    int result = checked(mPconfig->GetDefaultFolders(root.c_str(), dataFolder.put(), optionFolder.put()),
                         "GetDefaultFolders() ERR:%s");
    if (result == CinemoNoError) {
        // An empty optionFolder after a successful call counts as a null pointer error, so Text()
        // is not called on nothing.
        result = optionFolder ? mPconfig->LoadOptions(optionFolder->Text()) : CinemoErrorNullPointer;
        checked(result, "LoadOptions() ERR:%s");
    }
    return result;
}

int HiCarCinemoPlayer::SetCinemoDumpLogPath()
{
    // Without a configuration the answer is 0, whereas loadOption reports CinemoErrorNullPointer
    // in the same situation.
    if (!mPconfig) {
        return 0;
    }
    return checked(mPconfig->SetOption(CINEMO_OPTION_FILE_DUMP_FOLDER, cinemoDumpFolder().c_str()),
                   "SetOption() ERR:%s");
}

void HiCarCinemoPlayer::CinemoLogFormat(char* buffer, std::size_t size, const CinemoLogItem& item)
{
    // The instance name wins over the module name, and an item with neither gets an empty source.
    // Level -2 on thread 7 from module "dec" with text "ok" gives "[CinemoLog] V2 T0007 dec ok". A
    // line that does not fit is cut to size - 1 characters.
    const char* source = item.instance != nullptr ? item.instance : item.module != nullptr ? item.module : "";
    const bool verbose = item.level < 0;
    // The level's magnitude in 64 bits: the SDK may hand any 32-bit level, the lowest too.
    std::snprintf(buffer, size, "[CinemoLog] %c%lld T%04u %s %s", verbose ? 'V' : 'L',
                  std::llabs(static_cast<long long>(item.level)), item.thread, source,
                  item.text != nullptr ? item.text : "");
}

void HiCarCinemoPlayer::SetLogCallback(void*, const CinemoLogItem& item)
{
    // One line at a time: the SDK logs from several threads into the one buffer.
    // Guards the line buffer: taken by every SDK thread that logs; a leaf.
    static std::mutex bufferMutex;
    static char buffer[kLogLineSize];
    // Held across both the formatting and the logging, since another thread could otherwise
    // overwrite the text before MLOG has used it.
    std::lock_guard<std::mutex> lock(bufferMutex);
    CinemoLogFormat(buffer, sizeof buffer, item);
    MLOG(item.level == 4 || item.level == 5 ? kLogFailure : kLogDetail, "%s", buffer);
}

int HiCarCinemoPlayer::InitializePlugins(const char* directory)
{
    const int result = mPconfig ? mPconfig->SetPluginDirectory(directory) : CinemoErrorNullPointer;
    return checked(result, "SetPluginDirectory() ERR:%s");
}

int HiCarCinemoPlayer::SetPlaybackInterface()
{
    int result = mPPlaylist ? mPPlaylist->CreatePlayer(mPlayer.put()) : CinemoErrorNullPointer;
    if (checked(result, "InitPlayback() ERR:%s") != CinemoNoError) {
        return result;
    }
    // The callback gets the raw queue pointer as its context, so the queue has to exist before
    // this step and stay until the player is gone. EngineInit and EngineDeinit order their steps
    // accordingly.
    result = mPlayer->SetEventCallback(&HiCarCinemoPlayer::PlaybackEvents, mPqueue.get());
    if (checked(result, "SetEventCallback() ERR:%s") != CinemoNoError) {
        return result;
    }
    // A failure here is logged by the video player and does not stop the start. EngineInit sets
    // the output again through SetVideoParams, and that status does count.
    mVideoPlayer.SetVideoDeviceName(mPconfig.get(), mPlayer.get());
    return CinemoNoError;
}

int HiCarCinemoPlayer::SetOptions()
{
    const int result = mPlayer.QueryInterface(mPoption, CINEMO_IID_OPTION);
    if (checked(result, "QueryInterface() ERR:%s") != CinemoNoError) {
        return result;
    }
    for (const auto& option : kPlayerOptions) {
        mPoption->Set(option.first, option.second);
    }
    // Reads the two audio options back, so the log shows what the player holds next to what was
    // asked for: a period of 10 ms and a buffer of 100 ms, which is ten periods.
    for (const char* name : {CINEMO_OPTION_AUDIO_DEVICE_PERIOD_MS, CINEMO_OPTION_AUDIO_DEVICE_BUFFER_MS}) {
        CinemoAutoPtr<ICinemoURL> value;
        if (mPoption->Get(name, value.put()) == CinemoNoError && value) {
            MLOG(kLogNormal, "%s = %s", name, value->Text());
        }
    }
    return result;
}

int HiCarCinemoPlayer::SetFirstTrack()
{
    CinemoAutoPtr<ICinemoPlaylistItem> item;
    // The item comes from the playlist, so EngineInit has to add the projection there before it
    // calls this.
    int result = mPPlaylist ? mPPlaylist->GetItem(1, item.put()) : CinemoErrorNullPointer;
    if (result == CinemoNoError) {
        result = mPlayer ? mPlayer->Open(item.get()) : CinemoErrorNullPointer;
    }
    return checked(result, "PlayTrack() ERR:%s");
}

int HiCarCinemoPlayer::CreatEventThread()
{
    // An earlier thread is collected first, because assigning to a std::thread that is still
    // joinable terminates the process. joinEventThread locks mThreadMutex itself, so it has to run
    // before the lock below.
    joinEventThread();
    // Cleared before the thread starts, since EventThread tests the flag before its first read and
    // would end at once.
    mStopEventThread = false;
    ICinemoEventQueue* queue = mPqueue.get();
    if (queue != nullptr) {
        queue->AddRef();  // the thread's own: it may still read while the tear-down lets the queue go
    }
    std::lock_guard<std::mutex> lock(mThreadMutex);
    mEventThread = std::thread(&HiCarCinemoPlayer::EventThread, this, queue);
    return 0;
}

void HiCarCinemoPlayer::joinEventThread()
{
    // The handle is moved out under the lock and joined outside it, so mThreadMutex is not held
    // during the wait. Of two callers, one gets the thread and the other an empty handle. The
    // caller must not hold mCVideoMutex, which the event thread may need to finish.
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(mThreadMutex);
        finished.swap(mEventThread);
    }
    if (finished.joinable()) {
        finished.join();
    }
}

int HiCarCinemoPlayer::WriteFormat()
{
    // Runs on the event thread when the open event arrives. During a tear-down it waits for
    // mCVideoMutex, then finds the projection gone and returns 1, which ends the thread.
    return mVideoPlayer.PlayerWriteVideoFormat(&mStProjection);
}

void HiCarCinemoPlayer::PlaybackEvents(void* context, const CinemoEvent& event)
{
    MLOG(kLogDetail, "PlaybackEvents EVENT:%s ERR:%s", CinemoEventCodeToString(event.code),
         CinemoErrorToString(static_cast<CinemoError>(event.param)));
    auto* queue = static_cast<ICinemoEventQueue*>(context);
    // Only the four codes that EventThread acts on are queued; the others are just logged. A new
    // case in EventThread needs its code here too, or it will not be reached.
    switch (event.code) {
    case kCinemoEventOpen:
    case kCinemoEventCue:
    case kCinemoEventError:
    case kCinemoEventFinished:
        if (queue != nullptr) {
            queue->Post(event);
        }
        break;
    default:
        break;
    }
}

void HiCarCinemoPlayer::EventThread(ICinemoEventQueue* queue)
{
    MLOG(kLogNormal, "EventThread start! (%d)", mStopEventThread.load() ? 1 : 0);
    while (!mStopEventThread && queue != nullptr) {
        CinemoEvent event{};
        const CinemoError read = queue->Read(&event, kCinemoWaitForever);
        if (read != CinemoNoError) {
            // The tear-down cancels the waiting read to end the thread: that is the stop asked
            // for, not a failure of the queue.
            const bool stopped = read == CinemoErrorAborted && mStopEventThread;
            MLOG(stopped ? kLogDetail : kLogFailure, "Read() ERR:%s", CinemoErrorToString(read));
            break;
        }
        MLOG(kLogNormal, "EventThread , event code = %d ", event.code);
        const auto error = static_cast<CinemoError>(event.param);
        // A break inside the switch leaves only the switch, so goOn carries the decision to end
        // the loop.
        bool goOn = true;
        switch (event.code) {
        case kCinemoEventOpen: {
            // The format is written before the event's own error is looked at, and either failure
            // ends the thread. Without a written format PlayerWriteVideo turns frames away.
            const int result = WriteFormat();
            if (result != CinemoNoError) {
                MLOG(kLogNormal, "WriteFormat() ERR:%s", CinemoErrorToString(result));
                goOn = false;
            } else if (error != CinemoNoError) {
                MLOG(kLogNormal, "CINEMO_EC_OPEN: ERR:%s", CinemoErrorToString(error));
                goOn = false;
            }
            break;
        }
        case kCinemoEventCue:
            if (mStProjection.alive == 1) {
                break;
            }
            // A cue can still be read while EngineDeinit runs. Setting alive then would make a
            // projection that is being released look writable to the frame thread.
            if (mEngineState == kStopping || mEngineState == kStopped) {
                MLOG(kLogNormal, "CINEMO_EC_CUE,engine is release,break");
                goOn = false;
                break;
            }
            mStProjection.alive = 1;
            // Has to follow alive = 1. The wake makes the frame thread test writable() again, and
            // with alive still 0 it would go back to sleep on its queued frames.
            mVideoPlayer.projectionChanged();
            MLOG(kLogNormal, "CINEMO_EC_CUE,set mStProjection.alive");
            break;
        case kCinemoEventError:
            MLOG(kLogFailure, "CINEMO_EC_ERROR: ERR:%s", CinemoErrorToString(error));
            goOn = false;
            break;
        case kCinemoEventFinished:
            MLOG(kLogNormal, "CINEMO_EC_FINISHED");
            goOn = false;
            break;
        default:
            break;
        }
        if (!goOn) {
            break;
        }
        MLOG(kLogDetail, "EventThread Continue");
        // 20,000 microseconds are 20 ms, so a cue queued right behind an open event is handled at
        // least that much later.
        CEngineClock::get()->sleepMicros(20000);
    }
    MLOG(kLogNormal, "EventThread end!");
    if (queue != nullptr) {
        // Gives back the reference that CreatEventThread took. Each way out of the loop leads
        // here.
        queue->Release();
    }
}

int HiCarCinemoPlayer::EngineInit()
{
    PlayerSetEnv(false);
    const EngineState state = mEngineState;
    MLOG(kLogNormal, "EngineInit start, engine state = %d", static_cast<int>(state));
    // A start is accepted only from kNeverStarted or kStopped. A step that fails below leaves the
    // state at kStarting and the objects built so far in place, so EngineDeinit has to run before
    // another start is accepted.
    if (state != kNeverStarted && state != kStopped) {
        MLOG(kLogFailure, "error engine state for init");
        return 1;
    }
    if (mStProjection.alive == 1) {
        MLOG(kLogNormal, "mStProjection already started!");
        return 1;
    }
    mEngineState = kStarting;
    int result = 0;
    // Each step feeds a later one: the configuration serves the version and plug-in steps, the
    // queue becomes the callback's context, the playlist creates the player, and the player yields
    // the option interface. The first non-zero status ends the chain and is returned.
    if ((result = checked(CreateConfig(), "CreateConfig() ERR:%s")) != 0 ||
        (result = checked(GetVersion(), "GetVersion() ERR:%s")) != 0 ||
        (result = checked(InitializePlugins(cinemoPluginDirectory().c_str()), "InitializePlugins() ERR:%s")) != 0 ||
        (result = checked(CreateEventQueue(), "CreateEventQueue() ERR:%s")) != 0 ||
        (result = checked(SetPlaylist(), "SetPlaylist() ERR:%s")) != 0 ||
        (result = checked(SetPlaybackInterface(), "SetPlaybackInterface() ERR:%s")) != 0 ||
        (result = checked(SetOptions(), "SetOptions() ERR:%s")) != 0) {
        return result;
    }
    if ((result = mVideoPlayer.SetVideoParams(mPconfig.get(), mPlayer.get())) != 0 ||
        (result = CreateProjction()) != 0 ||
        (result = mAudioPlayer.EngineAudioInit(&mStProjection, mPlayer.get())) != 0) {
        return result;
    }
    // The projection is what the playlist plays: it has to be created above, added here, and only
    // then opened by SetFirstTrack.
    checked(mPPlaylist->AddItem(mStProjection.pprojection.get(), 0), "AppendSource() ERR:%s");
    if ((result = SetFirstTrack()) != 0) {
        return result;
    }
    if ((result = checked(CreatEventThread(), "CreatEventThread() ERR:%s")) != 0) {
        return result;
    }
    // The cue event may already have been handled by now, and its wake found no handle in the
    // video player. This call stores the handle and wakes the frame thread again, so queued frames
    // are not left waiting.
    mVideoPlayer.ConfigFinished(&mStProjection);
    mEngineState = kRunning;
    MLOG(kLogNormal, "EngineInit end");
    return 0;
}

int HiCarCinemoPlayer::EngineDeinit()
{
    const EngineState state = mEngineState;
    // A call during or after a tear-down is refused with 13. kNeverStarted and kStarting pass, so
    // a start that failed halfway can be cleaned up; that is why each object below is tested
    // before its release.
    if (state == kStopping || state == kStopped) {
        MLOG(kLogFailure, "EngineDeinit engine state:%d", static_cast<int>(state));
        return 13;
    }
    mEngineState = kStopping;
    MLOG(kLogNormal, "EngineDeinit start projection-alive:%u", mStProjection.alive.load());
    // Raised before ReadCancel below, because EventThread logs an aborted read as a failure while
    // the flag is still down.
    mStopEventThread = true;
    CEngineClock::get()->sleepMicros(10000);
    int result = 0;
    {
        // The audio lock comes before the video lock, as in the destructor. Code that takes both
        // has to keep this order, or two threads could block each other.
        std::lock_guard<std::mutex> audio(mCAudioMutex);
        std::lock_guard<std::mutex> video(mCVideoMutex);
        mVideoPlayer.EngineVideoStop();
        mAudioPlayer.AudioRelease();
        if (mStProjection.alive == 1) {
            mStProjection.alive = 0;
            MLOG(kLogNormal, "EngineDeinit - 0");
        } else {
            MLOG(kLogNormal, "EngineDeinit ERR projection-alive:%u", mStProjection.alive.load());
        }
        if (mStProjection.pprojection) {
            MLOG(kLogNormal, "EngineDeinit pprojection.Release");
            mStProjection.pprojection.reset();
            mStProjection.alive = 0;
            mStProjection.isSetVideoFormat = false;
        }
        if (mPoption) {
            MLOG(kLogNormal, "EngineDeinit mPoption.Release");
            mPoption.reset();
        }
        if (mPlayer) {
            result = mPlayer->Close();
            if (result != CinemoNoError) {
                MLOG(kLogNormal, "CloseTrack() ERR:%s", CinemoErrorToString(result));
            }
            MLOG(kLogNormal, "EngineDeinit mPlayer.Release");
            mPlayer.reset();
        }
        if (mPPlaylist) {
            MLOG(kLogNormal, "EngineDeinit mPPlaylist.Release");
            mPPlaylist.reset();
        }
        if (mPqueue) {
            // The event thread holds its own reference, so releasing the queue does not end its
            // read, which has no time limit. Without the cancel the join below could wait forever.
            result = mPqueue->ReadCancel();
            if (result != CinemoNoError) {
                MLOG(kLogFailure, "ReadCancel() ERR:%s", CinemoErrorToString(result));
            }
            MLOG(kLogNormal, "EngineDeinit mPqueue.Release");
            mPqueue.reset();
        }
        if (mPLogger) {
            MLOG(kLogNormal, "EngineDeinit mPLogger.Release");
            mPLogger.reset();
        }
        if (mPconfig) {
            result = mPconfig->SetPluginDirectory(nullptr);
            if (result != CinemoNoError) {
                MLOG(kLogFailure, "SetPluginDirectory() ERR:%s", CinemoErrorToString(result));
            }
            MLOG(kLogNormal, "EngineDeinit mPconfig.Release");
            mPconfig.reset();
        }
    }
    mVideoPlayer.projectionChanged();
    // The cancelled read has ended the event thread, or it ends at its next look at the flag.
    joinEventThread();
    MLOG(kLogNormal, "EngineDeinit end");
    // Set after the join, so EngineInit accepts a new start only when the old event thread is
    // gone.
    mEngineState = kStopped;
    return result;
}

} // namespace morvin
