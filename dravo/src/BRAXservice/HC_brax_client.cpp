// The frame of the HiCar service's clients of the head unit's services.
#include "dravo/src/BRAXservice/HC_brax_client.h"

#include "dravo/src/DravoClock.h"
#include "dravo/src/DravoLog.h"
#include "dravo/src/DravoSettings.h"
#include "platform/brax/client/BraxClientFactory.h"
#include "platform/brax/client/BraxClientRequest.h"
#include "platform/brax/client/WsSubscribeClientFactory.h"
#include "platform/brax/client/WsSubscribeCondition.h"
#include "platform/brax/core/BraxException.h"

#include <Poco/Exception.h>
#include <pthread.h>

#include <exception>
#include <thread>

// Gives derived clients their REST and subscription access and runs their two background threads.
// Outgoing posts pass from PostMessage() through a queue to runRequests() and sendPost(). A
// subscription records the URI it waits for, and onSuccess() or onFail() wakes waitForAnswer()
// through notifyAnswered(). Three mutexes split the state: one for the stop flag, the thread flags
// and the queue, one for the awaited answer and one for the subscription client. stop() depends on
// its order: wake the waiters, wait for both threads, then release the clients.
HCBraxClientFrame::HCBraxClientFrame(const BraxClientTags& tags, const std::string& host, unsigned short port)
    : mTags(tags), mOption(port, host, false, false, kelp::BraxClientConnectOption::DEFAULT_USER, true)
{
    // The subscription client is asked for only once the REST client was had.
    guarded(mTags.construction, [&] {
        // If this throws, the object is still built, with empty pointers; checkConnectPath(),
        // sendSubscription() and sendPost() test for them.
        mBraxClient = kelp::BraxClientFactory::instance().get(mOption);
        mWSsubscribe = kelp::WsSubscribeClientFactory::instance().get(mOption);
    });
}

HCBraxClientFrame::~HCBraxClientFrame()
{
    stop();
}

bool HCBraxClientFrame::guarded(const char* tag, const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const kelp::WsClientException& e) {
        HC_LOG(plumex::kTraceError, "%s[WsClientException] : %s\n", tag, e.what());
    } catch (const kelp::BraxException& e) {
        HC_LOG(plumex::kTraceError, "%s BraxClientException:%s \n", tag, e.what());
    } catch (const Poco::Exception& e) {
        // Poco::Exception derives from std::exception, so its handler has to stand before that
        // one, or the fuller displayText() would not be logged.
        HC_LOG(plumex::kTraceError, "%s Poco::Exception:%s \n", tag, e.displayText().c_str());
    } catch (const std::exception& e) {
        HC_LOG(plumex::kTraceError, "%s std::exception:%s \n", tag, e.what());
    }
    return false;
}

void HCBraxClientFrame::lookUp(const char* serviceName, std::string& host, unsigned short& port)
{
    const Poco::SharedPtr<kelp::BraxClient> found = kelp::BraxClientFactory::instance().get(
        serviceName, 0, kelp::BraxClientConnectOption::DEFAULT_HOST, false, kelp::BraxClientConnectOption::DEFAULT_USER);
    if (found.isNull()) {
        throw Poco::NullPointerException(std::string("no client for ") + serviceName);
    }
    host = found->getHost();
    port = found->getPort();
}

void HCBraxClientFrame::CreateThread(const char* name, std::function<void()> body)
{
    {
        std::lock_guard<std::mutex> lock(mStopMutex);
        // Set before the thread exists. If the thread set it itself, a stop() coming first would
        // see no thread and let the client go while the body is about to run.
        mThreadRunning = true;
    }
    try {
        const std::string threadName(name);
        std::thread([this, threadName, body = std::move(body)] {
            // Linux takes at most 15 characters plus the ending null here; a longer name is
            // refused and the thread keeps its old one.
            pthread_setname_np(pthread_self(), threadName.c_str());
            body();
            // The last touch of the client: its destruction may go on once this is seen.
            std::lock_guard<std::mutex> lock(mStopMutex);
            mThreadRunning = false;
            // Notified with the lock held: stop() cannot leave its wait until the lock is free, so
            // the condition variable still exists during this call.
            mStopCond.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        HC_LOG(plumex::kTraceError, "%s pthread_create failed\n", mTags.thread);
        std::lock_guard<std::mutex> lock(mStopMutex);
        // The body will not run, so the flag is taken back; stop() would otherwise wait for ever.
        mThreadRunning = false;
    }
}

bool HCBraxClientFrame::pause(std::chrono::milliseconds duration)
{
    std::unique_lock<std::mutex> lock(mStopMutex);
    return !dravo::clock()->waitFor(mStopCond, lock, duration, [this] { return mStopping.load(); });
}

void HCBraxClientFrame::stop()
{
    {
        std::lock_guard<std::mutex> lock(mStopMutex);
        // Set under the mutex of the waiters, so that a thread between its check and its sleep
        // cannot miss the wake-up. It is atomic as well because waitForAnswer() reads it under
        // another mutex.
        mStopping = true;
    }
    mStopCond.notify_all();
    {
        // Under the answer's mutex, so that a wait that has just looked at the flags still hears it.
        std::lock_guard<std::mutex> lock(mAnswerMutex);
        mAnswerCond.notify_all();
    }
    {
        std::unique_lock<std::mutex> lock(mStopMutex);
        // Both threads use this object, so a GET or POST under way is let finish first; stop() can
        // last as long as that takes.
        mStopCond.wait(lock, [this] { return !mThreadRunning && !mRequestThreadRunning; });
        // With three requests handed over and the first being sent when the stop comes, the other
        // two are counted and dropped here.
        if (!mRequests.empty()) {
            HC_LOG(plumex::kTraceWarning, "%s %zu requests not sent: the client ends\n", mTags.post, mRequests.size());
            mRequests.clear();
        }
    }
    // Without the subscription client no handler of this client runs any more. It is taken out
    // under the lock and released outside it: its release waits for its reader, whose handler
    // may be about to send a subscription.
    Poco::SharedPtr<kelp::WsSubscribeClient> subscriptionClient;
    {
        std::lock_guard<std::mutex> lock(mSubscriptionMutex);
        subscriptionClient.swap(mWSsubscribe);
    }
    subscriptionClient.reset();
    mBraxClient.reset();
}

int HCBraxClientFrame::checkConnectPath(const std::string& path)
{
    // Changed by a 200 alone; another status, an empty client and a library failure all come out
    // as -1.
    int result = -1;
    guarded(mTags.pathCheck, [&] {
        if (mBraxClient.isNull()) {
            throw Poco::NullPointerException("no REST client");
        }
        kelp::BraxClientGetRequest request(path);
        kelp::BraxServerResponse response(request);
        mBraxClient->send(request, response);
        HC_LOG(plumex::kTraceInfo, "%s resp:%d \n", mTags.pathCheck, static_cast<int>(response.getStatus()));
        if (response.getStatus() == Poco::Net::HTTPResponse::HTTP_OK) {
            HC_LOG(plumex::kTraceDebug, "%s body:%s \n", mTags.pathCheck, response.getBody().c_str());
            result = 0;
        }
    });
    return result;
}

bool HCBraxClientFrame::sendSubscription(const std::string& path,
                                         const Poco::SharedPtr<kelp::AbsWsSubscribeMessageCallback>& callback)
{
    {
        std::lock_guard<std::mutex> lock(mAnswerMutex);
        // Prepared before sending, because the answer can come on another thread before
        // subscribe() returns; a reset afterwards could wipe it out and leave the wait to time
        // out.
        mAnswered = false;
        mAwaitedUri = path;
    }
    std::lock_guard<std::mutex> lock(mSubscriptionMutex);
    if (mWSsubscribe.isNull()) {
        HC_LOG(plumex::kTraceError, "%s %s is NULL \n", mTags.subscription, mTags.subscriptionClient);
        return false;
    }
    bool sent = false;
    guarded(mTags.subscription, [&] {
        const kelp::WsSubscribeCondition condition(path, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false);
        sent = mWSsubscribe->subscribe(condition, callback);
    });
    return sent;
}

void HCBraxClientFrame::onSuccess(kelp::WsSubscribeClient& /*client*/, const kelp::WsClientMessage& message)
{
    const std::string& type = message.getType();
    if (type == kelp::WsClientMessage::TYPE_SUBSCRIBE) {
        HC_LOG(plumex::kTraceInfo, "%s subscribe OK!\n", mTags.answers);
    } else if (type == kelp::WsClientMessage::TYPE_UNSUBSCRIBE) {
        HC_LOG(plumex::kTraceInfo, "%s unsubscribe OK!\n", mTags.answers);
    } else {
        HC_LOG(plumex::kTraceInfo, "%s unknown type:%s \n", mTags.answers, type.c_str());
    }
    notifyAnswered(message.getURI());
}

void HCBraxClientFrame::onFail(kelp::WsSubscribeClient& /*client*/, const kelp::WsClientMessage& message)
{
    const std::string& type = message.getType();
    if (type == kelp::WsClientMessage::TYPE_SUBSCRIBE) {
        HC_LOG(plumex::kTraceError, "%s subscribe Fail!\n", mTags.answers);
    } else if (type == kelp::WsClientMessage::TYPE_UNSUBSCRIBE) {
        HC_LOG(plumex::kTraceError, "%s unsubscribe Fail!\n", mTags.answers);
    } else {
        HC_LOG(plumex::kTraceError, "%s unknown type: %s\n", mTags.answers, type.c_str());
    }
    const Poco::JSON::Object::Ptr body = message.getBody();
    if (!body.isNull()) {
        if (body->has(kelp::WsClientMessage::FIELD_ERR_CODE)) {
            HC_LOG(plumex::kTraceError, "%s error code: %s\n", mTags.answers,
                   body->get(kelp::WsClientMessage::FIELD_ERR_CODE).toString().c_str());
        }
        if (body->has(kelp::WsClientMessage::FIELD_ERR_MSG)) {
            HC_LOG(plumex::kTraceError, "%s error message: %s\n", mTags.answers,
                   body->get(kelp::WsClientMessage::FIELD_ERR_MSG).toString().c_str());
        }
    }
    // A failure without a readable body still ends the wait for it.
    notifyAnswered(message.getURI());
}

void HCBraxClientFrame::notifyAnswered(const std::string& uri)
{
    std::lock_guard<std::mutex> lock(mAnswerMutex);
    // The texts must match exactly, query included. The flag stays set, so an answer that comes
    // before waitForAnswer() begins is still found.
    if (uri == mAwaitedUri) {
        mAnswered = true;
        mAnswerCond.notify_all();
    }
}

// True means that an answer came, be it a refusal, or that the client is ending; a caller that
// goes on to another subscription checks stopping() first.
bool HCBraxClientFrame::waitForAnswer()
{
    std::unique_lock<std::mutex> lock(mAnswerMutex);
    // The client's destruction ends the wait too, whenever it comes.
    const bool answered = dravo::clock()->waitFor(mAnswerCond, lock, dravo::braxAnswerWait(),
                                                  [this] { return mAnswered || mStopping; });
    if (!answered) {
        HC_LOG(plumex::kTraceWarning, "%s no answer to the subscription in %lld ms; going on\n", mTags.subscription,
               static_cast<long long>(dravo::braxAnswerWait().count()));
    }
    return answered;
}

void HCBraxClientFrame::queueRequest(std::function<void()> request)
{
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(mStopMutex);
        // stop() counts on no new thread being started once the flag is set, so late requests are
        // dropped without a log line.
        if (mStopping) {
            return;
        }
        mRequests.push_back(std::move(request));
        // Read and set under one lock, so that of two callers at once just one starts the thread.
        // The first request finds false and starts it; later ones merely wake it.
        start = !mRequestThreadRunning;
        mRequestThreadRunning = true;
    }
    mStopCond.notify_all();
    if (!start) {
        return;
    }
    try {
        std::thread([this] {
            pthread_setname_np(pthread_self(), "HC_BraxRequests");
            runRequests();
        }).detach();
    } catch (const std::system_error&) {
        HC_LOG(plumex::kTraceError, "%s request thread cannot start; requests dropped\n", mTags.post);
        std::lock_guard<std::mutex> lock(mStopMutex);
        // Requests that other callers queued in the meantime go too. With the flag false again,
        // the next request tries to start a thread anew.
        mRequests.clear();
        mRequestThreadRunning = false;
        mStopCond.notify_all();
    }
}

void HCBraxClientFrame::runRequests()
{
    std::unique_lock<std::mutex> lock(mStopMutex);
    for (;;) {
        mStopCond.wait(lock, [this] { return mStopping || !mRequests.empty(); });
        // Tested before a request is taken, so those still waiting are left for stop() to count
        // and drop.
        if (mStopping) {
            break;
        }
        std::function<void()> request = std::move(mRequests.front());
        mRequests.pop_front();
        // The queue may now be empty although the request is not sent yet; this flag keeps
        // waitForRequests() waiting until it is done.
        mRequestUnderWay = true;
        lock.unlock();
        // Runs unlocked, so that callers can queue more while a slow service is waited for. A
        // request must catch its own exceptions, as sendPost() does; one that leaves a thread
        // function ends the process.
        request();
        lock.lock();
        mRequestUnderWay = false;
        mStopCond.notify_all();
    }
    // The last touch of the client: its destruction may go on once this is seen.
    mRequestThreadRunning = false;
    mStopCond.notify_all();
}

// Requests added during the wait extend it. A request must not call this itself: its own under-way
// flag would keep the wait from ending until the client stops.
void HCBraxClientFrame::waitForRequests()
{
    std::unique_lock<std::mutex> lock(mStopMutex);
    mStopCond.wait(lock, [this] { return mStopping || (mRequests.empty() && !mRequestUnderWay); });
}

void HCBraxClientFrame::PostMessage(const std::string& path, const Poco::JSON::Object& object)
{
    // Path and object are captured by value, since the caller's own may be gone when the request
    // thread gets to them.
    queueRequest([this, path, object] { sendPost(path, object); });
}

bool HCBraxClientFrame::sendPost(const std::string& path, const Poco::JSON::Object& object)
{
    try {
        if (mBraxClient.isNull()) {
            throw Poco::NullPointerException("no REST client");
        }
        kelp::BraxClientPostRequest request(path);
        request.setBody(object);
        kelp::BraxServerResponse response(request);
        mBraxClient->send(request, response);
        // Just 200 counts as success; a 201 or 204 is logged as a warning and returns false. The
        // request is not repeated.
        if (response.getStatus() == Poco::Net::HTTPResponse::HTTP_OK) {
            return true;
        }
        HC_LOG(plumex::kTraceWarning, "%s status : %d \n", mTags.post, static_cast<int>(response.getStatus()));
    } catch (const kelp::BraxClientException& e) {
        HC_LOG(plumex::kTraceError, "%s[BraxClientException] : %s\n", mTags.post, e.what());
    } catch (const Poco::Exception& e) {
        HC_LOG(plumex::kTraceError, "%s[exception] : %s\n", mTags.post, e.displayText().c_str());
    } catch (const std::exception& e) {
        HC_LOG(plumex::kTraceError, "%s[exception] : %s\n", mTags.post, e.what());
    }
    return false;
}

Poco::JSON::Object::Ptr HCBraxClientFrame::dataObject(const kelp::WsClientMessage& message)
{
    const Poco::JSON::Object::Ptr body = message.getBody();
    // Covers a missing body, missing data and data of another kind, such as an array.
    if (body.isNull() || !body->isObject(kelp::WsClientMessage::FIELD_DATA)) {
        return nullptr;
    }
    return body->getObject(kelp::WsClientMessage::FIELD_DATA);
}

std::string HCBraxClientFrame::text(const Poco::JSON::Object::Ptr& object, const std::string& key)
{
    if (object.isNull() || !object->has(key)) {
        return "";
    }
    return object->get(key).toString();
}
