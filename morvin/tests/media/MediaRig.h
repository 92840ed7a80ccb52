#pragma once

// Test helper: the media paths' folders and the SSE module's settings for a test program.

#include "morvin/impl/media/AudioTypes.h"
#include "morvin/impl/media/CAudioHandlerEngine.h"
#include "morvin/impl/media/HiCarMediaManager.h"
#include "morvin/tests/ManualClock.h"
#include "platform/mediasdk/AudioRecord.h"
#include "platform/mediasdk/StandIn.h"
#include "testsupport/FreePort.h"
#include "testsupport/TempDir.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace morvin::test {

// The media paths' folders and the SSE module's settings for a test program: all in a folder of
// its own, set once before any part reads them. The SSE module's debug link listens on a free
// loopback port; the telephony dataset is there.
class MediaFolders {
public:
    static MediaFolders& get()
    {
        static MediaFolders* folders = new MediaFolders;
        return *folders;
    }
    std::string dump() const { return mDir.file("dump") + "/"; }
    std::string resources() const { return mDir.file("res") + "/"; }
    std::string sound() const { return mDir.file("sound") + "/"; }

private:
    MediaFolders()
    {
        for (const char* folder : {"dump", "res", "sound", "sse", "run"}) {
            ::mkdir(mDir.file(folder).c_str(), 0700);
        }
        ::setenv("HICAR_DUMP_DIR", dump().c_str(), 1);
        ::setenv("HICAR_RES_DIR", resources().c_str(), 1);
        ::setenv("PLATFORM_SOUND_DIR", sound().c_str(), 1);
        ::setenv("HICAR_VIDEO_RUNTIME_DIR", mDir.file("run").c_str(), 1);
        ::setenv("SSE_DATASET_DIR", mDir.file("sse").c_str(), 1);
        ::setenv("SSE_DATASET_DEFAULT_DIR", mDir.file("none").c_str(), 1);
        ::setenv("SSE_EXT_AMP_MARKER", mDir.file("noamp").c_str(), 1);
        ::setenv("SSE_DEBUG_PORT_BASE", std::to_string(zorv::test::freeLoopbackPort()).c_str(), 1);
        std::ofstream(mDir.file("sse") + "/RTK52V_HF_CARPLAY_TEL-WB.scd") << "dataset";
    }
    zorv::test::TempDir mDir;
};

// The one engine clock of the program: its timers fire and its monotonic time moves when a test
// says so (sleeps are real and short).
inline ManualClock& sharedClock()
{
    static ManualClockScope* scope = new ManualClockScope;
    return scope->clock();
}

// A focus listener whose answers a test sets and whose calls it reads.
struct FocusListenerDouble {
    struct Request {
        int stream;
        int focus;
        bool adjust;
        bool operator==(const Request& other) const
        {
            return stream == other.stream && focus == other.focus && adjust == other.adjust;
        }
    };

    static FocusListenerDouble& get()
    {
        static FocusListenerDouble* listener = new FocusListenerDouble;
        return *listener;
    }
    static const AudioFocusListener& table()
    {
        static const AudioFocusListener entries{
            [](int stream, int focus, bool adjust) {
                std::lock_guard<std::mutex> lock(get().mutex);
                get().requests.push_back({stream, focus, adjust});
                return 0;
            },
            [] {
                std::lock_guard<std::mutex> lock(get().mutex);
                ++get().abandons;
                return 0;
            },
            [] { return 0; },
            [] { return 0; },
            [] { return get().source.load(); },
            [] { return get().callState.load(); },
            [](int channel) {
                std::lock_guard<std::mutex> lock(get().mutex);
                get().micStates.push_back(channel);
            },
            [](int state) {
                std::lock_guard<std::mutex> lock(get().mutex);
                get().naviStates.push_back(state);
            },
            [] { return get().muted.load(); },
        };
        return entries;
    }
    void reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.clear();
        micStates.clear();
        naviStates.clear();
        abandons = 0;
        source = kAudioSourceHiCar;
        callState = 0;
        muted = 0;
    }
    template <typename T>
    T read(const T& member)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return member;
    }

    // Guards the records below: the engine's threads append, the test's thread reads; a leaf.
    std::mutex mutex;
    std::vector<Request> requests;
    std::vector<int> micStates;
    std::vector<int> naviStates;
    int abandons = 0;
    std::atomic<int> source{kAudioSourceHiCar};
    std::atomic<int> callState{0};
    std::atomic<int> muted{0};
};

// The engine's audio side as a session has it: the audio handler registered with the SDK
// stand-in's audio library, playback running, and the media SDK chain built on the media
// stand-in, so that every playback channel reaches the stand-in's projection.
inline void startSessionMedia()
{
    MediaFolders::get();
    sharedClock();
    static bool started = false;
    if (!started) {
        started = true;
        CAudioHandlerEngine::getInstance().initAudioHandler();
    }
    HiCarMediaManager& media = HiCarMediaManager::getInstance();
    if (media.cinemoPlayer()->engineState() != HiCarCinemoPlayer::kRunning) {
        media.ConfigVideo(screenProperty{7, 0, 0, 1920, 720, 0, 0, 1920, 720});
        media.EngineInit();
    }
}

inline std::string pcm(std::initializer_list<std::int16_t> samples)
{
    std::string bytes;
    for (std::int16_t sample : samples) {
        bytes.push_back(static_cast<char>(sample & 0xff));
        bytes.push_back(static_cast<char>((sample >> 8) & 0xff));
    }
    return bytes;
}

// An eight-channel capture of 24 kHz frames, each channel a constant of its own.
inline std::string arrayCapture(std::size_t frames, const std::int16_t (&constants)[8])
{
    std::string bytes;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (std::int16_t value : constants) {
            bytes += pcm({value});
        }
    }
    return bytes;
}

inline std::vector<std::int16_t> samplesOf(const std::string& bytes)
{
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

inline constexpr std::int16_t kConstants[8] = {1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800};

} // namespace morvin::test
