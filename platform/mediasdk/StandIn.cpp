#include "platform/mediasdk/StandIn.h"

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

CinemoError StandIn::record(const std::string& name, const std::string& args)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mCalls.push_back(Call{name, args});
    mRecorded.notify_all();
    const auto failure = mFailures.find(name);
    return failure == mFailures.end() ? CinemoNoError : failure->second;
}

std::vector<Call> StandIn::calls() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mCalls;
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

void StandIn::reset()
{
    ICinemoEventQueue* queue = nullptr;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mCalls.clear();
        mFailures.clear();
        mCallbacks = {};
        mHasCallbacks = false;
        mContext = nullptr;
        queue = mQueue;
        mQueue = nullptr;
    }
    if (queue != nullptr) {
        queue->Release();
    }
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

bool StandIn::postEvent(const CinemoEvent& event)
{
    std::lock_guard<std::mutex> hold(mMutex);
    if (mQueue == nullptr) {
        return false;
    }
    return mQueue->Post(event) == CinemoNoError;
}

bool StandIn::postEvent(uint32_t code, uint32_t param)
{
    CinemoEvent event{};
    event.code = code;
    event.param = param;
    return postEvent(event);
}

} // namespace mediasdk
