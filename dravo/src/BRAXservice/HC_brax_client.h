#pragma once

// The frame of the HiCar service's clients of the head unit's services.

#include "platform/brax/client/BraxClient.h"
#include "platform/brax/client/BraxClientConnectOption.h"
#include "platform/brax/client/WsClientMessage.h"
#include "platform/brax/client/WsClientMessageCallback.h"
#include "platform/brax/client/WsSubscribeClient.h"

#include <Poco/JSON/Object.h>
#include <Poco/SharedPtr.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// The tags with which one client of the frame begins the log lines of each step.
struct BraxClientTags {
    const char* creation;            // looking the service up and making the client
    const char* construction;        // obtaining the REST and subscription clients
    const char* thread;              // the connection thread
    const char* pathCheck;           // the GET of a path
    const char* subscription;        // sending a subscription
    const char* subscriptionClient;  // the name of the subscription client in "... is NULL"
    const char* answers;             // the answers to subscriptions
    const char* post;                // POST requests
};

// The process's one client of a head-unit service, made on a thread of its own: looking the
// service up may wait for a registry that takes the connection and never answers, and the
// callers, the thread that handles every peer's packets among them, must not wait with it.
// get() answers the client once it is made; null while it is being made, and after a failed
// making, which the next get() starts again. Never destroyed, as the clients it makes live
// until the process ends and a making thread may still be under way then.
template <typename Client>
class BraxClientInstance {
public:
    explicit BraxClientInstance(Client* (*make)()) : mMake(make)
    {
        sInstance = this;
        std::atexit(&BraxClientInstance::fenceAtExit);
    }
    BraxClientInstance(const BraxClientInstance&) = delete;
    BraxClientInstance& operator=(const BraxClientInstance&) = delete;

    Client* get()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mClient == nullptr && !mMaking) {
            mMaking = true;
            std::thread([this] {
                Client* made = mMake();
                {
                    std::lock_guard<std::mutex> lock(mMutex);
                    mClient = made;
                    mMaking = false;
                }
                mMade.notify_all();
            }).detach();
        }
        return mClient;
    }

private:
    // The making thread is detached. At the process's exit a making under way is waited for, as
    // it reads texts and settings that the exit destroys (it ends at the client's time-out at
    // the latest), and everything a making did is seen to come before the statics go (it hands
    // its client over under the mutex).
    static void fenceAtExit()
    {
        std::unique_lock<std::mutex> lock(sInstance->mMutex);
        sInstance->mMade.wait(lock, [] { return !sInstance->mMaking; });
    }

    static inline BraxClientInstance* sInstance = nullptr;
    Client* (*const mMake)();
    // Guards the client and whether a making runs, between the callers' threads and the making
    // thread, which takes it only to hand over what it made.
    std::mutex mMutex;
    std::condition_variable mMade;  // a making has ended
    Client* mClient = nullptr;
    bool mMaking = false;
};

// The frame that the HiCar service's clients of head-unit services share: it finds the service
// by name, holds the REST and the subscription client, runs the client's connection thread,
// checks paths, subscribes one path at a time with a bounded wait for the answer, and posts.
// Every library failure is logged with its text and ends only the operation that met it.
class HCBraxClientFrame {
public:
    virtual ~HCBraxClientFrame();
    HCBraxClientFrame(const HCBraxClientFrame&) = delete;
    HCBraxClientFrame& operator=(const HCBraxClientFrame&) = delete;

    // Returns once every request handed to the request thread so far has been sent (or the
    // client ends): for whoever reads what the service received.
    void waitForRequests();

    // The answer handlers of every subscription of the client.
    void onSuccess(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void onFail(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);

protected:
    // Obtains the REST and the subscription client for the service at host and port; a client
    // that cannot be had stays empty.
    HCBraxClientFrame(const BraxClientTags& tags, const std::string& host, unsigned short port);

    // Looks the service up by name and makes the client with the host and port that the library
    // resolved; null after a logged failure.
    template <typename Client>
    static Client* create(const char* serviceName, const BraxClientTags& tags)
    {
        std::string host;
        unsigned short port = 0;
        Client* client = nullptr;
        guarded(tags.creation, [&] {
            lookUp(serviceName, host, port);
            client = new Client(host, port);
        });
        return client;
    }

    // Starts the connection thread, named `name`, which runs `body` once.
    void CreateThread(const char* name, std::function<void()> body);
    // Pauses the connection thread through the service's clock; false when the client is being
    // destroyed (which ends the pause at once), and the thread should end.
    bool pause(std::chrono::milliseconds duration);
    bool stopping() const { return mStopping; }
    // Ends the connection thread and releases both clients, so that no handler runs any more:
    // the destructor of a derived client calls it before its own members go.
    void stop();

    // GETs the path: 0 when the service answered 200, else -1.
    int checkConnectPath(const std::string& path);

    // Subscribes the path with the client's data handler and the frame's answer handlers. True
    // when the subscription was sent, so that its answer will come; false after a logged
    // failure, when there is nothing to wait for.
    template <typename Client>
    bool subscribe(const std::string& path, Client* client,
                   void (Client::*onData)(kelp::WsSubscribeClient&, const kelp::WsClientMessage&))
    {
        Poco::SharedPtr<kelp::AbsWsSubscribeMessageCallback> callback(
            new kelp::WsClientMessageCallback<Client>(client, onData, &Client::onSuccess, &Client::onFail));
        return sendSubscription(path, callback);
    }
    // Waits for the answer to the last subscription sent, at most the answer bound; false when
    // none came in time.
    bool waitForAnswer();
    // An answer for the URI came: it ends the wait when it answers the subscription waited for,
    // so that a late answer to an earlier one never lets the next go out early.
    void notifyAnswered(const std::string& uri);

    // Hands the POST of the object to the path to the client's request thread and returns at
    // once: a service that accepts the connection and never answers holds only its own
    // requests, each until the library's time-out, never the caller (the thread that handles
    // every peer's packets). The requests of one client go out one at a time, in the order
    // given; a status other than 200 or a failure is logged there.
    void PostMessage(const std::string& path, const Poco::JSON::Object& object);
    // Runs `request` on the client's request thread, after every request handed over before it.
    void queueRequest(std::function<void()> request);

    // The data object of a data message, or null when the message holds none.
    static Poco::JSON::Object::Ptr dataObject(const kelp::WsClientMessage& message);
    // A member of the object as text; empty when it is missing.
    static std::string text(const Poco::JSON::Object::Ptr& object, const std::string& key);

    // Runs `step`, logging a library failure with the tag and the failure's text; false when the
    // step failed.
    static bool guarded(const char* tag, const std::function<void()>& step);

    const BraxClientTags& mTags;
    kelp::BraxClientConnectOption mOption;
    Poco::SharedPtr<kelp::BraxClient> mBraxClient;
    Poco::SharedPtr<kelp::WsSubscribeClient> mWSsubscribe;

private:
    // The host and port of the named service; throws when it cannot be found.
    static void lookUp(const char* serviceName, std::string& host, unsigned short& port);
    // The POST itself, on the request thread; true when the service answered 200.
    bool sendPost(const std::string& path, const Poco::JSON::Object& object);
    void runRequests();
    bool sendSubscription(const std::string& path, const Poco::SharedPtr<kelp::AbsWsSubscribeMessageCallback>& callback);

    // Subscriptions go out on the connection thread and, from a data handler, on the
    // subscription client's own reader; the client is released under this lock, so that a
    // handler sends on a whole client or finds none.
    std::mutex mSubscriptionMutex;
    std::mutex mAnswerMutex;
    std::condition_variable mAnswerCond;
    bool mAnswered = false;
    std::string mAwaitedUri;
    // The connection thread runs detached, as the process's clients live until it ends; the
    // destruction of a client waits for its end instead of joining it.
    std::mutex mStopMutex;
    std::condition_variable mStopCond;
    std::atomic<bool> mStopping{false};
    bool mThreadRunning = false;
    // The request thread starts with the first request and ends with the client; it is waited
    // for like the connection thread. Guarded by mStopMutex, its wake-ups by mStopCond.
    std::deque<std::function<void()>> mRequests;
    bool mRequestThreadRunning = false;
    bool mRequestUnderWay = false;
};
