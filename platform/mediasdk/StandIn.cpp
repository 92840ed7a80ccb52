#include "platform/mediasdk/StandIn.h"

#include "platform/mediasdk/AudioRecord.h"
#include "platform/mediasdk/VideoRecord.h"
#include "platform/mediasdk/control/ControlSocket.h"

#include <algorithm>

namespace mediasdk {

StandIn& StandIn::instance()
{
    static StandIn* standIn = new StandIn();
    // A process started with MEDIASDK_CONTROL_SOCKET lets a test or a shell play the phone.
    startControlSocketFromEnvironment();
    return *standIn;
}

CinemoError StandIn::record(std::string name, std::string args)
{
    std::lock_guard<std::mutex> hold(mMutex);
    const Call& call = mCalls.emplace_back(Call{std::move(name), std::move(args)});
    mRecorded.notify_all();
    const auto failure = mFailures.find(call.name);
    if (failure != mFailures.end()) {
        return failure->second;
    }
    if (mFailuresWith.empty()) {
        return CinemoNoError;
    }
    const auto failureWith = mFailuresWith.find({call.name, call.args});
    return failureWith == mFailuresWith.end() ? CinemoNoError : failureWith->second;
}

std::vector<Call> StandIn::calls() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return std::vector<Call>(mCalls.begin(), mCalls.end());
}

std::vector<std::string> StandIn::callNames() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    std::vector<std::string> names;
    for (const Call& call : mCalls) {
        names.push_back(call.name);
    }
    return names;
}

bool StandIn::waitForCalls(const std::string& name, std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> hold(mMutex);
    return mRecorded.wait_for(hold, timeout, [&] {
        return static_cast<std::size_t>(std::count_if(mCalls.begin(), mCalls.end(),
                                                      [&](const Call& call) { return call.name == name; })) >= count;
    });
}

void StandIn::recordData(const std::string& name, const std::string& stream, int64_t timestamp, uint64_t size)
{
    std::lock_guard<std::mutex> hold(mMutex);
    if (mDataCalls.size() == kKeptDataCalls) {
        mDataCalls.pop_front();
        ++mForgottenDataCalls;
    }
    mDataCalls.push_back(DataCall{name, stream, timestamp, size});
}

std::vector<DataCall> StandIn::dataCalls(const std::string& name) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    std::vector<DataCall> calls;
    for (const DataCall& call : mDataCalls) {
        if (name.empty() || call.name == name) {
            calls.push_back(call);
        }
    }
    return calls;
}

uint64_t StandIn::forgottenDataCalls() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mForgottenDataCalls;
}

void StandIn::reset()
{
    ICinemoEventQueue* queue = nullptr;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mCalls.clear();
        mDataCalls.clear();
        mForgottenDataCalls = 0;
        mFailures.clear();
        mFailuresWith.clear();
        mEventPlayer = nullptr;
        mEventCallback = nullptr;
        mEventContext = nullptr;
        mCueHeld = false;
        mCallbacks = {};
        mHasCallbacks = false;
        mContext = nullptr;
        queue = mQueue;
        mQueue = nullptr;
    }
    if (queue != nullptr) {
        queue->Release();
    }
    resetVideoRecord();
    resetAudioRecord();
}

void StandIn::setLogHook(CinemoLogCallback hook, void* context)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mLogHook = hook;
    mLogContext = context;
}

bool StandIn::engineLog(const CinemoLogItem& item)
{
    CinemoLogCallback hook = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        hook = mLogHook;
        context = mLogContext;
    }
    if (hook == nullptr) {
        return false;
    }
    hook(context, item);
    return true;
}

void StandIn::failCall(const std::string& name, CinemoError code)
{
    std::lock_guard<std::mutex> hold(mMutex);
    if (code == CinemoNoError) {
        mFailures.erase(name);
    } else {
        mFailures[name] = code;
    }
}

void StandIn::failCallWith(const std::string& name, const std::string& args, CinemoError code)
{
    std::lock_guard<std::mutex> hold(mMutex);
    if (code == CinemoNoError) {
        mFailuresWith.erase({name, args});
    } else {
        mFailuresWith[{name, args}] = code;
    }
}

void StandIn::setCallbacks(const CinemoCarLifeCallbacks* callbacks, void* context)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mHasCallbacks = callbacks != nullptr;
    mCallbacks = callbacks != nullptr ? *callbacks : CinemoCarLifeCallbacks{};
    mContext = context;
}

const CinemoCarLifeCallbacks* StandIn::callbacks() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mHasCallbacks ? &mCallbacks : nullptr;
}

void* StandIn::callbackContext() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mContext;
}

void StandIn::setEventQueue(ICinemoEventQueue* queue)
{
    if (queue != nullptr) {
        queue->AddRef();
    }
    ICinemoEventQueue* previous = nullptr;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        previous = mQueue;
        mQueue = queue;
    }
    if (previous != nullptr) {
        previous->Release();
    }
}

void StandIn::setEventCallback(const void* player, CinemoEventCallback callback, void* context)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mEventPlayer = player;
    mEventCallback = callback;
    mEventContext = context;
}

void StandIn::forgetEventCallback(const void* player)
{
    std::lock_guard<std::mutex> hold(mMutex);
    if (mEventPlayer == player) {
        mEventPlayer = nullptr;
        mEventCallback = nullptr;
        mEventContext = nullptr;
    }
}

bool StandIn::postEvent(const CinemoEvent& event)
{
    CinemoEventCallback callback = nullptr;
    void* context = nullptr;
    bool posted = false;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        posted = mQueue != nullptr && mQueue->Post(event) == CinemoNoError;
        callback = mEventCallback;
        context = mEventContext;
    }
    // Outside the lock: the player's owner may call the stand-in from its callback.
    if (callback != nullptr) {
        callback(context, event);
    }
    return posted || callback != nullptr;
}

bool StandIn::postEvent(uint32_t code, uint32_t param)
{
    CinemoEvent event{};
    event.code = code;
    event.param = param;
    return postEvent(event);
}

void StandIn::holdCue(bool held)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mCueHeld = held;
}

bool StandIn::cueHeld() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mCueHeld;
}

} // namespace mediasdk
