/*
 * Implements the SDK's configuration, playlist, player and event objects in-process, reporting
 * most calls to the shared StandIn, whose answer decides whether a call takes effect. Playback
 * runs from a playlist, which wraps each added source in an entry, to a player, which opens an
 * entry, starts its source and tells its callback. Objects are handed out with one reference for
 * the caller, and entries and players hold references of their own, so a source lives as long as
 * something can play it. State that several threads may touch sits behind a mutex per object,
 * which is let go before sources and event callbacks are called.
 */
#include "platform/mediasdk/AudioRecord.h"
#include "platform/mediasdk/StandIn.h"
#include "platform/mediasdk/cinemo/CinemoObjects.h"

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using mediasdk::StandIn;

// Makes an argument printable for the call record. The null check is needed because a std::string
// must not be built from a null pointer.
std::string text(const char* value)
{
    return value == nullptr ? std::string("<null>") : std::string(value);
}

// Keeps nothing: names and values go into the call record and the recorded answer comes back. The
// using-declaration keeps the interface's AddItem overloads from being hidden by the override
// below.
class Metapool : public CinemoRefCounted<ICinemoMetapool> {
public:
    using ICinemoMetapool::AddItem;
    CinemoError AddItem(const char* name, int32_t type) override
    {
        return StandIn::instance().record("Metapool.AddItem", text(name) + " type=" + std::to_string(type));
    }
    CinemoError SetText(const char* name, const char* value) override
    {
        return StandIn::instance().record("Metapool.SetText", text(name) + "=" + text(value));
    }
    CinemoError SetInteger(const char* name, int64_t value) override
    {
        return StandIn::instance().record("Metapool.SetInteger", text(name) + "=" + std::to_string(value));
    }
};

// The video device URL: "cinemo-video://output" followed by "?name=value&..." parameters.
class Url : public CinemoRefCounted<ICinemoURL> {
public:
    Url() = default;
    explicit Url(std::string text) : mText(std::move(text)) {}

    CinemoError SetURLParameter(const char* name, const char* value) override
    {
        const CinemoError result = StandIn::instance().record("URL.SetURLParameter", text(name) + "=" + text(value));
        if (result == CinemoNoError) {
            mText += (mText.find('?') == std::string::npos ? "?" : "&") + text(name) + "=" + text(value);
        }
        return result;
    }
    // The pointer belongs to this object and holds until the next SetURLParameter or the last
    // Release; callers that need the text longer copy it.
    const char* Text() override { return mText.c_str(); }

private:
    std::string mText = "cinemo-video://output";
};

// Set only records its values, so Get does not give them back: it answers a new default URL
// whatever the name.
class Option : public CinemoRefCounted<ICinemoOption> {
public:
    CinemoError Set(const char* name, const char* value) override
    {
        return StandIn::instance().record("Option.Set", text(name) + "=" + text(value));
    }
    CinemoError Get(const char* name, ICinemoURL** out) override
    {
        const CinemoError result = StandIn::instance().record("Option.Get", text(name));
        *out = result == CinemoNoError ? new Url() : nullptr;
        return result;
    }
};

// Hands posted events to readers in the order they came. A reader waits for an event, for the
// timeout or for ReadCancel, whichever is first.
class EventQueue : public CinemoRefCounted<ICinemoEventQueue> {
public:
    CinemoError Read(CinemoEvent* event, uint32_t timeoutMs) override
    {
        std::unique_lock<std::mutex> hold(mMutex);
        const auto ready = [this] { return !mEvents.empty(); };
        const auto readyOrCancelled = [&] { return mCancelled || ready(); };
        // StandIn is told while the mutex is held, and the wait gives the mutex up only as it
        // begins. An event posted by someone who has seen the reader waiting therefore cannot slip
        // past it.
        StandIn::instance().readWaits(true);
        bool timedOut = false;
        if (timeoutMs == kCinemoWaitForever) {
            mPosted.wait(hold, readyOrCancelled);
        } else {
            // wait_for answers the condition's last value, so an event that arrives right at the
            // deadline is still read and not reported as a timeout. A timeout of 0 just looks at
            // the queue.
            timedOut = !mPosted.wait_for(hold, std::chrono::milliseconds(timeoutMs), readyOrCancelled);
        }
        StandIn::instance().readWaits(false);
        if (timedOut) {
            return kTimeout;
        }
        // Cancelling goes before events: those still queued are not delivered. Nothing clears the
        // flag, so every later Read on this queue also answers CinemoErrorAborted at once.
        if (mCancelled) {
            return CinemoErrorAborted;
        }
        *event = mEvents.front();
        mEvents.pop_front();
        return CinemoNoError;
    }
    CinemoError Post(const CinemoEvent& event) override
    {
        {
            std::lock_guard<std::mutex> hold(mMutex);
            mEvents.push_back(event);
        }
        // Wakes all readers. With one event and two readers, one takes it and the other finds the
        // queue empty again and goes on waiting.
        mPosted.notify_all();
        return CinemoNoError;
    }
    CinemoError ReadCancel() override
    {
        const CinemoError result = StandIn::instance().record("EventQueue.ReadCancel", "");
        {
            // The flag is set under the mutex so that a reader between its check and its wait
            // cannot miss the wake-up. It is set even when the recorded answer is a failure, so a
            // waiting reader is let go in either case.
            std::lock_guard<std::mutex> hold(mMutex);
            mCancelled = true;
        }
        mPosted.notify_all();
        return result;
    }

private:
    static constexpr CinemoError kTimeout = 5;
    bool mCancelled = false;
    std::mutex mMutex;
    std::condition_variable mPosted;
    std::deque<CinemoEvent> mEvents;
};

// An entry of a playlist: the source it plays, held while the entry lives.
class PlaylistItem : public CinemoRefCounted<ICinemoPlaylistItem> {
public:
    // A null source is allowed and makes an entry that plays nothing, as Playlist::GetItem hands
    // out for an index outside the list.
    explicit PlaylistItem(ICinemoObject* source) : mSource(source)
    {
        if (mSource != nullptr) {
            mSource->AddRef();
        }
    }
    ~PlaylistItem() override
    {
        if (mSource != nullptr) {
            mSource->Release();
        }
    }
    ICinemoObject* Source() override { return mSource; }

private:
    ICinemoObject* mSource;
};

// Plays one entry at a time. Open starts the entry's source and keeps a reference to the entry;
// Close, another Open that starts a source, or the destructor stops it through stopPlaying().
class Player : public CinemoRefCounted<ICinemoPlayer> {
public:
    ~Player() override
    {
        stopPlaying();
        // StandIn keeps the callback under this player's address, so the entry has to go before
        // the address can be used by another object.
        StandIn::instance().forgetEventCallback(this);
    }

    CinemoError QueryInterface(void** out, CinemoInterfaceId id) override
    {
        if (id != CINEMO_IID_OPTION) {
            return CinemoRefCounted<ICinemoPlayer>::QueryInterface(out, id);
        }
        // The pointer is converted to ICinemoOption* before it becomes void*, because
        // CinemoAutoPtr reads the slot back as exactly that type. The new object's first reference
        // goes to the caller.
        const CinemoError result = StandIn::instance().record("Player.QueryInterface", "option");
        *out = result == CinemoNoError ? static_cast<ICinemoOption*>(new Option()) : nullptr;
        return result;
    }
    CinemoError SetEventQueue(ICinemoEventQueue* queue) override
    {
        const CinemoError result = StandIn::instance().record("Player.SetEventQueue", "");
        if (result == CinemoNoError) {
            // The queue is registered with StandIn; the player keeps no pointer to it.
            StandIn::instance().setEventQueue(queue);
        }
        return result;
    }
    CinemoError SetEventCallback(CinemoEventCallback callback, void* context) override
    {
        const CinemoError result = StandIn::instance().record("Player.SetEventCallback", "");
        if (result == CinemoNoError) {
            std::lock_guard<std::mutex> hold(mMutex);
            mCallback = callback;
            mContext = context;
            // The callback is kept twice: here for the events that Open raises, and in StandIn
            // under this player. Both are set under the mutex so that two callers at once cannot
            // leave them different.
            StandIn::instance().setEventCallback(this, callback, context);
        }
        return result;
    }
    CinemoError SetVideoOutput(const CinemoVideoOutput& output) override
    {
        // strnlen stops at the array's end, so a device name that fills the array without a
        // terminator is still read within bounds.
        const std::string device(output.deviceName, strnlen(output.deviceName, sizeof(output.deviceName)));
        std::string args = "device=" + device + " kind=" + std::to_string(output.kind) + " format=" +
                           std::to_string(output.format);
        for (const auto* rectangle : {&output.window, &output.picture}) {
            const int32_t* side = *rectangle;
            // A rectangle of four zeros counts as not given and is left out of the record. A
            // window of 0, 0, 800, 480 adds " window=0,0,800,480".
            if (side[0] != 0 || side[1] != 0 || side[2] != 0 || side[3] != 0) {
                args += std::string(rectangle == &output.window ? " window=" : " picture=") + std::to_string(side[0]) +
                        "," + std::to_string(side[1]) + "," + std::to_string(side[2]) + "," + std::to_string(side[3]);
            }
        }
        return StandIn::instance().record("Player.SetVideoOutput", args);
    }
    CinemoError Open(ICinemoPlaylistItem* item) override
    {
        const CinemoError result = StandIn::instance().record("Player.Open", "item=1");
        // Three cases give no source to play: no item, an entry without a source, and a source
        // that is not an ICinemoPlaybackSource. The call then returns the recorded answer, raises
        // no event and leaves what is playing alone.
        auto* source = item != nullptr ? dynamic_cast<ICinemoPlaybackSource*>(item->Source()) : nullptr;
        if (result != CinemoNoError || source == nullptr) {
            return result;
        }
        // The old source stops before the new one starts, so the two never run together from this
        // player. If the new one fails to start, the player is left with nothing playing.
        stopPlaying();
        const CinemoError started = source->StartPlayback();
        if (started != CinemoNoError) {
            return started;
        }
        {
            std::lock_guard<std::mutex> hold(mMutex);
            // The player's own reference keeps the entry, and through it the source, alive after
            // the caller releases the item or the playlist is emptied. stopPlaying() gives it
            // back.
            item->AddRef();
            mPlaying = item;
        }
        // The source is open, and takes data from now on.
        CinemoEvent open{};
        open.code = kCinemoEventOpen;
        // Raised after mPlaying is set and the mutex released, so a callback that asks GetStatus
        // already sees track 1.
        raise(open);
        if (!StandIn::instance().cueHeld()) {
            CinemoEvent cue{};
            cue.code = kCinemoEventCue;
            raise(cue);
        }
        return CinemoNoError;
    }
    CinemoError Close() override
    {
        const CinemoError result = StandIn::instance().record("Player.Close", "");
        // Stops the source even when the recorded answer is a failure.
        stopPlaying();
        return result;
    }
    CinemoError GetRendererInfo(CinemoRendererInfo* info) override
    {
        *info = CinemoRendererInfo{1, 2240, 976, 60, 0, 0, 1, 100};
        return StandIn::instance().record("Player.GetRendererInfo", "");
    }
    // Asked before every audio write, so counted in no list.
    CinemoError GetStatus(CinemoPlayerStatus* status) override
    {
        // The caller fills in `size` before the call; a structure of less than 12 bytes is refused
        // before anything is written to it.
        if (status == nullptr || status->size < 12) {
            return CinemoErrorInvalidArgument;
        }
        std::lock_guard<std::mutex> hold(mMutex);
        status->track = mPlaying != nullptr ? 1 : 0;
        status->state = mediasdk::playerState();
        return CinemoNoError;
    }
    CinemoError PostKeyUserEvent(int32_t key, int32_t action) override
    {
        return StandIn::instance().record("Player.PostKeyUserEvent",
                                          "key=" + std::to_string(key) + " action=" + std::to_string(action));
    }
    CinemoError SelectAudioStream(uint32_t stream) override
    {
        const CinemoError result =
            StandIn::instance().record("Player.SelectAudioStream", "stream=" + std::to_string(stream));
        // Streams count from 1 to kCinemoAudioStreams. A recorded failure takes precedence over
        // the range check, so 0 gives CinemoErrorInvalidArgument only when the record answered 0.
        return result == CinemoNoError && (stream < 1 || stream > kCinemoAudioStreams) ? CinemoErrorInvalidArgument
                                                                                      : result;
    }

private:
    // The player's events go to its queue and its callback, on the raising thread.
    void raise(const CinemoEvent& event)
    {
        // The callback and its context are copied together under the mutex and called without it.
        // The mutex is not recursive, so a callback that calls GetStatus or Close would otherwise
        // block itself.
        CinemoEventCallback callback = nullptr;
        void* context = nullptr;
        {
            std::lock_guard<std::mutex> hold(mMutex);
            callback = mCallback;
            context = mContext;
        }
        if (callback != nullptr) {
            callback(context, event);
        }
    }

    void stopPlaying()
    {
        ICinemoPlaylistItem* item = nullptr;
        {
            std::lock_guard<std::mutex> hold(mMutex);
            // Taking the entry out under the mutex means that of two threads stopping at once only
            // one gets it, so the source is stopped once and the reference released once. The
            // source is then called without the mutex, as it may take its own locks or call the
            // player.
            std::swap(item, mPlaying);
        }
        if (item != nullptr) {
            if (auto* source = dynamic_cast<ICinemoPlaybackSource*>(item->Source())) {
                source->StopPlayback();
            }
            item->Release();
        }
    }

    std::mutex mMutex;
    CinemoEventCallback mCallback = nullptr;
    void* mContext = nullptr;
    ICinemoPlaylistItem* mPlaying = nullptr;
};

// An ordered list of entries, each owned through the one reference it was created with. Players it
// creates are independent of it and hold their entries themselves.
class Playlist : public CinemoRefCounted<ICinemoPlaylist> {
public:
    ~Playlist() override { clear(); }

    CinemoError AddItem(ICinemoObject* source, int32_t flags) override
    {
        const CinemoError result = StandIn::instance().record("Playlist.AddItem", "flags=" + std::to_string(flags));
        if (result == CinemoNoError) {
            std::lock_guard<std::mutex> hold(mMutex);
            // The entry takes its own reference to the source, so the caller may release its one
            // after AddItem returns.
            mItems.push_back(new PlaylistItem(source));
        }
        return result;
    }
    CinemoError RemoveAll() override
    {
        const CinemoError result = StandIn::instance().record("Playlist.RemoveAll", "");
        if (result == CinemoNoError) {
            clear();
        }
        return result;
    }
    CinemoError CreatePlayer(ICinemoPlayer** out) override
    {
        const CinemoError result = StandIn::instance().record("Playlist.CreatePlayer", "");
        *out = result == CinemoNoError ? new Player() : nullptr;
        return result;
    }
    CinemoError GetItem(int32_t index, ICinemoPlaylistItem** out) override
    {
        const CinemoError result = StandIn::instance().record("Playlist.GetItem", "index=" + std::to_string(index));
        *out = nullptr;
        if (result != CinemoNoError) {
            return result;
        }
        std::lock_guard<std::mutex> hold(mMutex);
        // Indexes count from 1: in a list of two, index 2 gives mItems[1], while 0 and 3 get an
        // empty entry and still answer success. The check for at least 1 comes first because a
        // negative index would turn into a huge size_t.
        if (index >= 1 && static_cast<size_t>(index) <= mItems.size()) {
            mItems[static_cast<size_t>(index) - 1]->AddRef();
            *out = mItems[static_cast<size_t>(index) - 1];
        } else {
            // An entry that plays nothing: the caller's player opens it and shows nothing.
            *out = new PlaylistItem(nullptr);
        }
        return result;
    }

private:
    void clear()
    {
        // The entries are moved out under the mutex and released after it, because a release may
        // destroy a source, whose code should not run under the list's lock. An entry that a
        // player has open survives through the player's reference.
        std::vector<ICinemoPlaylistItem*> items;
        {
            std::lock_guard<std::mutex> hold(mMutex);
            items.swap(mItems);
        }
        for (ICinemoPlaylistItem* item : items) {
            item->Release();
        }
    }

    std::mutex mMutex;
    std::vector<ICinemoPlaylistItem*> mItems;
};

// Holds named options as text, starting with the two defaults below. Other settings are recorded,
// and the log hook is passed on to StandIn.
class Config : public CinemoRefCounted<ICinemoConfig> {
public:
    CinemoError SetLog(int32_t level, int32_t target, const char* file, CinemoLogCallback hook, void* context) override
    {
        const CinemoError result = StandIn::instance().record(
            "Config.SetLog", "level=" + std::to_string(level) + " target=" + std::to_string(target) + " file=" + text(file));
        // The engine's own lines reach the hook: a test has the engine log through it (`log`).
        if (result == CinemoNoError) {
            StandIn::instance().setLogHook(hook, context);
        }
        return result;
    }
    CinemoError SetPluginDirectory(const char* directory) override
    {
        return StandIn::instance().record("Config.SetPluginDirectory", text(directory));
    }
    CinemoError SetOption(const char* name, const char* value) override
    {
        const CinemoError result = StandIn::instance().record("Config.SetOption", text(name) + "=" + text(value));
        if (result == CinemoNoError && name != nullptr) {
            std::lock_guard<std::mutex> hold(mMutex);
            // A null value removes the option, and GetOption then answers CinemoErrorNotFound, for
            // a default option as well. An empty value is different: it stays as an option with
            // empty text.
            if (value == nullptr) {
                mOptions.erase(name);
            } else {
                mOptions[name] = value;
            }
        }
        return result;
    }
    CinemoError GetOption(const char* name, ICinemoURL** out) override
    {
        *out = nullptr;
        const CinemoError result = StandIn::instance().record("Config.GetOption", text(name));
        // A recorded failure is answered first, then a null name. `*out` is already null by now,
        // so the caller's pointer holds no stale value on any of the failing paths.
        if (result != CinemoNoError || name == nullptr) {
            return result != CinemoNoError ? result : CinemoErrorInvalidArgument;
        }
        std::lock_guard<std::mutex> hold(mMutex);
        // The URL handed out below holds a copy of the text, so SetURLParameter on it does not
        // change the stored option; that takes a SetOption call.
        const auto option = mOptions.find(name);
        if (option == mOptions.end()) {
            return CinemoErrorNotFound;
        }
        *out = new Url(option->second);
        return CinemoNoError;
    }
    // Derives both folders from the root without touching the disk: "/opt/sdk" gives
    // "/opt/sdk/data" and "/opt/sdk/options". The caller gets one reference to each URL, or two
    // nulls on failure.
    CinemoError GetDefaultFolders(const char* root, ICinemoURL** data, ICinemoURL** options) override
    {
        *data = nullptr;
        *options = nullptr;
        const CinemoError result = StandIn::instance().record("Config.GetDefaultFolders", text(root));
        if (result != CinemoNoError || root == nullptr) {
            return result != CinemoNoError ? result : CinemoErrorInvalidArgument;
        }
        *data = new Url(std::string(root) + "/data");
        *options = new Url(std::string(root) + "/options");
        return CinemoNoError;
    }
    CinemoError LoadOptions(const char* location) override
    {
        return StandIn::instance().record("Config.LoadOptions", text(location));
    }
    CinemoError GetVersion(uint32_t version[4]) override
    {
        // The version is filled in before the call is recorded, so the four numbers are set even
        // when the answer is a failure.
        version[0] = 1;
        version[1] = 0;
        version[2] = 0;
        version[3] = 0;
        return StandIn::instance().record("Config.GetVersion", "");
    }

private:
    std::mutex mMutex;
    // What a fresh configuration answers: the video device the players show on and the video
    // decoder plug-in (here libavcodec, in software).
    std::map<std::string, std::string> mOptions{{CINEMO_OPTION_VIDEO_DEVICE_ID, "cinemo-video://output"},
                                                {"plugin.video_device", "avcodec"}};
};

class Logger : public CinemoRefCounted<ICinemoLogger> {};

// A factory records its call and fills `out` unless a failure was asked for.
template <typename Object, typename Interface>
CinemoError create(const char* name, Interface** out, const std::string& args = "")
{
    // Callers name the class and let the compiler deduce the interface, as in create<Config>(name,
    // out). The object starts with a count of one, which becomes the caller's reference.
    const CinemoError result = StandIn::instance().record(name, args);
    *out = result == CinemoNoError ? new Object() : nullptr;
    return result;
}

} // namespace

// Answers string constants, which the caller must not free. Codes without a name here, such as the
// 5 that EventQueue::Read answers on a timeout, read "CinemoErrorUnknown".
const char* CinemoErrorToString(CinemoError code)
{
    switch (code) {
    case CinemoNoError:
        return "CinemoNoError";
    case CinemoErrorInvalidArgument:
        return "CinemoErrorInvalidArgument";
    case CinemoErrorNoInterface:
        return "CinemoErrorNoInterface";
    case CinemoErrorAuthentication:
        return "CinemoErrorAuthentication";
    case CinemoErrorNotFound:
        return "CinemoErrorNotFound";
    case CinemoErrorInvalidMediaType:
        return "CinemoErrorInvalidMediaType";
    case CinemoErrorInvalidState:
        return "CinemoErrorInvalidState";
    case CinemoErrorDecodeFailed:
        return "CinemoErrorDecodeFailed";
    case CinemoErrorVideoResources:
        return "CinemoErrorVideoResources";
    case CinemoErrorVideoClosed:
        return "CinemoErrorVideoClosed";
    case CinemoErrorNullPointer:
        return "CinemoErrorNullPointer";
    case CinemoErrorAborted:
        return "CinemoErrorAborted";
    default:
        return "CinemoErrorUnknown";
    }
}

const char* CinemoEventCodeToString(uint32_t code)
{
    switch (code) {
    case kCinemoEventOpen:
        return "CINEMO_EC_OPEN";
    case kCinemoEventCue:
        return "CINEMO_EC_CUE";
    case kCinemoEventError:
        return "CINEMO_EC_ERROR";
    case kCinemoEventFinished:
        return "CINEMO_EC_FINISHED";
    default:
        return "CINEMO_EC_UNKNOWN";
    }
}

// Names the major type only; subtypes are not looked at.
const char* CinemoMediaTypeToString(uint32_t major)
{
    switch (major) {
    case kCinemoMajorVideo:
        return "CINEMO_MEDIATYPE_VIDEO";
    case kCinemoMajorAudio:
        return "CINEMO_MEDIATYPE_AUDIO";
    case kCinemoMajorElementary:
        return "CINEMO_MEDIATYPE_ELEMENTARY";
    default:
        return "CINEMO_MEDIATYPE_UNKNOWN";
    }
}

CinemoError CinemoCreateConfig(ICinemoConfig** out)
{
    return create<Config>("CinemoCreateConfig", out);
}

CinemoError CinemoCreateEventQueue(ICinemoEventQueue** out)
{
    return create<EventQueue>("CinemoCreateEventQueue", out);
}

// The tag goes only into the call record; the logger does not keep it.
CinemoError CinemoCreateLogger(ICinemoLogger** out, const char* tag)
{
    return create<Logger>("CinemoCreateLogger", out, text(tag));
}

CinemoError CinemoCreateMetapool(ICinemoMetapool** out)
{
    return create<Metapool>("CinemoCreateMetapool", out);
}

CinemoError CinemoCreatePlaylist(ICinemoPlaylist** out)
{
    return create<Playlist>("CinemoCreatePlaylist", out);
}
