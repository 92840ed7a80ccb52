// The sound manager and platform sound library stand-in: its C functions on the devices of the
// application ids, every call recorded with its answer, scripted answers, and the test side that
// reads the record and waits for calls and played bytes.

#include "platform/sound/SoundDevice.h"
#include "platform/sound/SoundLibrary.h"
#include "platform/sound/SoundStandIn.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace sound::standin;

struct Script {
    std::string name;
    uint32_t appId;
    int result;
    int times;
};

// A caller of waitForPlayed: the id and bytes it waits for, and when the call that took the
// last of them ended.
struct PlayWait {
    uint32_t appId = 0;
    uint64_t bytes = 0;
    bool reached = false;
    std::chrono::steady_clock::time_point at;
};

struct RecordedCalls {
    sound::testing::Call call;
    std::size_t times;
    const char* transfer = nullptr; // a transfer call's name constant, compared by address
};

struct SoundState {
    std::mutex mutex;
    std::condition_variable called;
    int callWaiters = 0; // callers of waitForCalls waiting now
    // The calls in order; a run of equal calls (a stream's playback of equal chunks) is kept
    // once with its count, so that recording a call of a stream writes no new memory.
    std::vector<RecordedCalls> calls;
    std::vector<Script> scripts;
    std::map<uint32_t, Device> devices;
    // The sound manager's buffer and period sizes per id, for its next open.
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> managerSizes;
    // The bytes the playback devices of each id took since the last reset, and what the
    // callers of waitForPlayed wait for: they are woken once that is there, not at every call.
    std::map<uint32_t, Played> played;
    std::vector<PlayWait*> playWaits; // each lives in its waiter's frame
    std::condition_variable playedEnough;
    // The device the last playback call found, so that the calls of a stream skip the map's
    // look-up; cleared whenever a device leaves the map (a node of the map stays where it is
    // while it is in it).
    uint32_t lastPlaybackId = 0;
    Device* lastPlayback = nullptr;

    Device* playbackDevice(uint32_t appId)
    {
        if (lastPlayback != nullptr && lastPlaybackId == appId) {
            return lastPlayback;
        }
        const auto it = devices.find(appId);
        if (it == devices.end()) {
            return nullptr;
        }
        lastPlaybackId = appId;
        lastPlayback = &it->second;
        return lastPlayback;
    }
    void forgetPlaybackDevice() { lastPlayback = nullptr; }
    // Sets the id's nextWait from the waiters that have not been answered yet (making the id's
    // entry, which a device opened later then shares).
    void updateNextWait(uint32_t appId)
    {
        uint64_t next = UINT64_MAX;
        for (const PlayWait* wait : playWaits) {
            if (!wait->reached && wait->appId == appId) {
                next = std::min(next, wait->bytes);
            }
        }
        played[appId].nextWait = next;
    }
};

// Room for the calls of a test, kept across resets: recording a call then allocates nothing.
constexpr std::size_t kCallsReserved = 1024;

SoundState& state()
{
    static SoundState* instance = [] {
        auto* made = new SoundState; // outlives every plug-in thread at exit
        made->calls.reserve(kCallsReserved);
        return made;
    }();
    return *instance;
}

// Answers the scripted result, if one applies (under the state's lock).
bool takeScript(SoundState& s, const char* name, uint32_t appId, int& result)
{
    for (auto it = s.scripts.begin(); it != s.scripts.end(); ++it) {
        if (it->name == name && (it->appId == sound::testing::kAnyApp || it->appId == appId)) {
            result = it->result;
            if (it->times > 0 && --it->times == 0) {
                s.scripts.erase(it);
            }
            return true;
        }
    }
    return false;
}

// Keeps the call (under the state's lock); the callers of waitForCalls are woken only while
// there are some.
void record(SoundState& s, sound::testing::Call call)
{
    s.calls.push_back(RecordedCalls{std::move(call), 1, nullptr});
    if (s.callWaiters > 0) {
        s.called.notify_all();
    }
}

// Records a transfer call that starts a run of its own.
void recordNewTransfer(SoundState& s, const char* name, uint32_t appId, uint32_t bytes, int result)
{
    sound::testing::Call call;
    call.name = name;
    call.appId = appId;
    call.bytes = bytes;
    call.result = result;
    record(s, std::move(call));
    s.calls.back().transfer = name;
}

// Records a transfer call (its name a constant of the caller, the same for every call of that
// name), counted with the one before when that was the same call with the same answer. Inline:
// a call of a running stream only counts.
inline void recordTransfer(SoundState& s, const char* name, uint32_t appId, uint32_t bytes, int result)
{
    if (!s.calls.empty()) {
        RecordedCalls& last = s.calls.back();
        const sound::testing::Call& call = last.call;
        if (last.transfer == name && call.appId == appId && call.bytes == bytes && call.result == result) {
            ++last.times;
            if (s.callWaiters > 0) {
                s.called.notify_all();
            }
            return;
        }
    }
    recordNewTransfer(s, name, appId, bytes, result);
}

// The device that a playback or capture call works on; false (with `result` set) when a script
// answers the call or there is nothing to work on. The device is used outside the lock: the
// caller closes a device only after its last transfer.
bool deviceForTransfer(SoundState& s, const char* name, uint32_t appId, bool argumentsValid, Device& device,
                       int& result)
{
    std::lock_guard<std::mutex> lock(s.mutex);
    if (takeScript(s, name, appId, result)) {
        return false;
    }
    auto it = s.devices.find(appId);
    if (it == s.devices.end() || !argumentsValid || it->second.frameBytes == 0) {
        result = -ENODEV;
        return false;
    }
    device = it->second;
    return true;
}

// Opens the device of `appId` for the call `name` and records the call (under the state's lock).
snd_pcm_t* openRecorded(SoundState& s, const char* name, uint32_t appId, SlPcmParams* params, int mode,
                        uint32_t bufferFrames, uint32_t periodFrames)
{
    sound::testing::Call call;
    call.name = name;
    call.appId = appId;
    if (params != nullptr) {
        call.params = *params;
    }
    call.mode = mode;
    call.bufferFrames = bufferFrames;
    call.periodFrames = periodFrames;
    int scripted = 0;
    snd_pcm_t* pcm = nullptr;
    const bool valid = params != nullptr && (mode == kSlModePlayback || mode == kSlModeCapture);
    if (!(takeScript(s, name, appId, scripted) && scripted != 0) && valid && s.devices.count(appId) == 0) {
        int file = -1;
        pcm = openDevice(appId, *params, mode, bufferFrames, periodFrames, file);
        if (pcm != nullptr) {
            snd_pcm_uframes_t buffer = 0, period = 0;
            snd_pcm_get_params(pcm, &buffer, &period);
            const uint32_t frameBytes = params->channels * (params->bitsPerSample / 8);
            s.devices[appId] =
                Device{pcm, file, frameBytes, log2IfPowerOfTwo(frameBytes), static_cast<uint32_t>(period),
                       realTime() ? std::make_shared<Pace>(params->sampleRate, static_cast<uint32_t>(buffer)) : nullptr,
                       &s.played[appId]};
        }
    }
    call.result = pcm != nullptr ? 0 : -1;
    record(s, call);
    return pcm;
}

// Closes the device of `appId` for the call `name` and records the call.
int closeRecorded(const char* name, uint32_t appId)
{
    SoundState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    int result = 0;
    if (!takeScript(s, name, appId, result)) {
        auto it = s.devices.find(appId);
        if (it == s.devices.end()) {
            result = -ENODEV;
        } else {
            closeDevice(it->second);
            s.devices.erase(it);
            s.forgetPlaybackDevice();
        }
    }
    sound::testing::Call call;
    call.name = name;
    call.appId = appId;
    call.result = result;
    record(s, call);
    return result;
}

// Reads one period of the device of `appId` for the call `name` and records the call.
int captureRecorded(const char* name, uint32_t appId, void* buffer, uint32_t* bytes)
{
    SoundState& s = state();
    Device device;
    int result = 0;
    uint32_t captured = 0;
    if (deviceForTransfer(s, name, appId, buffer != nullptr && bytes != nullptr, device, result)) {
        // The devices leave what they have no data for untouched: silence, not stale bytes.
        std::memset(buffer, 0, static_cast<std::size_t>(device.periodFrames) * device.frameBytes);
        if (device.pace) {
            device.pace->capture(device.periodFrames);
        }
        const snd_pcm_sframes_t read = snd_pcm_readi(device.pcm, buffer, device.periodFrames);
        if (read < 0) {
            result = static_cast<int>(read);
        } else {
            captured = static_cast<uint32_t>(read) * device.frameBytes;
        }
    }
    if (bytes != nullptr) {
        *bytes = captured;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    recordTransfer(s, name, appId, captured, result);
    return result;
}

} // namespace

namespace sound::testing {

std::vector<Call> calls()
{
    SoundState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<Call> out;
    for (const RecordedCalls& recorded : s.calls) {
        out.insert(out.end(), recorded.times, recorded.call);
    }
    return out;
}

std::vector<Call> callsOf(const std::string& name, uint32_t appId)
{
    std::vector<Call> out;
    for (const Call& call : calls()) {
        if (call.name == name && (appId == kAnyApp || call.appId == appId)) {
            out.push_back(call);
        }
    }
    return out;
}

bool waitForCalls(const std::string& name, std::size_t count, uint32_t appId, std::chrono::milliseconds limit)
{
    SoundState& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    ++s.callWaiters;
    const bool made = s.called.wait_for(lock, limit, [&] {
        std::size_t made = 0;
        for (const RecordedCalls& recorded : s.calls) {
            if (recorded.call.name == name && (appId == kAnyApp || recorded.call.appId == appId)) {
                made += recorded.times;
            }
        }
        return made >= count;
    });
    --s.callWaiters;
    return made;
}

void script(const std::string& name, int result, uint32_t appId, int times)
{
    SoundState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.scripts.push_back(Script{name, appId, result, times});
}

void reset()
{
    SoundState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calls.clear();
    s.scripts.clear();
    for (auto& entry : s.devices) {
        closeDevice(entry.second);
    }
    s.devices.clear();
    s.forgetPlaybackDevice();
    s.managerSizes.clear();
    s.played.clear();
    // A caller still waiting keeps its id's due count (waitForPlayed made the id's entry).
    for (const PlayWait* wait : s.playWaits) {
        s.updateNextWait(wait->appId);
    }
}

uint64_t playedBytes(uint32_t appId)
{
    SoundState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.played.find(appId);
    return it != s.played.end() ? it->second.bytes : 0;
}

bool waitForPlayed(uint32_t appId, uint64_t bytes, std::chrono::milliseconds limit, PlayedSpan& span)
{
    SoundState& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    PlayWait wait;
    wait.appId = appId;
    wait.bytes = bytes;
    const auto it = s.played.find(appId);
    if (it != s.played.end() && it->second.bytes >= bytes) {
        // Taken already: the span's end is now, the nearest this call can tell.
        wait.reached = true;
        wait.at = std::chrono::steady_clock::now();
    }
    s.playWaits.push_back(&wait);
    s.updateNextWait(appId);
    const bool arrived = s.playedEnough.wait_for(lock, limit, [&] { return wait.reached; });
    s.playWaits.erase(std::find(s.playWaits.begin(), s.playWaits.end(), &wait));
    s.updateNextWait(appId);
    if (arrived) {
        span.first = s.played[appId].first;
        span.reached = wait.at;
    }
    return arrived;
}

bool waitForPlayed(uint32_t appId, uint64_t bytes, std::chrono::milliseconds limit)
{
    PlayedSpan span;
    return waitForPlayed(appId, bytes, limit, span);
}

std::string directory()
{
    const char* value = std::getenv("PLATFORM_SOUND_DIR");
    std::string dir = value != nullptr && *value != '\0' ? value : "/tmp/platform-sound/";
    if (dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

std::string playbackFile(uint32_t appId)
{
    return directory() + "playback-" + std::to_string(appId) + ".raw";
}

std::string captureFile(uint32_t appId)
{
    return directory() + "capture-" + std::to_string(appId) + ".raw";
}

} // namespace sound::testing

extern "C" {

int sm_init_service(void)
{
    SoundState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    int result = 0;
    takeScript(s, "sm_init_service", 0, result);
    sound::testing::Call call;
    call.name = "sm_init_service";
    call.result = result;
    record(s, call);
    return result;
}

int sm_request_service(uint32_t appId)
{
    SoundState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    int result = 0;
    takeScript(s, "sm_request_service", appId, result);
    sound::testing::Call call;
    call.name = "sm_request_service";
    call.appId = appId;
    call.result = result;
    record(s, call);
    return result;
}

snd_pcm_t* sl_open_pcm(uint32_t appId, SlPcmParams* params, int mode, uint32_t bufferFrames, uint32_t periodFrames)
{
    SoundState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return openRecorded(s, "sl_open_pcm", appId, params, mode, bufferFrames, periodFrames);
}

int sl_close_pcm(uint32_t appId)
{
    return closeRecorded("sl_close_pcm", appId);
}

// One lock per call: the frames go to the device under the state's lock (a "null" or file PCM
// takes them at once), and the call is recorded with what it played in the same hold. Only the
// pace of a real-time device waits, after the lock is let go.
int sl_playback(uint32_t appId, const void* buffer, uint32_t* bytes)
{
    SoundState& s = state();
    const uint32_t asked = bytes != nullptr ? *bytes : 0;
    uint32_t played = 0;
    int result = 0;
    std::shared_ptr<Pace> pace;
    uint32_t paced = 0; // the frames played, for a real-time pace
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const Device* device = s.playbackDevice(appId);
        // The start of the id's first call that plays, for a benchmark's span (read only then).
        std::chrono::steady_clock::time_point start;
        if (device != nullptr && device->played->bytes == 0) {
            start = std::chrono::steady_clock::now();
        }
        if (s.scripts.empty() || !takeScript(s, "sl_playback", appId, result)) {
            if (device == nullptr || buffer == nullptr || bytes == nullptr || device->frameBytes == 0) {
                result = -ENODEV;
            } else {
                const uint32_t frameBytes = device->frameBytes;
                if (device->pace) {
                    pace = device->pace; // a device without a pace costs no count of references
                }
                const auto* data = static_cast<const uint8_t*>(buffer);
                snd_pcm_uframes_t frames = framesOf(*device, asked);
                while (frames > 0) {
                    const snd_pcm_sframes_t written = snd_pcm_writei(device->pcm, data + played, frames);
                    if (written < 0) {
                        result = static_cast<int>(written);
                        break;
                    }
                    played += static_cast<uint32_t>(written) * frameBytes;
                    paced += static_cast<uint32_t>(written);
                    frames -= static_cast<snd_pcm_uframes_t>(written);
                }
            }
        }
        if (played > 0) {
            Played& taken = *device->played;
            if (taken.bytes == 0) {
                taken.first = start;
            }
            taken.bytes += played;
            if (taken.bytes >= taken.nextWait) {
                const auto at = std::chrono::steady_clock::now();
                for (PlayWait* wait : s.playWaits) {
                    if (!wait->reached && wait->appId == appId && wait->bytes <= taken.bytes) {
                        wait->reached = true;
                        wait->at = at;
                    }
                }
                s.updateNextWait(appId);
                s.playedEnough.notify_all();
            }
        }
        recordTransfer(s, "sl_playback", appId, asked, result);
    }
    if (bytes != nullptr) {
        *bytes = played;
    }
    if (pace) {
        pace->played(paced);
    }
    return result;
}

int sl_capture(uint32_t appId, void* buffer, uint32_t* bytes)
{
    return captureRecorded("sl_capture", appId, buffer, bytes);
}

int sm_set_buffer_period_size(uint32_t appId, uint32_t bufferFrames, uint32_t periodFrames)
{
    SoundState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    int result = 0;
    if (!takeScript(s, "sm_set_buffer_period_size", appId, result)) {
        result = bufferFrames == 0 || periodFrames == 0 || periodFrames > bufferFrames ? -EINVAL : 0;
        if (result == 0) {
            s.managerSizes[appId] = {bufferFrames, periodFrames};
        }
    }
    sound::testing::Call call;
    call.name = "sm_set_buffer_period_size";
    call.appId = appId;
    call.bufferFrames = bufferFrames;
    call.periodFrames = periodFrames;
    call.result = result;
    record(s, call);
    return result;
}

int sm_open_pcm(uint32_t appId, SlPcmParams* params, int mode)
{
    SoundState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto sizes = s.managerSizes.find(appId);
    if (sizes == s.managerSizes.end()) {
        sound::testing::Call call;
        call.name = "sm_open_pcm";
        call.appId = appId;
        call.mode = mode;
        call.result = -1;
        record(s, call);
        return -EINVAL;
    }
    return openRecorded(s, "sm_open_pcm", appId, params, mode, sizes->second.first, sizes->second.second) != nullptr
               ? 0
               : -ENODEV;
}

int sm_capture(uint32_t appId, void* buffer, uint32_t* bytes, int)
{
    return captureRecorded("sm_capture", appId, buffer, bytes);
}

int sm_drain_pcm(uint32_t appId)
{
    SoundState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    int result = 0;
    if (!takeScript(s, "sm_drain_pcm", appId, result)) {
        auto it = s.devices.find(appId);
        result = it == s.devices.end() ? -ENODEV : 0;
        if (it != s.devices.end()) {
            // A capture device has nothing to play out: it stops.
            snd_pcm_drop(it->second.pcm);
        }
    }
    sound::testing::Call call;
    call.name = "sm_drain_pcm";
    call.appId = appId;
    call.result = result;
    record(s, call);
    return result;
}

int sm_close_pcm(uint32_t appId)
{
    return closeRecorded("sm_close_pcm", appId);
}

} // extern "C"
