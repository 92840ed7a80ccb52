// Following a service that went away until it answers again.

#include "vynd/client/ServiceReturn.h"

#include "vynd/client/OrderedWorker.h"
#include "vynd/client/SBraxClientBase.h"
#include "vynd/common/VynLog.h"

#include <utility>

namespace vyn::client {

ServiceReturn::ServiceReturn(std::string tag, std::string service, std::function<bool()> announce,
                             std::chrono::milliseconds pause)
    : mTag(std::move(tag)),
      mService(std::move(service)),
      mAnnounce(std::move(announce)),
      mPause(pause),
      mWorker(std::make_unique<OrderedWorker>("vyn_" + mTag))
{
}

ServiceReturn::~ServiceReturn()
{
    stop();
}

bool ServiceReturn::lostWith(const kelp::WsClientMessage& failure)
{
    const Poco::JSON::Object::Ptr body = failure.getBody();
    if (failure.getType() != kelp::WsClientMessage::TYPE_ERROR || body.isNull() ||
        !body->has(kelp::WsClientMessage::FIELD_ERR_CODE) ||
        SBraxClientBase::textOf(body->get(kelp::WsClientMessage::FIELD_ERR_CODE)) != "503") {
        return false;
    }
    lost();
    return true;
}

void ServiceReturn::stop()
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mStopping = true;
    }
    mWake.notify_all();
    std::unique_ptr<OrderedWorker> worker;
    {
        std::lock_guard<std::mutex> guard(mWorkerMutex);
        worker = std::move(mWorker);
    }
    worker.reset();
}

void ServiceReturn::lost()
{
    // Every subscription ends with the connection: the first to tell of it starts the wait.
    bool start = false;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mLost = true;
        start = !mWaitPosted && !mStopping;
        mWaitPosted = mWaitPosted || start;
    }
    if (start) {
        VYN_LOG(kLogInfo, "[VYN][Client][%s] the %s service went away: waiting for its return", mTag.c_str(),
                mService.c_str());
        postWait();
    }
}

bool ServiceReturn::announceNow()
{
    if (mAnnounce()) {
        std::lock_guard<std::mutex> guard(mMutex);
        mLost = false;
        return true;
    }
    lost();
    return false;
}

void ServiceReturn::post(const std::string& what, std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        ++mWorkWaiting;
    }
    mWake.notify_all();
    std::lock_guard<std::mutex> guard(mWorkerMutex);
    if (mWorker) {
        mWorker->post(what, [this, work = std::move(work)] {
            {
                std::lock_guard<std::mutex> guard(mMutex);
                --mWorkWaiting;
            }
            work();
        });
    }
}

void ServiceReturn::postWait()
{
    std::lock_guard<std::mutex> guard(mWorkerMutex);
    if (mWorker) {
        mWorker->post("wait for the " + mService + " service", [this] { await(); });
    }
}

void ServiceReturn::await()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(mMutex);
            if (!mLost || mStopping) {
                mWaitPosted = false;
                return;
            }
        }
        if (mAnnounce()) {
            std::lock_guard<std::mutex> guard(mMutex);
            mLost = false;
            mWaitPosted = false;
            return;
        }
        VYN_LOG(kLogDebug, "[VYN][Client][%s] the %s service does not answer yet", mTag.c_str(), mService.c_str());
        std::unique_lock<std::mutex> lock(mMutex);
        if (mWake.wait_for(lock, mPause, [this] { return mStopping || mWorkWaiting > 0; })) {
            if (mStopping) {
                mWaitPosted = false;
                return;
            }
            // Work waits behind this wait: it runs first, the wait goes on after it.
            lock.unlock();
            postWait();
            return;
        }
    }
}

} // namespace vyn::client
