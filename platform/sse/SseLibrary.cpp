/*
 * Implements the sse functions in memory, passing microphone audio through or running it through
 * the speexdsp echo canceller, and lets tests script errors and inspect calls. A handle points to
 * an Instance, which is created, given its data, initialized, used for processing and destroyed.
 * Every entry point takes the one lock of the shared state and, except for sseGetErrorMessage,
 * first looks for a scripted error, then checks its arguments. Results go through finish, which
 * records the call; successful frames are the exception and leave no record.
 */
#include "platform/sse/SseLibrary.h"
#include "platform/sse/SseStandIn.h"

#include <speex/speex_echo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr int kErrorNoHandle = 1;
constexpr int kErrorNotInitialized = 2;
constexpr int kErrorBadArgument = 3;

// Echo tail of the canceller: 128 ms at 24 kHz.
constexpr int kEchoTailSamples = 3072;

// What a handle points to. It owns its canceller but has no destructor to free it, so destroyEcho
// has to run before the instance is deleted.
struct Instance {
    std::vector<uint8_t> dataset;
    bool initialized = false;
    std::map<uint32_t, uint32_t> parameters;
    SpeexEchoState* echo = nullptr;
    std::string lastError;
};

// The mutex guards the instances too, since the functions taking a handle hold it for their whole
// run. It isn't recursive: code that holds it must not call one of the sse::testing functions,
// which lock it again.
struct SseState {
    std::mutex mutex;
    std::vector<sse::testing::Call> calls;
    std::map<std::string, std::pair<int, int>> failures; // name -> error, remaining (negative: all)
    bool echoCancellation = false;
    uint32_t lookBackInfo = 0;
    int liveHandles = 0;
};

// Created on first use and deliberately not deleted, so calls made while static objects are being
// destroyed at exit still find a valid state.
SseState& state()
{
    static SseState* instance = new SseState;
    return *instance;
}

// The scripted error of the call, if any (under the lock).
int scripted(SseState& s, const std::string& name)
{
    auto it = s.failures.find(name);
    if (it == s.failures.end()) {
        return 0;
    }
    const int error = it->second.first;
    // With a count of 2, the first call lowers it to 1 and the second to 0, which removes the
    // entry, so the third call works normally. A count that isn't positive is left alone and lasts
    // until it is replaced or reset.
    if (it->second.second > 0 && --it->second.second == 0) {
        s.failures.erase(it);
    }
    return error;
}

// The last error is written only on failure and only when there is an instance to hold it, so it
// survives later successful calls. A failed sseReset with error 5 leaves "sseReset failed with
// error 5". The caller must hold the lock.
int finish(SseState& s, sse::testing::Call call, int result, Instance* instance = nullptr)
{
    call.result = result;
    if (result != 0 && instance != nullptr) {
        instance->lastError = call.name + " failed with error " + std::to_string(result);
    }
    s.calls.push_back(std::move(call));
    return result;
}

// Clearing the pointer makes a repeated call harmless and tells sseProcess that there is no
// canceller.
void destroyEcho(Instance* instance)
{
    if (instance->echo != nullptr) {
        speex_echo_state_destroy(instance->echo);
        instance->echo = nullptr;
    }
}

} // namespace

namespace sse::testing {

std::vector<Call> calls()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().calls;
}

// Takes no lock of its own because calls() does; the filter then works on a private copy.
std::vector<Call> callsOf(const std::string& name)
{
    std::vector<Call> out;
    for (const Call& call : calls()) {
        if (call.name == name) {
            out.push_back(call);
        }
    }
    return out;
}

// The name is the full function name, such as "sseProcess". A second script for the same name
// replaces the first together with its remaining count.
void failCall(const std::string& name, int error, int times)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().failures[name] = {error, times};
}

void setEchoCancellation(bool on)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().echoCancellation = on;
}

void setLookBackInfo(uint32_t word)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().lookBackInfo = word;
}

int liveHandles()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().liveHandles;
}

// The count of live handles is kept, because instances outlive a reset: setting it to zero would
// let a later sseDestroy take it below zero.
void reset()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().calls.clear();
    state().failures.clear();
    state().echoCancellation = false;
    state().lookBackInfo = 0;
}

} // namespace sse::testing

extern "C" {

int sseGetVersion(uint32_t* major, uint32_t* minor, const char** version, const char** comment)
{
    SseState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    sse::testing::Call call;
    call.name = "sseGetVersion";
    int result = scripted(s, call.name);
    // A caller may pass null for any value it doesn't want. On a scripted error none of them is
    // written.
    if (result == 0) {
        if (major != nullptr) {
            *major = 1;
        }
        if (minor != nullptr) {
            *minor = 0;
        }
        if (version != nullptr) {
            *version = "sse-standin 1.0";
        }
        if (comment != nullptr) {
            *comment = "pass-through or speexdsp echo cancellation";
        }
    }
    return finish(s, call, result);
}

int sseCreate(SseHandle* handle, int /*flags*/)
{
    SseState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    sse::testing::Call call;
    call.name = "sseCreate";
    int result = scripted(s, call.name);
    if (result == 0 && handle == nullptr) {
        result = kErrorBadArgument;
    }
    // On failure the caller's handle variable stays as it was and the live count doesn't change.
    if (result == 0) {
        *handle = new Instance;
        ++s.liveHandles;
    }
    return finish(s, call, result);
}

int sseSetConfigData(SseHandle handle, const void* data, size_t size)
{
    SseState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto* instance = static_cast<Instance*>(handle);
    sse::testing::Call call;
    call.name = "sseSetConfigData";
    // Copied before the checks, so the record shows the data of a failed call as well.
    if (data != nullptr) {
        call.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }
    int result = scripted(s, call.name);
    if (result == 0 && instance == nullptr) {
        result = kErrorNoHandle;
    }
    if (result == 0) {
        // Appends rather than replaces, so a dataset may arrive in pieces: 3 bytes followed by 5
        // give 8. A call with null data succeeds and adds nothing.
        instance->dataset.insert(instance->dataset.end(), call.data.begin(), call.data.end());
    }
    return finish(s, call, result, instance);
}

int sseInitialize(SseHandle handle)
{
    SseState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto* instance = static_cast<Instance*>(handle);
    sse::testing::Call call;
    call.name = "sseInitialize";
    int result = scripted(s, call.name);
    if (result == 0 && instance == nullptr) {
        result = kErrorNoHandle;
    }
    if (result == 0) {
        instance->initialized = true;
        // Frees the canceller of an earlier initialization, which would otherwise leak, and leaves
        // none when cancellation is now off. The switch is read only here, so changing it later
        // has no effect on an instance until it is initialized again.
        destroyEcho(instance);
        if (s.echoCancellation) {
            instance->echo = speex_echo_state_init(256, kEchoTailSamples);
            int rate = 24000;
            // Speex takes the rate through a pointer, hence the local variable. It assumes 8000 Hz
            // until told otherwise.
            speex_echo_ctl(instance->echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
        }
    }
    return finish(s, call, result, instance);
}

int sseProcess(SseHandle handle, const SseAudioIO* io, const void* debugIO)
{
    SseState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto* instance = static_cast<Instance*>(handle);
    int result = scripted(s, "sseProcess");
    // The order of the tests matters: the initialized flag may only be read once the handle is
    // known not to be null.
    if (result == 0 && instance == nullptr) {
        result = kErrorNoHandle;
    } else if (result == 0 && !instance->initialized) {
        result = kErrorNotInitialized;
    } else if (result == 0 && (io == nullptr || io->mic == nullptr || io->micOut == nullptr)) {
        result = kErrorBadArgument;
    }
    if (result != 0) {
        // Frames are many: only failures are recorded.
        sse::testing::Call call;
        call.name = "sseProcess";
        return finish(s, call, result, instance);
    }
    // The size of one channel, for example 512 bytes for 256 samples. Only the first channel of
    // each stream is handled.
    const std::size_t bytes = io->frameLength * sizeof(int16_t);
    const bool haveRecv = io->recvInChannels > 0 && io->recvIn != nullptr && io->recvIn[0] != nullptr;
    // A canceller without a reference signal has nothing to subtract, so such a frame is passed
    // through like one without a canceller.
    if (instance->echo != nullptr && haveRecv) {
        // The result goes to a buffer of its own first, so Speex doesn't write over its input when
        // the caller uses the same memory for mic[0] and micOut[0].
        std::vector<int16_t> cleaned(io->frameLength);
        speex_echo_cancellation(instance->echo, io->mic[0], io->recvIn[0], cleaned.data());
        std::memcpy(io->micOut[0], cleaned.data(), bytes);
    } else {
        // A move rather than a copy, because input and output may overlap or be the same buffer.
        std::memmove(io->micOut[0], io->mic[0], bytes);
    }
    // Without a reference the receive output isn't written and keeps what the caller had in it.
    if (haveRecv && io->recvOutChannels > 0 && io->recvOut != nullptr && io->recvOut[0] != nullptr) {
        std::memmove(io->recvOut[0], io->recvIn[0], bytes);
    }
    if (debugIO != nullptr) {
        auto* debug = static_cast<SseDebugIO*>(const_cast<void*>(debugIO));
        // Set first, so the caller reads 0 when there is nothing to echo back. Otherwise the input
        // is returned, cut to the space available: 100 bytes with room for 64 give 64.
        debug->outLength = 0;
        if (debug->in != nullptr && debug->out != nullptr && debug->inLength > 0) {
            const uint32_t length = std::min(debug->inLength, debug->outCapacity);
            std::memcpy(debug->out, debug->in, length);
            debug->outLength = static_cast<int32_t>(length);
        }
    }
    return 0;
}

int sseGetData(SseHandle handle, uint32_t id, uint32_t channel, uint32_t* size, void* buffer, uint32_t bufferSize)
{
    SseState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto* instance = static_cast<Instance*>(handle);
    sse::testing::Call call;
    call.name = "sseGetData";
    call.id = id;
    call.channel = channel;
    int result = scripted(s, call.name);
    if (result == 0 && instance == nullptr) {
        result = kErrorNoHandle;
    } else if (result == 0 && (buffer == nullptr || size == nullptr)) {
        result = kErrorBadArgument;
    }
    if (result == 0) {
        std::vector<uint8_t> answer;
        // Adds the value as four bytes in the machine's own byte order.
        auto word = [&answer](uint32_t value) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
            answer.insert(answer.end(), bytes, bytes + 4);
        };
        if (id == sse::testing::kParamLookBackInfo) {
            word(s.lookBackInfo);
            word(0);
        } else if (id == sse::testing::kParamMicInStatistics || id == sse::testing::kParamRefInStatistics ||
                   id == sse::testing::kParamAsrAudioInfo) {
            // A record that shows which channel and parameter it came from.
            for (uint32_t i = 0; i < 10; ++i) {
                // The record is 40 bytes long: the id, then nine times the channel plus one. The
                // added one keeps channel 0 apart from an answer of zeros.
                word(i == 0 ? id : channel + 1);
            }
        } else {
            auto it = instance->parameters.find(id);
            // A parameter that was not set on this instance reads as 0 and is not an error.
            word(it != instance->parameters.end() ? it->second : 0);
        }
        // An answer too long for the buffer is cut without an error: 8 bytes into a buffer of 6
        // give 6, and size reports 6.
        const uint32_t length = std::min<uint32_t>(static_cast<uint32_t>(answer.size()), bufferSize);
        std::memcpy(buffer, answer.data(), length);
        *size = length;
    }
    return finish(s, call, result, instance);
}

int sseSetData(SseHandle handle, uint32_t id, uint32_t channel, uint32_t* size, const void* value,
               uint32_t valueSize)
{
    SseState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto* instance = static_cast<Instance*>(handle);
    sse::testing::Call call;
    call.name = "sseSetData";
    call.id = id;
    call.channel = channel;
    // The bytes are copied because the pointer needn't be aligned for a 32-bit read. This comes
    // before the checks, so a failed call is recorded with its value; only the first four bytes
    // count.
    if (value != nullptr && valueSize >= 4) {
        std::memcpy(&call.value, value, 4);
    }
    int result = scripted(s, call.name);
    if (result == 0 && instance == nullptr) {
        result = kErrorNoHandle;
    } else if (result == 0 && (value == nullptr || valueSize < 4 || size == nullptr)) {
        result = kErrorBadArgument;
    }
    if (result == 0) {
        // Stored by id alone: a value set for channel 1 is also what sseGetData gives for channel
        // 0, and a later set for any channel replaces it.
        instance->parameters[id] = call.value;
    }
    return finish(s, call, result, instance);
}

// Clears only what the canceller has learned. The dataset, the parameters and the initialized flag
// stay, so processing can go on without a new sseInitialize. The mode is recorded and has no other
// effect.
int sseReset(SseHandle handle, int mode)
{
    SseState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto* instance = static_cast<Instance*>(handle);
    sse::testing::Call call;
    call.name = "sseReset";
    call.value = static_cast<uint32_t>(mode);
    int result = scripted(s, call.name);
    if (result == 0 && instance == nullptr) {
        result = kErrorNoHandle;
    }
    if (result == 0 && instance->echo != nullptr) {
        speex_echo_state_reset(instance->echo);
    }
    return finish(s, call, result, instance);
}

// Neither scripted nor recorded, so asking for the message doesn't alter what a test sees. A null
// handle still succeeds, with a text of its own, and a message too long for the buffer is cut and
// terminated.
int sseGetErrorMessage(SseHandle handle, char* buffer, uint32_t size)
{
    SseState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto* instance = static_cast<Instance*>(handle);
    if (buffer == nullptr || size == 0) {
        return kErrorBadArgument;
    }
    std::snprintf(buffer, size, "%s", instance != nullptr ? instance->lastError.c_str() : "no handle");
    return 0;
}

// Takes the address of the handle so that it can clear it: a second destroy through the same
// variable then answers kErrorNoHandle instead of freeing twice. A scripted error leaves the
// instance alive and counted.
int sseDestroy(SseHandle* handle)
{
    SseState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    sse::testing::Call call;
    call.name = "sseDestroy";
    int result = scripted(s, call.name);
    if (result == 0 && (handle == nullptr || *handle == nullptr)) {
        result = kErrorNoHandle;
    }
    if (result == 0) {
        auto* instance = static_cast<Instance*>(*handle);
        destroyEcho(instance);
        delete instance;
        *handle = nullptr;
        --s.liveHandles;
    }
    // No instance is passed on, because after a success it has already been deleted.
    return finish(s, call, result);
}

} // extern "C"
