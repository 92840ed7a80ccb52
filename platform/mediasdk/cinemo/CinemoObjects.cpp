#include "platform/mediasdk/StandIn.h"
#include "platform/mediasdk/cinemo/CinemoObjects.h"

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

namespace {

using mediasdk::StandIn;

std::string text(const char* value)
{
    return value == nullptr ? std::string("<null>") : std::string(value);
}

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
    CinemoError SetURLParameter(const char* name, const char* value) override
    {
        const CinemoError result = StandIn::instance().record("URL.SetURLParameter", text(name) + "=" + text(value));
        if (result == CinemoNoError) {
            mText += (mText.find('?') == std::string::npos ? "?" : "&") + text(name) + "=" + text(value);
        }
        return result;
    }
    const char* Text() override { return mText.c_str(); }

private:
    std::string mText = "cinemo-video://output";
};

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

class EventQueue : public CinemoRefCounted<ICinemoEventQueue> {
public:
    CinemoError Read(CinemoEvent* event, uint32_t timeoutMs) override
    {
        std::unique_lock<std::mutex> hold(mMutex);
        const auto ready = [this] { return !mEvents.empty(); };
        if (timeoutMs == kCinemoWaitForever) {
            mPosted.wait(hold, ready);
        } else if (!mPosted.wait_for(hold, std::chrono::milliseconds(timeoutMs), ready)) {
            return kTimeout;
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
        mPosted.notify_all();
        return CinemoNoError;
    }

private:
    static constexpr CinemoError kTimeout = 5;
    std::mutex mMutex;
    std::condition_variable mPosted;
    std::deque<CinemoEvent> mEvents;
};

class PlaylistItem : public CinemoRefCounted<ICinemoPlaylistItem> {};

class Player : public CinemoRefCounted<ICinemoPlayer> {
public:
    CinemoError QueryInterface(void** out, CinemoInterfaceId id) override
    {
        if (id != CINEMO_IID_OPTION) {
            return CinemoRefCounted<ICinemoPlayer>::QueryInterface(out, id);
        }
        const CinemoError result = StandIn::instance().record("Player.QueryInterface", "option");
        *out = result == CinemoNoError ? static_cast<ICinemoOption*>(new Option()) : nullptr;
        return result;
    }
    CinemoError SetEventQueue(ICinemoEventQueue* queue) override
    {
        const CinemoError result = StandIn::instance().record("Player.SetEventQueue", "");
        if (result == CinemoNoError) {
            StandIn::instance().setEventQueue(queue);
        }
        return result;
    }
    CinemoError SetVideoOutput(const CinemoVideoOutput& output) override
    {
        const std::string device(output.deviceName, strnlen(output.deviceName, sizeof(output.deviceName)));
        return StandIn::instance().record("Player.SetVideoOutput", "device=" + device + " kind=" +
                                                                       std::to_string(output.kind) + " format=" +
                                                                       std::to_string(output.format));
    }
    CinemoError Open(ICinemoPlaylistItem*) override { return StandIn::instance().record("Player.Open", "item=1"); }
    CinemoError GetRendererInfo(CinemoRendererInfo* info) override
    {
        *info = CinemoRendererInfo{1, 2240, 976, 60, 0, 0, 1, 100};
        return StandIn::instance().record("Player.GetRendererInfo", "");
    }
};

class Playlist : public CinemoRefCounted<ICinemoPlaylist> {
public:
    CinemoError AddItem(ICinemoObject*, int32_t flags) override
    {
        return StandIn::instance().record("Playlist.AddItem", "flags=" + std::to_string(flags));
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
        *out = result == CinemoNoError ? new PlaylistItem() : nullptr;
        return result;
    }
};

class Config : public CinemoRefCounted<ICinemoConfig> {
public:
    CinemoError SetLog(int32_t level, int32_t target, const char* file, CinemoLogCallback, void*) override
    {
        return StandIn::instance().record("Config.SetLog", "level=" + std::to_string(level) + " target=" +
                                                               std::to_string(target) + " file=" + text(file));
    }
    CinemoError SetPluginDirectory(const char* directory) override
    {
        return StandIn::instance().record("Config.SetPluginDirectory", text(directory));
    }
    CinemoError SetOption(const char* name, const char* value) override
    {
        return StandIn::instance().record("Config.SetOption", text(name) + "=" + text(value));
    }
};

class Logger : public CinemoRefCounted<ICinemoLogger> {};

// A factory records its call and fills `out` unless a failure was asked for.
template <typename Object, typename Interface>
CinemoError create(const char* name, Interface** out, const std::string& args = "")
{
    const CinemoError result = StandIn::instance().record(name, args);
    *out = result == CinemoNoError ? new Object() : nullptr;
    return result;
}

} // namespace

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
    default:
        return "CinemoErrorUnknown";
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
